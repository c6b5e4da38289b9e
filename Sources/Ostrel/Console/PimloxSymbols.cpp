// Our own drawings of the small symbols the console shows (trophy, earbud, mouse, gear, locks, flag…).
#include "Console/PimloxSymbols.h"

#include <QPainter>
#include <QPainterPath>
#include <QtMath>

#include <algorithm>

namespace {

QPainterPath lockBody(const QRectF& u)
{
    QPainterPath body;
    body.addRoundedRect(
        QRectF(u.left() + u.width() * 0.18, u.top() + u.height() * 0.45, u.width() * 0.64, u.height() * 0.5),
        u.width() * 0.08, u.width() * 0.08);
    return body;
}

} // namespace

void PimloxSymbols::paint(QPainter& painter, Symbol symbol, const QRectF& box, const QColor& colour)
{
    // Fit the largest centred square, so a symbol is never stretched. A 40 by 20 box gives a side
    // of 20, with the square starting 10 in from the left edge.
    const qreal side = std::min(box.width(), box.height());
    const QRectF u(box.center().x() - side / 2, box.center().y() - side / 2, side, side);
    // Maps fractions of the square to painter coordinates, y growing downwards. Every shape below
    // is written in these fractions, and lengths such as radii and pen widths are multiplied by
    // side to scale along.
    const auto at = [&](qreal x, qreal y) { return QPointF(u.left() + x * side, u.top() + y * side); };
    // Paired with the restore after the switch. The cases change pen and brush freely, so each
    // must leave by break; a return would leak those changes to the caller.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    // The default stroke is a tenth of the side but at least one unit wide. The painter keeps its
    // own copy of the pen, so a case that changes the width has to set the pen again.
    QPen pen(colour, std::max<qreal>(1.0, side * 0.1), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    switch (symbol) {
    case Symbol::trophy: {
        QPainterPath cup;
        cup.moveTo(at(0.24, 0.1));
        cup.lineTo(at(0.76, 0.1));
        cup.cubicTo(at(0.76, 0.45), at(0.66, 0.6), at(0.5, 0.62));
        cup.cubicTo(at(0.34, 0.6), at(0.24, 0.45), at(0.24, 0.1));
        cup.addRect(QRectF(at(0.45, 0.6), at(0.55, 0.78)));
        cup.addRoundedRect(QRectF(at(0.28, 0.78), at(0.72, 0.9)), side * 0.03, side * 0.03);
        painter.fillPath(cup, colour);
        pen.setWidthF(side * 0.07);
        painter.setPen(pen);
        // drawArc counts in sixteenths of a degree, counter-clockwise from three o'clock. Both
        // handles start at the top (90 degrees); the positive sweep bulges left and the negative
        // one right.
        painter.drawArc(QRectF(at(0.08, 0.14), at(0.3, 0.4)), 90 * 16, 180 * 16);
        painter.drawArc(QRectF(at(0.7, 0.14), at(0.92, 0.4)), 90 * 16, -180 * 16);
        break;
    }
    case Symbol::headphones: {
        // The upper half of the circle. Its ends lie at height 0.5, at 0.14 and 0.86 across, which
        // is where the tops of the two ear cups cover them.
        painter.drawArc(QRectF(at(0.14, 0.14), at(0.86, 0.86)), 0, 180 * 16);
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
        painter.drawRoundedRect(QRectF(at(0.08, 0.5), at(0.3, 0.88)), side * 0.06, side * 0.06);
        painter.drawRoundedRect(QRectF(at(0.7, 0.5), at(0.92, 0.88)), side * 0.06, side * 0.06);
        break;
    }
    case Symbol::computerMouse: {
        QPainterPath body;
        body.addRoundedRect(QRectF(at(0.26, 0.06), at(0.74, 0.94)), side * 0.24, side * 0.24);
        painter.fillPath(body, colour);
        // The split is drawn in black over the filled body, not cut out of it, so it stays black
        // whatever the symbol's colour or background.
        QPen cut(Qt::black, side * 0.05);
        painter.setPen(cut);
        painter.drawLine(at(0.5, 0.08), at(0.5, 0.38));
        painter.drawLine(at(0.27, 0.38), at(0.73, 0.38));
        break;
    }
    case Symbol::gear: {
        QPainterPath cog;
        const QPointF c = u.center();
        const int teeth = 8;
        const qreal outer = side * 0.47;
        const qreal inner = side * 0.36;
        // Sixteen steps of 22.5 degrees, even ones at the outer radius and odd ones at the inner.
        // Step 0 runs from -11.25 to 11.25 degrees. A step's last point and the next step's first
        // share an angle, so the flanks of the teeth are radial.
        for (int i = 0; i < teeth * 2; ++i) {
            const qreal a0 = (i - 0.5) * M_PI / teeth;
            const qreal a1 = (i + 0.5) * M_PI / teeth;
            const qreal r = (i % 2 == 0) ? outer : inner;
            const QPointF p0(c.x() + r * qCos(a0), c.y() + r * qSin(a0));
            const QPointF p1(c.x() + r * qCos(a1), c.y() + r * qSin(a1));
            if (i == 0)
                cog.moveTo(p0);
            else
                cog.lineTo(p0);
            cog.lineTo(p1);
        }
        cog.closeSubpath();
        cog.addEllipse(c, side * 0.14, side * 0.14);
        // The circle lies inside the cog's outline, so the odd-even rule leaves it unfilled and
        // the background shows through the hole.
        cog.setFillRule(Qt::OddEvenFill);
        painter.fillPath(cog, colour);
        break;
    }
    case Symbol::arrowsAllWays: {
        pen.setWidthF(side * 0.08);
        painter.setPen(pen);
        painter.drawLine(at(0.5, 0.1), at(0.5, 0.9));
        painter.drawLine(at(0.1, 0.5), at(0.9, 0.5));
        // Reach of each arrowhead along and across its shaft: the top one runs from (0.36, 0.24)
        // through the tip (0.5, 0.1) to (0.64, 0.24).
        const qreal h = 0.14;
        painter.drawPolyline(QPolygonF { at(0.5 - h, 0.1 + h), at(0.5, 0.1), at(0.5 + h, 0.1 + h) });
        painter.drawPolyline(QPolygonF { at(0.5 - h, 0.9 - h), at(0.5, 0.9), at(0.5 + h, 0.9 - h) });
        painter.drawPolyline(QPolygonF { at(0.1 + h, 0.5 - h), at(0.1, 0.5), at(0.1 + h, 0.5 + h) });
        painter.drawPolyline(QPolygonF { at(0.9 - h, 0.5 - h), at(0.9, 0.5), at(0.9 - h, 0.5 + h) });
        break;
    }
    case Symbol::scope: {
        pen.setWidthF(side * 0.08);
        painter.setPen(pen);
        painter.drawEllipse(u.center(), side * 0.32, side * 0.32);
        // The hairs run from 0.04 to 0.3 and from 0.7 to 0.96. They cross the ring, which lies at
        // 0.18 and 0.82, and leave the centre open.
        painter.drawLine(at(0.5, 0.04), at(0.5, 0.3));
        painter.drawLine(at(0.5, 0.7), at(0.5, 0.96));
        painter.drawLine(at(0.04, 0.5), at(0.3, 0.5));
        painter.drawLine(at(0.7, 0.5), at(0.96, 0.5));
        break;
    }
    case Symbol::lockOpen:
    case Symbol::lockClosed: {
        painter.fillPath(lockBody(u), colour);
        pen.setWidthF(side * 0.1);
        painter.setPen(pen);
        QPainterPath shackle;
        if (symbol == Symbol::lockClosed) {
            shackle.moveTo(at(0.3, 0.46));
            shackle.lineTo(at(0.3, 0.3));
            // Unlike drawArc, arcTo takes whole degrees. From 180 with a sweep of -180 it goes
            // over the top from the left leg to the right one.
            shackle.arcTo(QRectF(at(0.3, 0.08), at(0.7, 0.5)), 180, -180);
            shackle.lineTo(at(0.7, 0.46));
        } else {
            // The left leg still stands in the body, while the right one hangs at 0.98, beyond the
            // body's edge at 0.82, and ends at 0.34, above its top.
            shackle.moveTo(at(0.62, 0.46));
            shackle.lineTo(at(0.62, 0.26));
            shackle.arcTo(QRectF(at(0.62, 0.04), at(0.98, 0.46)), 180, -180);
            shackle.lineTo(at(0.98, 0.34));
        }
        painter.drawPath(shackle);
        break;
    }
    case Symbol::flagCheckered: {
        pen.setWidthF(side * 0.07);
        painter.setPen(pen);
        painter.drawLine(at(0.16, 0.08), at(0.16, 0.94));
        const QRectF flag(at(0.2, 0.1), at(0.9, 0.56));
        const int cols = 4;
        const int rows = 3;
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c) {
                const QRectF cell(flag.left() + flag.width() * c / cols, flag.top() + flag.height() * r / rows,
                    flag.width() / cols, flag.height() / rows);
                // Fills 6 of the 12 cells, beginning with the top left one; the others stay as the
                // background.
                if ((r + c) % 2 == 0)
                    painter.fillRect(cell, colour);
            }
        painter.setPen(QPen(colour, side * 0.03));
        painter.drawRect(flag);
        break;
    }
    case Symbol::checkmarkSeal: {
        QPainterPath seal;
        const QPointF c = u.center();
        const int points = 12;
        // Points alternate between radius 0.48 and 0.4 every 15 degrees, which gives 12 scallops.
        // The last step, 24, comes back to the starting angle.
        for (int i = 0; i <= points * 2; ++i) {
            const qreal a = i * M_PI / points;
            const qreal r = side * ((i % 2 == 0) ? 0.48 : 0.4);
            const QPointF p(c.x() + r * qCos(a), c.y() + r * qSin(a));
            if (i == 0)
                seal.moveTo(p);
            else
                seal.lineTo(p);
        }
        seal.closeSubpath();
        painter.fillPath(seal, colour);
        QPen tick(Qt::black, side * 0.09, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        painter.setPen(tick);
        painter.drawPolyline(QPolygonF { at(0.32, 0.52), at(0.45, 0.65), at(0.7, 0.36) });
        break;
    }
    case Symbol::xmark: {
        pen.setWidthF(side * 0.12);
        painter.setPen(pen);
        painter.drawLine(at(0.18, 0.18), at(0.82, 0.82));
        painter.drawLine(at(0.82, 0.18), at(0.18, 0.82));
        break;
    }
    }
    painter.restore();
}
