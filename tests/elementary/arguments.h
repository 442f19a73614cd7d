// Arguments the elementary tests share: doubles at and beside multiples of pi/2, and doubles with
// a random significand in a range of exponents.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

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
    return std::bit_cast<double>((exponent << 52) | (random() & ((uint64_t{1} << 52) - 1)));
}

}  // namespace ktest
