// The console colours and type the cover widgets draw with, until they come from the console's style.
#pragma once

#include "Shell/Fonts.h"

#include <QColor>
#include <QFont>
#include <QLocale>
#include <QString>

#include <cstdint>

namespace pimloxcover {

inline QColor yellow() { return QColor::fromRgbF(1.0f, 0.89f, 0.02f); }
inline QColor red() { return QColor::fromRgbF(0.97f, 0.075f, 0.15f); }
inline QColor cyan() { return QColor::fromRgbF(0.0f, 0.78f, 0.94f); }
inline QColor panel() { return QColor::fromRgbF(0.055f, 0.055f, 0.055f); }

// An opaque grey of level g.
inline QColor grey(double g) { return QColor::fromRgbF(float(g), float(g), float(g)); }
inline QColor withOpacity(QColor colour, double opacity)
{
    colour.setAlphaF(float(colour.alphaF() * opacity));
    return colour;
}
inline QColor white(double opacity) { return withOpacity(Qt::white, opacity); }

// The console's heavy type: the shared fonts at the given weight (Inter Black, JetBrains Mono
// ExtraBold, the heaviest the monospaced face has).
inline QFont font(double size, QFont::Weight weight, bool monospaced, double tracking = 0.0)
{
    QFont f = Fonts::font(size, Fonts::Weight::regular, monospaced ? Fonts::Design::monospaced : Fonts::Design::system,
        tracking);
    f.setWeight(weight);
    return f;
}
inline QFont black(double size, double tracking = 0.0) { return font(size, QFont::Black, true, tracking); }

// Scores as the player's locale writes integers, with grouping separators.
inline QString formatted(std::int64_t value) { return QLocale().toString(qlonglong(value)); }

} // namespace pimloxcover
