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
//
// The rule orders the two values (larger minus smaller, scaled by the larger, or by the larger
// magnitude when both are negative); this form gives the same answer without a branch on the
// data, which a scan of many values would mispredict. The difference is |a - b| with the same
// rounding. When the signs differ the scale may be the negative one's magnitude, but either
// magnitude is at most |a - b|, so neither relative bound can exceed the difference and only
// the floor decides, as it does with the rule's scale.
inline bool NearlyEqual(double a, double b) {
    const double difference = std::fabs(a - b);
    const double magnitudeA = std::fabs(a);
    const double magnitudeB = std::fabs(b);
    const double scale = magnitudeA > magnitudeB ? magnitudeA : magnitudeB;
    const double relative = scale * kNearlyEqualRelative;
    const double bound = relative > kNearlyEqualFloor ? relative : kNearlyEqualFloor;
    return bound > difference;
}

}  // namespace K
