// The console's own small symbols and its one-line fitted text.
#include "Console/PimloxGlyphs.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace pimloxglyphs {

namespace {

// Draws small symbols as vector shapes and fits a line of text to a width. Symbol coordinates are
// fractions of a square, which a local helper scales and shifts to the target place, so one set of
// numbers serves every size. For text, one function picks a smaller font and the drawing function
// measures again with it, cutting the string only when the smallest permitted font is still too
// wide. Painter state is saved and restored around both kinds of drawing.
QPainterPath lockPath(const QPointF& o, double s, bool open)
{
    auto P = [&](double x, double y) { return o + QPointF(x * s, y * s); };
    QPainterPath body;
    body.addRoundedRect(QRectF(P(0.16, 0.44), P(0.84, 0.96)), s * 0.08, s * 0.08);
    // The shackle as a thick arch, open to one side when unlocked.
    QPainterPath shackle;
    const QRectF outer(P(0.28, 0.06), P(0.72, 0.58));
    const QRectF inner(P(0.40, 0.18), P(0.60, 0.46));
    // The outline runs up the left leg, clockwise over the outer arc, down the right leg, then
    // back along the inner arc. Closed legs end at 0.46, just inside the body's top edge at 0.44,
    // so the union leaves no seam. The open right leg ends at 0.30, clear of the body.
    shackle.moveTo(P(0.28, 0.46));
    shackle.arcTo(outer, 180, -180);
    shackle.lineTo(P(0.72, open ? 0.30 : 0.46));
    shackle.lineTo(P(0.60, open ? 0.30 : 0.46));
    shackle.arcTo(inner, 0, 180);
    shackle.lineTo(P(0.40, 0.46));
    shackle.closeSubpath();
    if (open)
        shackle.translate(-0.26 * s, -0.06 * s);
    return body.united(shackle);
}

} // namespace

void paint(QPainter& painter, Glyph glyph, const QRectF& box, const QColor& colour)
{
    const double s = std::min(box.width(), box.height());
    // In a box 40 wide and 20 high, s is 20 and the square starts 10 in from the left, at the top
    // edge.
    const QPointF o(box.center().x() - s / 2, box.center().y() - s / 2);
    auto P = [&](double x, double y) { return o + QPointF(x * s, y * s); };
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    switch (glyph) {
    case Glyph::checkmark: {
        QPen pen(colour, s * 0.16, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        painter.setPen(pen);
        QPainterPath path;
        path.moveTo(P(0.16, 0.54));
        path.lineTo(P(0.40, 0.78));
        path.lineTo(P(0.86, 0.24));
        painter.drawPath(path);
        break;
    }
    case Glyph::lockFill:
    case Glyph::lockOpenFill:
        painter.fillPath(lockPath(o, s, glyph == Glyph::lockOpenFill), colour);
        break;
    case Glyph::xmark: {
        QPen pen(colour, s * 0.13, Qt::SolidLine, Qt::RoundCap);
        painter.setPen(pen);
        painter.drawLine(P(0.2, 0.2), P(0.8, 0.8));
        painter.drawLine(P(0.8, 0.2), P(0.2, 0.8));
        break;
    }
    case Glyph::triangleRight: {
        QPolygonF triangle;
        triangle << P(0.2, 0.12) << P(0.9, 0.5) << P(0.2, 0.88);
        QPainterPath path;
        path.addPolygon(triangle);
        path.closeSubpath();
        painter.fillPath(path, colour);
        break;
    }
    case Glyph::birdFill: {
        QPainterPath path;
        // The wing and beak run the same way round as the ellipses, so their overlaps stay filled.
        // The default odd-even rule would cut holes there.
        path.setFillRule(Qt::WindingFill);
        path.addEllipse(QRectF(P(0.18, 0.46), P(0.78, 0.74)));
        path.addEllipse(QRectF(P(0.64, 0.34), P(0.90, 0.60)));
        QPolygonF beak, wing, tail;
        beak << P(0.88, 0.42) << P(1.0, 0.49) << P(0.88, 0.54);
        wing << P(0.28, 0.54) << P(0.34, 0.08) << P(0.64, 0.52);
        tail << P(0.24, 0.54) << P(0.0, 0.44) << P(0.04, 0.66) << P(0.24, 0.68);
        path.addPolygon(beak);
        path.addPolygon(wing);
        path.addPolygon(tail);
        painter.fillPath(path, colour);
        break;
    }
    }
    painter.restore();
}

QFont fitted(const QFont& font, const QString& text, double width, double minimumScale)
{
    const double natural = QFontMetricsF(font).horizontalAdvance(text);
    if (natural <= width || natural <= 0)
        return font;
    // Text 200 wide in a width of 150 asks for 0.75. With a minimum of 0.8 it gets 0.8 and still
    // measures about 160, which drawFitted then elides.
    const double scale = std::max(minimumScale, width / natural);
    QFont smaller = font;
    // pixelSize is -1 for a font set in points, so both kinds go through pixels at 96 per inch and
    // come out in points: 16 pixels scaled by 0.75 gives 12 pixels, or 9 points.
    const double size = font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF() * 96.0 / 72.0;
    smaller.setPointSizeF(size * scale * 72.0 / 96.0);
    // Absolute spacing does not follow the font size, so it has to shrink by the same factor.
    if (font.letterSpacingType() == QFont::AbsoluteSpacing)
        smaller.setLetterSpacing(QFont::AbsoluteSpacing, font.letterSpacing() * scale);
    return smaller;
}

double drawFitted(QPainter& painter, const QRectF& rect, const QString& text, const QFont& font, const QColor& colour,
    double minimumScale, Qt::Alignment alignment)
{
    const QFont used = fitted(font, text, rect.width(), minimumScale);
    const QFontMetricsF metrics(used);
    const QString shown = metrics.horizontalAdvance(text) <= rect.width()
        ? text
        : metrics.elidedText(text, Qt::ElideRight, rect.width());
    painter.save();
    painter.setFont(used);
    painter.setPen(colour);
    painter.drawText(rect, int(alignment) | Qt::TextSingleLine, shown);
    painter.restore();
    return metrics.horizontalAdvance(shown);
}

} // namespace pimloxglyphs
