// The reduction by pi/2 against MPFR: the quadrant, and the fraction within 2^-200.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include <gmp.h>
#include <mpfr.h>

#include "arguments.h"
#include "scalar/half_pi_reduction.h"

namespace {

constexpr mpfr_prec_t kPrecision = 2400;

// The reference: k and f = |x|·2/pi - k with k the nearest integer, f·2^256 as an integer.
void expectReduction(double x) {
    SCOPED_TRACE(testing::Message() << "x = " << std::hexfloat << x);
    mpfr_t t, k, f;
    mpfr_inits2(kPrecision, t, k, f, static_cast<mpfr_ptr>(nullptr));
    mpfr_const_pi(t, MPFR_RNDN);
    mpfr_ui_div(t, 2, t, MPFR_RNDN);
    mpfr_mul_d(t, t, std::fabs(x), MPFR_RNDN);
    mpfr_rint(k, t, MPFR_RNDN);
    mpfr_sub(f, t, k, MPFR_RNDN);
    mpfr_mul_2ui(f, f, 256, MPFR_RNDN);
    mpz_t expected, actual, difference, kz;
    mpz_inits(expected, actual, difference, kz, static_cast<mpz_ptr>(nullptr));
    mpfr_get_z(expected, f, MPFR_RNDN);
    mpfr_get_z(kz, k, MPFR_RNDN);

    const K::HalfPiReduction r = K::ReduceByHalfPi(x);
    EXPECT_EQ(r.quadrant, static_cast<uint32_t>(mpz_fdiv_ui(kz, 4)));
    mpz_import(actual, 4, 1, sizeof(uint64_t), 0, 0, r.fraction);
    if (r.fractionNegative) mpz_neg(actual, actual);
    mpz_sub(difference, actual, expected);
    mpz_abs(difference, difference);
    EXPECT_LE(mpz_sizeinbase(difference, 2), 56u) << "off by more than 2^-200";

    mpz_clears(expected, actual, difference, kz, static_cast<mpz_ptr>(nullptr));
    mpfr_clears(t, k, f, static_cast<mpfr_ptr>(nullptr));
}

// Arguments at and near multiples of pi/2, the exponent range's ends, and the double closest to a
// multiple of pi/2 (6381956970095103·2^797, about 2^-61 from it, as published by the search for
// the worst case of this reduction).
TEST(HalfPiReduction, HardArgumentsMatchMpfr) {
    const double pi = 3.141592653589793;
    std::vector<double> cases = {std::ldexp(6381956970095103.0, 797),
                                 0.7853981633974484,
                                 pi / 2,
                                 pi,
                                 3 * pi / 2,
                                 2 * pi,
                                 1e22,
                                 0x1p1023,
                                 std::numeric_limits<double>::max(),
                                 std::nextafter(0.7853981633974483, 1.0),
                                 1.0,
                                 2.0,
                                 4.0,
                                 355.0,
                                 102943.0 / 32.0};
    for (double near : ktest::NearHalfPiMultiples(1e6, 3.7))
        cases.push_back(near);
    for (double x : cases) {
        expectReduction(x);
        expectReduction(-x);
    }
}

TEST(HalfPiReduction, RandomArgumentsOfEveryExponentMatchMpfr) {
    std::mt19937_64 random(0x2F1A);
    for (int i = 0; i < 4000; ++i) {
        const double x = ktest::RandomOfExponent(random, 1022, 2046);
        if (std::fabs(x) <= 0.7853981633974483) continue;
        expectReduction(x);
    }
}

}  // namespace
