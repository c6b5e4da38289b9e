// Our own vector glyphs for the few symbols the screens show (sliders, arrows, scope, earbud).
#include "Shell/Icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QtMath>

namespace {

// Strokes the arc with the painter's current pen and fills the head in that pen's colour, so the
// caller sets the pen first. Anticlockwise runs from 120° to 420°, which is 60°; clockwise runs
// from 60° to -240°, which is 120°.
void circularArrow(QPainter& p, const QRectF& u, bool clockwise)
{
    // An arc of 300° with its gap at the top and the arrowhead where the turn ends.
    const QPointF c = u.center();
    const qreal r = u.width() * 0.34;
    const QRectF ring(c.x() - r, c.y() - r, 2 * r, 2 * r);
    // Qt angles grow anticlockwise from 3 o'clock.
    const qreal start = clockwise ? 60.0 : 120.0;
    const qreal span = clockwise ? -300.0 : 300.0;
    QPainterPath arc;
    arc.arcMoveTo(ring, start);
    arc.arcTo(ring, start, span);
    p.drawPath(arc);
    const qreal a = qDegreesToRadians(start + span);
    // The sine is subtracted because y grows downwards on screen while the angle grows
    // anticlockwise.
    const QPointF tip(c.x() + r * qCos(a), c.y() - r * qSin(a));
    const qreal dir = clockwise ? 1.0 : -1.0;
    // Unit vector along the direction of travel at the arc's end: anticlockwise at 60° it is about
    // (-0.87, -0.5), left and up.
    const QPointF tangent(dir * qSin(a), dir * qCos(a));
    const QPointF normal(-tangent.y(), tangent.x());
    const qreal s = u.width() * 0.15;
    QPainterPath head;
    // The head reaches s past the arc's end and 0.4 s behind it. In a box 100 wide, s is 15, so
    // the head is 21 long and 30 wide.
    head.moveTo(tip + tangent * s);
    head.lineTo(tip - tangent * s * 0.4 + normal * s);
    head.lineTo(tip - tangent * s * 0.4 - normal * s);
    head.closeSubpath();
    p.fillPath(head, QBrush(p.pen().color()));
}

} // namespace

// Every shape is laid out in fractions of the centred square's side, so one set of numbers serves
// all sizes. The painter's state is saved and restored around the drawing.
void Icons::paint(QPainter& painter, Symbol symbol, const QRectF& box, const QColor& colour)
{
    const qreal side = std::min(box.width(), box.height());
    const QRectF u(box.center().x() - side / 2, box.center().y() - side / 2, side, side);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    // The line is 9% of the side but at least 1 thick: a side of 13 gives 1.17, a side of 10 gives
    // 1 instead of 0.9.
    QPen pen(colour, std::max<qreal>(1.0, side * 0.09), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    switch (symbol) {
    case Symbol::sliderHorizontal3: {
        const qreal left = u.left() + side * 0.1;
        const qreal right = u.right() - side * 0.1;
        const qreal knobs[3] = { 0.68, 0.32, 0.55 };
        for (int i = 0; i < 3; ++i) {
            const qreal y = u.top() + side * (0.25 + 0.25 * i);
            painter.drawLine(QPointF(left, y), QPointF(right, y));
            const QPointF k(left + (right - left) * knobs[i], y);
            // The pen also outlines the filled knob, so at side 100 its radius is 9 plus half the
            // line, 13.5.
            painter.setBrush(colour);
            painter.drawEllipse(k, side * 0.09, side * 0.09);
            painter.setBrush(Qt::NoBrush);
        }
        break;
    }
    case Symbol::arrowCounterclockwise:
        circularArrow(painter, u, false);
        break;
    case Symbol::arrowClockwise:
        circularArrow(painter, u, true);
        break;
    case Symbol::scope: {
        const QPointF c = u.center();
        const qreal r = side * 0.34;
        painter.drawEllipse(c, r, r);
        // The four ticks start 0.12 from the centre, leaving it open, and cross the ring at 0.34.
        const qreal inner = side * 0.12;
        const qreal outer = side * 0.48;
        painter.drawLine(QPointF(c.x(), c.y() - outer), QPointF(c.x(), c.y() - inner));
        painter.drawLine(QPointF(c.x(), c.y() + inner), QPointF(c.x(), c.y() + outer));
        painter.drawLine(QPointF(c.x() - outer, c.y()), QPointF(c.x() - inner, c.y()));
        painter.drawLine(QPointF(c.x() + inner, c.y()), QPointF(c.x() + outer, c.y()));
        break;
    }
    case Symbol::airpodsPro: {
        // Two earbuds: a rounded head with a short stem each, mirrored.
        for (int side_ = -1; side_ <= 1; side_ += 2) {
            const qreal cx = u.center().x() + side_ * side * 0.2;
            const QPointF head(cx, u.top() + side * 0.36);
            painter.drawEllipse(head, side * 0.15, side * 0.17);
            // The stem sits 0.06 of the side nearer the middle than its head, on either side.
            const qreal stemX = cx - side_ * side * 0.06;
            painter.drawLine(QPointF(stemX, head.y() + side * 0.14), QPointF(stemX, u.top() + side * 0.84));
        }
        break;
    }
    }
    painter.restore();
}

QPixmap Icons::pixmap(Symbol symbol, int size, const QColor& colour, qreal devicePixelRatio)
{
    const int pixels = std::max(1, qRound(size * devicePixelRatio));
    QPixmap pm(pixels, pixels);
    // Set before the painter opens, so that paint() works in logical units: size 13 at ratio 2
    // draws in a 13-unit box on 26 pixels.
    pm.setDevicePixelRatio(devicePixelRatio);
    // A new pixmap's contents are undefined until filled.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    paint(p, symbol, QRectF(0, 0, size, size), colour);
    return pm;
}

QIcon Icons::icon(Symbol symbol, int size, const QColor& colour)
{
    QIcon icon;
    icon.addPixmap(pixmap(symbol, size, colour), QIcon::Normal);
    QColor dim = colour;
    dim.setAlphaF(colour.alphaF() * 0.35f);
    // With its own disabled pixmap, the icon is not greyed by the widget style; it keeps its
    // colour at 35% of the alpha.
    icon.addPixmap(pixmap(symbol, size, dim), QIcon::Disabled);
    return icon;
}
