/*
 * Gives a defined result where a plain cast or sum would not: NaN maps to a fixed value, and
 * results out of range stop at the type's limits. The functions keep no state; the short clamp
 * only passes its low edge on as the NaN result.
 */
#include "Common/RulesMath.h"

#include <cmath>
#include <initializer_list>

namespace rules {

double clamp(double value, double low, double high)
{
    return clamp(value, low, high, low);
}

double clamp(double value, double low, double high, double nanValue)
{
    // NaN compares false with both edges, so without this test it would be returned unchanged.
    if (std::isnan(value))
        return nanValue;
    if (value < low)
        return low;
    if (value > high)
        return high;
    return value;
}

int toInt(double value)
{
    if (std::isnan(value))
        return 0;
    // The limits are tested before the cast, since casting a double outside the int range is
    // undefined.
    if (value >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (value <= double(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return int(value);
}

std::int64_t toInt64(double value)
{
    if (std::isnan(value))
        return 0;
    // 2^63 is exact in double; anything at or above it saturates.
    if (value >= 9223372036854775808.0)
        return std::numeric_limits<std::int64_t>::max();
    // Strict, because -2^63 itself fits and may go on to the cast.
    if (value < -9223372036854775808.0)
        return std::numeric_limits<std::int64_t>::min();
    return std::int64_t(value);
}

int addSaturating(int a, int b)
{
    int result = 0;
    // A sum overflows only when both operands have the same sign, so the sign of b picks the
    // limit.
    if (__builtin_add_overflow(a, b, &result))
        return b > 0 ? std::numeric_limits<int>::max() : std::numeric_limits<int>::min();
    return result;
}

std::int64_t addSaturating(std::int64_t a, std::int64_t b)
{
    std::int64_t result = 0;
    if (__builtin_add_overflow(a, b, &result))
        return b > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
    return result;
}

int positiveModulo(std::int64_t a, int n)
{
    if (n <= 0)
        return 0;
    const std::int64_t r = a % n;
    // The remainder takes the sign of a: -1 % 4 is -1, and adding 4 gives 3.
    return int(r < 0 ? r + n : r);
}

bool isFinite(double value)
{
    return std::isfinite(value);
}

bool allFinite(std::initializer_list<double> values)
{
    for (double v : values)
        if (!std::isfinite(v))
            return false;
    return true;
}

} // namespace rules
