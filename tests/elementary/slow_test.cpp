// The slow paths against MPFR rounding to nearest at 53 bits.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include <mpfr.h>

#include "arguments.h"
#include "frame/bit_cast.h"
#include "reference.h"
#include "scalar/elementary_slow.h"

namespace {

using ktest::mpfrRounded;

void expectBoth(double x) {
    for (bool cosine : {false, true}) {
        const auto k = K::SlowSineOrCosine(x, cosine);
        ASSERT_TRUE(k.has_value()) << std::hexfloat << x << (cosine ? " cos" : " sin");
        EXPECT_EQ(K::BitCast<uint64_t>(*k),
                  K::BitCast<uint64_t>(mpfrRounded(cosine ? mpfr_cos : mpfr_sin, x)))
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
    for (double near : ktest::NearHalfPiMultiples(1e15, 2.9))
        cases.push_back(near);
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
                             : ktest::RandomOfExponent(random, 993, 2046);
        if (std::fabs(x) < 0x1p-30) continue;
        expectBoth(x);
    }
}

void expectArctangent(double x) {
    const auto k = K::SlowArctangent(x);
    ASSERT_TRUE(k.has_value()) << std::hexfloat << x;
    EXPECT_EQ(K::BitCast<uint64_t>(*k), K::BitCast<uint64_t>(mpfrRounded(mpfr_atan, x)))
        << std::hexfloat << x << " atan " << *k;
}

TEST(SlowArctangent, HardAndRandomArgumentsAreCorrectlyRounded) {
    for (double x :
         {0x1p-30, 0.2, 0.5, 1.0, std::nextafter(1.0, 0.0), std::nextafter(1.0, 2.0), 2.0, 1e8,
          0x1p52, 0x1p200, 0x1p256, 0x1p300, 1e300, std::numeric_limits<double>::max()}) {
        expectArctangent(x);
        expectArctangent(-x);
    }
    std::mt19937_64 random(0xA7A);
    for (int i = 0; i < 20000; ++i) {
        // Half near the axes' ratios K meets (within 0 to 8), half of any exponent from 2^-30 up.
        const double x = i % 2 == 0 ? std::ldexp(static_cast<double>(random() >> 11), -53) * 8.0
                                    : ktest::RandomOfExponent(random, 993, 2046);
        if (std::fabs(x) < 0x1p-30) continue;
        expectArctangent(i % 4 < 2 ? x : -x);
    }
}

void expectInverseSines(double x) {
    for (bool cosine : {false, true}) {
        if (!cosine && std::fabs(x) < 0x1p-30) continue;
        const auto k = cosine ? K::SlowArccosine(x) : K::SlowArcsine(x);
        ASSERT_TRUE(k.has_value()) << std::hexfloat << x << (cosine ? " acos" : " asin");
        EXPECT_EQ(K::BitCast<uint64_t>(*k),
                  K::BitCast<uint64_t>(mpfrRounded(cosine ? mpfr_acos : mpfr_asin, x)))
            << std::hexfloat << x << (cosine ? " acos " : " asin ") << *k;
    }
}

TEST(SlowArcsineAndArccosine, HardAndRandomArgumentsAreCorrectlyRounded) {
    for (double x :
         {0.0, 0x1p-1074, 0x1p-200, 0x1p-60, 0x1p-30, 0.25, 0.5, std::nextafter(0.5, 0.0),
          std::nextafter(0.5, 1.0), 0.75, 0.9999, std::nextafter(1.0, 0.0)}) {
        expectInverseSines(x);
        expectInverseSines(-x);
    }
    std::mt19937_64 random(0xA51);
    for (int i = 0; i < 20000; ++i) {
        // Half uniform in (-1, 1), half of any exponent from 2^-40 to 1/2.
        const double x = i % 2 == 0 ? std::ldexp(static_cast<double>(random() >> 11), -52) - 1.0
                                    : ktest::RandomOfExponent(random, 983, 1021);
        if (std::fabs(x) >= 1.0) continue;
        expectInverseSines(i % 4 < 2 ? x : -x);
    }
}

void expectTangent(double x) {
    const auto k = K::SlowTangent(x);
    ASSERT_TRUE(k.has_value()) << std::hexfloat << x;
    EXPECT_EQ(K::BitCast<uint64_t>(*k), K::BitCast<uint64_t>(mpfrRounded(mpfr_tan, x)))
        << std::hexfloat << x << " tan " << *k;
}

// Near odd multiples of pi/2 the tangent is huge and goes through the cotangent of a tiny r;
// near even ones it is tiny.
TEST(SlowTangent, HardAndRandomArgumentsAreCorrectlyRounded) {
    std::vector<double> cases = {std::ldexp(6381956970095103.0, 797),
                                 0x1p-30,
                                 0.5,
                                 1.0,
                                 0.7853981633974483,
                                 0.7853981633974484,
                                 1e22,
                                 0x1p1023,
                                 std::numeric_limits<double>::max()};
    for (double near : ktest::NearHalfPiMultiples(1e15, 2.9))
        cases.push_back(near);
    for (double x : cases) {
        expectTangent(x);
        expectTangent(-x);
    }
    std::mt19937_64 random(0x7A4);
    for (int i = 0; i < 20000; ++i) {
        const double x = i % 2 == 0
                             ? std::ldexp(static_cast<double>(random() >> 11), -53) * 40.0 - 20.0
                             : ktest::RandomOfExponent(random, 993, 2046);
        if (std::fabs(x) < 0x1p-30) continue;
        expectTangent(x);
    }
}

}  // namespace
