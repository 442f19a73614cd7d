// The slow path of sine and cosine against MPFR rounding to nearest at 53 bits.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include <mpfr.h>

#include "scalar/elementary_slow.h"

namespace {

double mpfrSineOrCosine(double x, bool cosine) {
    mpfr_t a, r;
    mpfr_init2(a, 53);
    mpfr_init2(r, 53);
    mpfr_set_d(a, x, MPFR_RNDN);
    if (cosine)
        mpfr_cos(r, a, MPFR_RNDN);
    else
        mpfr_sin(r, a, MPFR_RNDN);
    const double result = mpfr_get_d(r, MPFR_RNDN);
    mpfr_clear(a);
    mpfr_clear(r);
    return result;
}

void expectBoth(double x) {
    for (bool cosine : {false, true}) {
        const auto k = K::SlowSineOrCosine(x, cosine);
        ASSERT_TRUE(k.has_value()) << std::hexfloat << x << (cosine ? " cos" : " sin");
        EXPECT_EQ(std::bit_cast<uint64_t>(*k), std::bit_cast<uint64_t>(mpfrSineOrCosine(x, cosine)))
            << std::hexfloat << x << (cosine ? " cos " : " sin ") << *k;
    }
}

TEST(SlowSineAndCosine, HardArgumentsAreCorrectlyRounded) {
    const double pi = 3.141592653589793;
    std::vector<double> cases = {std::ldexp(6381956970095103.0, 797),
                                 0x1p-30,
                                 0.5,
                                 1.0,
                                 pi / 4,
                                 pi / 2,
                                 pi,
                                 1e22,
                                 0x1p1023,
                                 std::numeric_limits<double>::max(),
                                 0.7853981633974483,
                                 0.7853981633974484,
                                 2.0,
                                 3.0,
                                 355.0};
    for (double multiple = 1; multiple < 1e15; multiple *= 2.9) {
        const double near = std::nearbyint(multiple) * (pi / 2);
        cases.push_back(near);
        cases.push_back(std::nextafter(near, 0.0));
    }
    for (double x : cases) {
        expectBoth(x);
        expectBoth(-x);
    }
}

TEST(SlowSineAndCosine, RandomArgumentsAreCorrectlyRounded) {
    std::mt19937_64 random(0x51C0);
    for (int i = 0; i < 20000; ++i) {
        // Half within a few turns, half of any exponent from 2^-30 up.
        const double x = i % 2 == 0
                             ? std::ldexp(static_cast<double>(random() >> 11), -53) * 40.0 - 20.0
                             : std::bit_cast<double>(((993 + random() % (2046 - 993 + 1)) << 52) |
                                                     (random() & ((uint64_t{1} << 52) - 1)));
        if (std::fabs(x) < 0x1p-30) continue;
        expectBoth(x);
    }
}

}  // namespace
