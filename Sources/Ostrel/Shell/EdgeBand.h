// The region along the edge of a rounded frame that holds everything the frame's outline draws.
#pragma once

#include <QRect>
#include <QRegion>

// A strip along each side and the corner squares of a 1-point outline with corners of `cornerRadius` around
// `rect`. A frame masked to it paints nothing over what it surrounds, so a frame of the picture inside leaves it
// alone. The line lies within a point of the edge and the corners within squares of the radius; a point more on
// each holds their smoothed edges at any pixel ratio.
[[nodiscard]] QRegion edgeBand(const QRect& rect, double cornerRadius);
