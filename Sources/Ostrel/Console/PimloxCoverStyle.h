// The few helpers the cover widgets add to the console style: opaque greys, heavy labels and
// locale-formatted scores.
#pragma once

#include "Console/PimloxStyle.h"

#include <QColor>
#include <QFont>
#include <QLocale>
#include <QString>

#include <cstdint>

namespace pimloxcover {

inline const QColor& yellow() { return PimloxStyle::yellow(); }
inline const QColor& red() { return PimloxStyle::red(); }
inline const QColor& cyan() { return PimloxStyle::cyan(); }
inline const QColor& panel() { return PimloxStyle::panel(); }

// An opaque grey of level g.
inline QColor grey(double g) { return QColor::fromRgbF(float(g), float(g), float(g)); }
inline QColor withOpacity(const QColor& colour, double opacity) { return PimloxStyle::withOpacity(colour, opacity); }
inline QColor white(double opacity) { return PimloxStyle::white(opacity); }

inline QFont font(double size, QFont::Weight weight, bool monospaced, double tracking = 0.0)
{
    QFont f = PimloxStyle::font(size, PimloxStyle::Weight::regular, monospaced, tracking);
    f.setWeight(weight);
    return f;
}
// Black weight in the monospaced design, the console's labels.
inline QFont black(double size, double tracking = 0.0) { return PimloxStyle::label(size, tracking); }

// Scores as the player's locale writes integers, with grouping separators.
inline QString formatted(std::int64_t value) { return QLocale().toString(qlonglong(value)); }

} // namespace pimloxcover
