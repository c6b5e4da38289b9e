// Stand-in for the controller's aim point until Controller/AimPoint.h is on main; identical shape.
#pragma once

struct AimPoint
{
    double x = 0;
    double y = 0;
};
