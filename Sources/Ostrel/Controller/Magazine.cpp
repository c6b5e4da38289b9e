// Magazine rules: times must be finite, not negative and not before the last refill.
#include "Controller/Magazine.h"

#include <cmath>

bool Magazine::spendBullet(double time)
{
    if (!std::isfinite(time) || time < 0 || remaining < 1)
        return false;
    if (lastReloadTime && time < *lastReloadTime)
        return false;
    remaining -= 1;
    return true;
}

bool Magazine::refill(double time)
{
    if (!std::isfinite(time) || time < 0)
        return false;
    if (lastReloadTime && !(time > *lastReloadTime))
        return false;
    remaining = capacity;
    lastReloadTime = time;
    return true;
}
