// Our own vector glyphs for the few symbols the screens show (sliders, arrows, scope, earbud).
#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QRectF>

class QPainter;

struct Icons
{
    enum class Symbol {
        sliderHorizontal3, // three horizontal sliders with knobs
        arrowCounterclockwise, // an open circle with an arrowhead turning left
        arrowClockwise, // an open circle with an arrowhead turning right
        scope, // a crosshair in a circle
        airpodsPro, // an earbud with its stem
    };

    // Draws the symbol centred in `box`, scaled to its shorter side, in `colour`.
    static void paint(QPainter& painter, Symbol symbol, const QRectF& box, const QColor& colour);
    // The symbol as a square pixmap of `size` logical pixels (drawn at the screen's pixel ratio).
    [[nodiscard]] static QPixmap pixmap(Symbol symbol, int size, const QColor& colour, qreal devicePixelRatio = 2.0);
    [[nodiscard]] static QIcon icon(Symbol symbol, int size, const QColor& colour);
};
