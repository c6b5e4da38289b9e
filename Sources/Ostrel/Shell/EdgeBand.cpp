// The region along the edge of a rounded frame that holds everything the frame's outline draws.
#include "Shell/EdgeBand.h"

#include <cmath>

QRegion edgeBand(const QRect& rect, double cornerRadius)
{
    const int corner = int(std::ceil(cornerRadius)) + 2;
    QRegion region(rect);
    region -= QRegion(rect.adjusted(2, 2, -2, -2));
    region += QRegion(rect.x(), rect.y(), corner, corner);
    region += QRegion(rect.right() + 1 - corner, rect.y(), corner, corner);
    region += QRegion(rect.x(), rect.bottom() + 1 - corner, corner, corner);
    region += QRegion(rect.right() + 1 - corner, rect.bottom() + 1 - corner, corner, corner);
    return region & QRegion(rect);
}
