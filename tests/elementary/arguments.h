// Arguments the elementary tests share: doubles at and beside multiples of pi/2, and doubles with
// a random significand in a range of exponents.
#pragma once

#include <cmath>
#include <cstdint>
#include <random>
#include <utility>
#include <vector>

#include "frame/bit_cast.h"

namespace ktest {

// fl(n·fl(pi/2)) and the doubles on either side, for n growing by `factor` up to `limit`.
inline std::vector<double> NearHalfPiMultiples(double limit, double factor) {
    std::vector<double> values;
    for (double multiple = 1; multiple < limit; multiple *= factor) {
        const double near = std::nearbyint(multiple) * (3.141592653589793 / 2);
        values.insert(values.end(), {near, std::nextafter(near, 0.0), std::nextafter(near, 1e300)});
    }
    return values;
}

// A positive double with a biased exponent in [low, high] and a random significand.
inline double RandomOfExponent(std::mt19937_64& random, uint64_t low, uint64_t high) {
    const uint64_t exponent = low + random() % (high - low + 1);
    return K::BitCast<double>((exponent << 52) | (random() & ((uint64_t{1} << 52) - 1)));
}

// The seeded sample of the elementary tests, the same on every platform: arguments alternately
// in the ranges K uses (angles within about three turns, [-1, 1] for asin and acos; for atan2 one
// coordinate up to 2^63 times the other) and uniform in sign, exponent and significand.
class ElementarySample {
public:
    explicit ElementarySample(uint64_t seed) : random_(seed) {}

    double Unary(int i, bool unitDomain) {
        if (i % 2 == 0) return unitDomain ? Uniform(-1, 1) : Uniform(-20, 20);
        const double x = AnyDouble();
        return unitDomain ? std::fmod(x, 1.0) : x;
    }

    // (y, x) for atan2.
    std::pair<double, double> Binary(int i) {
        if (i % 2 == 1) {
            const double y = AnyDouble();
            return {y, AnyDouble()};
        }
        // Each draw in its own statement: the order of a call's arguments is unspecified.
        const double big = Uniform(-100, 100);
        const double fraction = Uniform(-1, 1);
        const double small = big * std::ldexp(fraction, -static_cast<int>(random_() % 64));
        return i % 4 == 0 ? std::pair{small, big} : std::pair{big, small};
    }

private:
    double Uniform(double low, double high) {
        return low + (high - low) * std::ldexp(static_cast<double>(random_() >> 11), -53);
    }
    double AnyDouble() {
        const double x = RandomOfExponent(random_, 0, 2046);
        return random_() % 2 == 0 ? x : -x;
    }

    std::mt19937_64 random_;
};

// The sample's size per function and its seeds, shared by the test against MPFR and the test of
// the answers' digests.
inline constexpr int kSampleSize = 100000;
inline constexpr uint64_t kSampleSeed = 0xE1E;

}  // namespace ktest
