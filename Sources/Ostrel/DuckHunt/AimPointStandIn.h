// Temporary aim point for the duck hunt until the controller's own AimPoint is available.
#pragma once

struct AimPoint
{
    double x = 0;
    double y = 0;
};
