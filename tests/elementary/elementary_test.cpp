// K's elementary functions against MPFR rounding to nearest at 53 bits: the special values, the
// hardest arguments known, and a seeded sample of every function on each run.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "arguments.h"
#include "frame/bit_cast.h"
#include "reference.h"
#include "scalar/double_double.h"
#include "scalar/elementary.h"

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kMax = std::numeric_limits<double>::max();
constexpr double kPi = 0x1.921fb54442d18p+1;  // the doubles nearest pi and its fractions
constexpr double kHalfPi = 0x1.921fb54442d18p+0;
constexpr double kQuarterPi = 0x1.921fb54442d18p-1;
constexpr double kThreeQuarterPi = 0x1.2d97c7f3321d2p+1;

uint64_t bits(double x) {
    return K::BitCast<uint64_t>(x);
}

struct Unary {
    const char* name;
    double (*k)(double);
    ktest::MpfrFunction mpfr;
};

const Unary kUnary[] = {
    {"sin", K::Sine, mpfr_sin},        {"cos", K::Cosine, mpfr_cos},
    {"tan", K::Tangent, mpfr_tan},     {"asin", K::Arcsine, mpfr_asin},
    {"acos", K::Arccosine, mpfr_acos}, {"atan", K::Arctangent, mpfr_atan},
};

bool outsideDomain(const Unary& f, double x) {
    return (f.k == K::Arcsine || f.k == K::Arccosine) && !(std::fabs(x) <= 1.0);
}

void expectRounded(const Unary& f, double x) {
    if (outsideDomain(f, x)) return;
    EXPECT_EQ(bits(f.k(x)), bits(ktest::mpfrRounded(f.mpfr, x)))
        << f.name << "(" << std::hexfloat << x << ") = " << f.k(x);
}

void expectArctangent2(double y, double x) {
    EXPECT_EQ(bits(K::Arctangent2(y, x)), bits(ktest::mpfrArctangent2(y, x)))
        << "atan2(" << std::hexfloat << y << ", " << x << ") = " << K::Arctangent2(y, x);
}

TEST(Elementary, SpecialValuesFollowTheCStandard) {
    struct Case {
        double (*k)(double);
        double x, expected;
    };
    const Case cases[] = {
        {K::Sine, 0.0, 0.0},
        {K::Sine, -0.0, -0.0},
        {K::Sine, kInf, kNaN},
        {K::Sine, -kInf, kNaN},
        {K::Sine, kNaN, kNaN},
        {K::Sine, 0x1p-1074, 0x1p-1074},
        {K::Cosine, 0.0, 1.0},
        {K::Cosine, -0.0, 1.0},
        {K::Cosine, kInf, kNaN},
        {K::Cosine, kNaN, kNaN},
        {K::Tangent, -0.0, -0.0},
        {K::Tangent, kInf, kNaN},
        {K::Tangent, kNaN, kNaN},
        {K::Arcsine, -0.0, -0.0},
        {K::Arcsine, 1.0, kHalfPi},
        {K::Arcsine, -1.0, -kHalfPi},
        {K::Arcsine, 1.0000000000000002, kNaN},
        {K::Arcsine, -kInf, kNaN},
        {K::Arccosine, 1.0, 0.0},
        {K::Arccosine, -1.0, kPi},
        {K::Arccosine, 0.0, kHalfPi},
        {K::Arccosine, -0.0, kHalfPi},
        {K::Arccosine, 2.0, kNaN},
        {K::Arccosine, kNaN, kNaN},
        {K::Arctangent, -0.0, -0.0},
        {K::Arctangent, kInf, kHalfPi},
        {K::Arctangent, -kInf, -kHalfPi},
        {K::Arctangent, kNaN, kNaN},
        {K::Arctangent, 1.0, kQuarterPi},
    };
    for (const Case& c : cases) {
        const double got = c.k(c.x);
        if (std::isnan(c.expected))
            EXPECT_TRUE(std::isnan(got)) << std::hexfloat << c.x;
        else
            EXPECT_EQ(bits(got), bits(c.expected)) << std::hexfloat << c.x << " gave " << got;
    }
}

TEST(Elementary, Arctangent2SpecialValuesFollowTheCStandard) {
    struct Case {
        double y, x, expected;
    };
    const Case cases[] = {
        {0.0, 0.0, 0.0},
        {-0.0, 0.0, -0.0},
        {0.0, -0.0, kPi},
        {-0.0, -0.0, -kPi},
        {0.0, -1.0, kPi},
        {-0.0, -1.0, -kPi},
        {0.0, 1.0, 0.0},
        {-0.0, 1.0, -0.0},
        {1.0, 0.0, kHalfPi},
        {-1.0, -0.0, -kHalfPi},
        {1.0, -kInf, kPi},
        {-1.0, -kInf, -kPi},
        {1.0, kInf, 0.0},
        {-1.0, kInf, -0.0},
        {kInf, 1.0, kHalfPi},
        {-kInf, -1.0, -kHalfPi},
        {kInf, -kInf, kThreeQuarterPi},
        {-kInf, -kInf, -kThreeQuarterPi},
        {kInf, kInf, kQuarterPi},
        {-kInf, kInf, -kQuarterPi},
        {kNaN, 1.0, kNaN},
        {1.0, kNaN, kNaN},
        {0.0, kNaN, kNaN},
    };
    for (const Case& c : cases) {
        const double got = K::Arctangent2(c.y, c.x);
        if (std::isnan(c.expected))
            EXPECT_TRUE(std::isnan(got)) << std::hexfloat << c.y << ", " << c.x;
        else
            EXPECT_EQ(bits(got), bits(c.expected)) << std::hexfloat << c.y << ", " << c.x;
    }
}

// With two NaN arguments the answer is y's, sign and payload: the same bits wherever the function
// is compiled (the decompositions' results are compared bit for bit, NaNs included).
TEST(Elementary, Arctangent2AnswersYsNaNBeforeXs) {
    const double negative = -kNaN;
    EXPECT_EQ(bits(K::Arctangent2(negative, kNaN)), bits(negative));
    EXPECT_EQ(bits(K::Arctangent2(kNaN, negative)), bits(kNaN));
    EXPECT_EQ(bits(K::Arctangent2(1.0, negative)), bits(negative));
}

// The arguments the error analysis finds hardest: closest to multiples of pi/2 (the nearest of
// all doubles first), at the tiny-argument cutoffs, near the ends of the domains, huge.
TEST(Elementary, HardArgumentsAreCorrectlyRounded) {
    std::vector<double> cases = {
        std::ldexp(6381956970095103.0, 797), 0x1p-27, std::nextafter(0x1p-27, 0.0),
        0x1.fffffffffffffp-27, 0x1p-1074, 0x1p-1022, 0.5, std::nextafter(0.5, 1.0),
        std::nextafter(1.0, 0.0), 1.0, kQuarterPi, std::nextafter(kQuarterPi, 1.0), kHalfPi, kPi,
        0x1p20, std::nextafter(0x1p20, 0.0), 1e22, 0x1p53, std::nextafter(0x1p53, kInf), 0x1p1023,
        kMax,
        // Found by the proof run: within 1.2e-7 of its last bit's
        // midpoint, past the first error bound of the arctangent core.
        0x1.834b91ba5aa3dp-9,
        // The ends of the cells of 1 - x for asin and acos near 1.
        1 - 0x1p-5, std::nextafter(1 - 0x1p-5, 1.0), std::nextafter(1 - 0x1p-5, 0.0), 1 - 0x1p-4,
        0.75, 1 - 0x1.fcp-6, 1 - 0x1.02p-5};
    for (double near : ktest::NearHalfPiMultiples(1e15, 1.7))
        cases.push_back(near);
    for (const Unary& f : kUnary)
        for (double x : cases) {
            expectRounded(f, x);
            expectRounded(f, -x);
        }
}

// atan2 at the extremes of |y/x|: ratios about the cutoff below which the quotient is the
// result, quotients that underflow (one an exact midpoint between two subnormals, which must
// round down since atan(t) < t), and arguments at the ends of the exponent range.
TEST(Elementary, Arctangent2AtExtremeRatiosIsCorrectlyRounded) {
    const double pairs[][2] = {
        {3 * 0x1p-1000, 0x1p75},
        {0x1p-1074, 0x1p-1020},
        {0x1p-1074, 0x1p-1014},
        {0x1p-1074, kMax},
        {kMax, 0x1p-1074},
        {0x1p-60, 1.0},
        {std::nextafter(0x1p-60, 0.0), 1.0},
        {1.5 * 0x1p-60, 1.0},
        {kMax, kMax},
        {kMax, std::nextafter(kMax, 0.0)},
        {0x1p-1000, 0x1p-999},
        {1e-300, 1e300},
        {3.0, 0x1p-1050},
        {0x1p990, 0x1p991},
        {0x1p-901, 0x1p-900},
    };
    for (const auto& p : pairs)
        for (double sy : {1.0, -1.0})
            for (double sx : {1.0, -1.0}) {
                expectArctangent2(sy * p[0], sx * p[1]);
                expectArctangent2(sy * p[1], sx * p[0]);
            }
}

// The seeded sample of every run (the answers test checks the same arguments' results on every
// platform).
TEST(Elementary, RandomArgumentsAreCorrectlyRounded) {
    uint64_t seed = ktest::kSampleSeed;
    for (const Unary& f : kUnary) {
        ktest::ElementarySample sample(seed++);
        const bool unitDomain = f.k == K::Arcsine || f.k == K::Arccosine;
        for (int i = 0; i < ktest::kSampleSize; ++i)
            expectRounded(f, sample.Unary(i, unitDomain));
    }
    ktest::ElementarySample sample(seed);
    for (int i = 0; i < ktest::kSampleSize; ++i) {
        const auto [y, x] = sample.Binary(i);
        expectArctangent2(y, x);
    }
}

// SineCosine answers as Sine and Cosine do, from its one reduction: special values, the hard
// arguments and the seeded sample.
TEST(Elementary, SineCosineGivesSineAndCosine) {
    std::vector<double> x = {0.0,     -0.0,      kNaN,    kInf,
                             -kInf,   0x1p-1074, 0x1p-27, kQuarterPi,
                             kHalfPi, kPi,       1e22,    std::ldexp(6381956970095103.0, 797)};
    for (double near : ktest::NearHalfPiMultiples(1e15, 1.7))
        x.push_back(near);
    ktest::ElementarySample sample(ktest::kSampleSeed);
    for (int i = 0; i < ktest::kSampleSize; ++i)
        x.push_back(sample.Unary(i, false));
    for (double v : x) {
        const K::SineAndCosine both = K::SineCosine(v);
        ASSERT_EQ(bits(both.sine), bits(K::Sine(v))) << std::hexfloat << v;
        ASSERT_EQ(bits(both.cosine), bits(K::Cosine(v))) << std::hexfloat << v;
    }
}

// Sines answers each lane as Sine does: the special values and the hard arguments (lanes left to
// Sine beside lanes it settles) in every lane, and the seeded sample.
TEST(Elementary, SinesGiveSineInEveryLane) {
    std::vector<double> x = {0.0,
                             -0.0,
                             kNaN,
                             kInf,
                             -kInf,
                             0x1p-1074,
                             0x1p-27,
                             kQuarterPi,
                             kHalfPi,
                             3.0,
                             0x1p20,
                             1e22,
                             std::ldexp(6381956970095103.0, 797)};
    for (double near : ktest::NearHalfPiMultiples(1e15, 1.7))
        x.push_back(near);
    const size_t special = x.size();
    ktest::ElementarySample sample(ktest::kSampleSeed);
    for (int i = 0; i < ktest::kSampleSize; ++i)
        x.push_back(sample.Unary(i, false));
    const auto expectLanes = [](double a, double b, double c, double d) {
        const K::FourDoubles out = K::Sines(a, b, c, d);
        const double in[4] = {a, b, c, d};
        for (int i = 0; i < 4; ++i)
            ASSERT_EQ(bits(out.v[i]), bits(K::Sine(in[i]))) << std::hexfloat << in[i];
    };
    for (size_t i = 0; i < special; ++i)
        for (int lane = 0; lane < 4; ++lane) {
            double in[4] = {0.5, -2.0, 7.0, 1e-3};
            in[lane] = x[i];
            expectLanes(in[0], in[1], in[2], in[3]);
        }
    for (size_t i = special; i + 3 < x.size(); i += 4)
        expectLanes(x[i], x[i + 1], x[i + 2], x[i + 3]);
}

// The fast paths' products are exact in either form, so the form a processor takes cannot
// change a result.
TEST(Elementary, DekkerAndFusedProductsAgree) {
    std::mt19937_64 random(0xFA);
    for (int i = 0; i < 100000; ++i) {
        const double a = ktest::RandomOfExponent(random, 1023 - 200, 1023 + 200);
        const double b = ktest::RandomOfExponent(random, 1023 - 200, 1023 + 200);
        const K::DoublePair dekker = K::DekkerProduct(a, b), fused = K::FusedProduct(a, b);
        EXPECT_EQ(bits(dekker.hi), bits(fused.hi));
        ASSERT_EQ(bits(dekker.lo), bits(fused.lo)) << std::hexfloat << a << " " << b;
    }
}

}  // namespace
