// The console's own small symbols (check mark, lock, cross, play triangle, bird) and the one-line
// text fitting its labels use.
#pragma once

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QString>

class QPainter;

namespace pimloxglyphs {

enum class Glyph { checkmark, lockFill, lockOpenFill, xmark, triangleRight, birdFill };

// Draws the glyph centred in `box`, sized to its shorter side.
void paint(QPainter& painter, Glyph glyph, const QRectF& box, const QColor& colour);

// The font, shrunk toward `minimumScale` of its size until `text` fits `width`.
[[nodiscard]] QFont fitted(const QFont& font, const QString& text, double width, double minimumScale);
// Draws `text` on one line in `rect` with `alignment`, shrinking to at most `minimumScale`
// and then eliding at the end. Returns the width drawn.
double drawFitted(QPainter& painter, const QRectF& rect, const QString& text, const QFont& font, const QColor& colour,
    double minimumScale, Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter);

} // namespace pimloxglyphs
