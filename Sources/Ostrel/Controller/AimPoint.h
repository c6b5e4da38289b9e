// A normalized aim position: each axis in -1 ... 1, (0, 0) at the centre, y growing downwards.
#pragma once

struct AimPoint
{
    double x = 0;
    double y = 0;

    friend bool operator==(const AimPoint&, const AimPoint&) = default;
};
