// Numeric helpers every rules engine shares: NaN-safe clamping and saturating conversions.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <limits>

namespace rules {

// Clamps like std::clamp but never lets NaN through: NaN becomes `nanValue` (the low edge
// unless a caller names another).
double clamp(double value, double low, double high);
double clamp(double value, double low, double high, double nanValue);

// Whole-number conversions of restored doubles saturate instead of overflowing;
// NaN converts to 0.
int toInt(double value);
std::int64_t toInt64(double value);

// Counters such as round and score add with saturation.
int addSaturating(int a, int b);
std::int64_t addSaturating(std::int64_t a, std::int64_t b);

// a mod n in 0 ..< n, for frame indices that may be negative after a restore.
int positiveModulo(std::int64_t a, int n);

bool isFinite(double value);
bool allFinite(std::initializer_list<double> values);

} // namespace rules
