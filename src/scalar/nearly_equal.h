// The library's one near-equality test of two doubles.
#pragma once

namespace K {

// The absolute floor below which any two values count as equal: 563·2^-49, eight times the
// double epsilon, which is 1.000088900582341e-12 and deliberately not 1e-12.
inline constexpr double kNearlyEqualFloor = 563 * 0x1p-49;
inline constexpr double kNearlyEqualRelative = 1e-12;

// True when a and b agree to about twelve significant digits, or both lie within the floor of
// each other. Symmetric in a and b and under a change of sign of both; NaN is never near.
inline bool NearlyEqual(double a, double b) {
    double hi = a > b ? a : b;
    double lo = a > b ? b : a;
    if (hi < 0) {
        const double negatedHi = -lo;
        lo = -hi;
        hi = negatedHi;
    }
    const double relative = hi * kNearlyEqualRelative;
    const double bound = relative > kNearlyEqualFloor ? relative : kNearlyEqualFloor;
    return bound > hi - lo;
}

}  // namespace K
