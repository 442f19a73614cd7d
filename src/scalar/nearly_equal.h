// The library's one near-equality test of two doubles.
#pragma once

#include <cmath>

namespace K {

// The absolute floor below which any two values count as equal: 563·2^-49, eight times the
// double epsilon, which is 1.000088900582341e-12 and deliberately not 1e-12.
inline constexpr double kNearlyEqualFloor = 563 * 0x1p-49;
inline constexpr double kNearlyEqualRelative = 1e-12;

// True when a and b agree to about twelve significant digits, or both lie within the floor of
// each other. Symmetric in a and b and under a change of sign of both; NaN is never near.
inline bool NearlyEqual(double a, double b) {
    // Branch-free: |a - b| is the larger less the smaller, and the larger magnitude scales the
    // bound. Where the signs differ the scaled bound is below |a - b| whichever magnitude scales
    // it, so only the floor can hold there.
    const double difference = std::fabs(a - b);
    const double absA = std::fabs(a), absB = std::fabs(b);
    const double magnitude = absA > absB ? absA : absB;
    const double relative = magnitude * kNearlyEqualRelative;
    const double bound = relative > kNearlyEqualFloor ? relative : kNearlyEqualFloor;
    return bound > difference;
}

}  // namespace K
