// Our own drawings of the small symbols the console shows (trophy, earbud, mouse, gear, locks, flag…).
#pragma once

#include <QColor>
#include <QRectF>

class QPainter;

struct PimloxSymbols
{
    enum class Symbol {
        trophy, // a filled cup on a stand
        headphones, // a headband with two ear cups
        computerMouse, // a filled mouse with its button split
        gear, // a filled cog with a hole
        arrowsAllWays, // four arrowheads pointing out from the centre
        scope, // a circle with cross hairs
        lockOpen, // a filled lock body with its shackle swung open
        lockClosed, // a filled lock body with its shackle closed
        flagCheckered, // a chequered flag on a pole
        checkmarkSeal, // a scalloped seal with a tick
        xmark, // a diagonal cross
    };

    // Draws the symbol centred in `box`, scaled to its shorter side, in `colour`.
    static void paint(QPainter& painter, Symbol symbol, const QRectF& box, const QColor& colour);
};
