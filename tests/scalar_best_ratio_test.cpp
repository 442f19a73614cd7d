#include <cmath>
#include <limits>
#include <random>

#include "K/scalar.h"
#include "support.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr int64_t kN = int64_t{1} << 30;

// Exact products of up to 87 bits.
__extension__ typedef __int128 I;

struct Approximation {
    K_Ratio ratio;
    unsigned char overflow;
};

Approximation approximate(double x) {
    Approximation a{{12345, 678}, 77};  // sentinels: every call must write both
    EXPECT_EQ(K_FpLong2Ratio(x, &a.ratio, &a.overflow), 0) << x;
    return a;
}

TEST(FpLong2Ratio, KnownValues) {
    const struct {
        double x;
        int32_t num;
        uint32_t den;
        unsigned char overflow;
    } cases[] = {
        {0.5, 1, 2, 0},
        {1.5, 3, 2, 0},
        {-0.75, -3, 4, 0},
        {1.0, 1, 1, 0},
        {-7.0, -7, 1, 0},
        {0.1, 13421773, 134217728, 0},  // the single-precision value, exactly
        {1.0 / 3.0, 11184811, 33554432, 0},
        {3.14159265358979, 13176795, 4194304, 0},
        {1e-9, 1, 1000000028, 0},  // the bound on the denominator is met at once
        {-1e-9, -1, 1000000028, 0},
        {2e9, 1073741824, 1, 0},  // saturates without the flag
        {-2e9, -1073741824, 1, 0},
        {1073741824.0, 1073741824, 1, 0},
        {2147483520.0, 1073741824, 1, 0},  // the largest float below 2^31
        {2147483647.0, 1073741824, 1, 0},  // rounds to 2^31 as a float, still below as a double
        {3e9, 0, 0, 1},
        {-3e9, 0, 0, 1},
        {2147483648.0, 0, 0, 1},
        {1e300, 0, 0, 1},
        {1e-10, 0, 1, 0},
        {0x1p-32, 0, 1, 0},  // the lower end of the band that is expanded
        {0x1p-31, 0, 1, 0},  // halfway between 0 and 1/2^30: the smaller denominator
        {0x1.000002p-31, 1, 1073741824, 0},  // just past halfway: 1/2^30
        {0x1p-30, 1, 1073741824, 0},         // 1/N exactly
        {0x1.8p-31, 1, 1073741824, 0},       // nearer to 1/N than to 0
        {0x1p-33, 0, 1, 0},
        {4.9406564584124654e-324, 0, 1, 0},  // the smallest subnormal
        {0.0, 0, 1, 0},
        {-0.0, 0, 1, 0},
        {715827882.6666666, 715827904, 1, 0},  // rounded to single precision first
    };
    for (const auto& c : cases) {
        const Approximation a = approximate(c.x);
        EXPECT_EQ(a.ratio.num, c.num) << c.x;
        EXPECT_EQ(a.ratio.den, c.den) << c.x;
        EXPECT_EQ(a.overflow, c.overflow) << c.x;
    }
}

TEST(FpLong2Ratio, InfinityAndNaNOverflowToTheClearedRatio) {
    for (double x : {kInf, -kInf, kNaN, -kNaN}) {
        const Approximation a = approximate(x);
        EXPECT_EQ(a.ratio.num, 0) << x;
        EXPECT_EQ(a.ratio.den, 0u) << x;
        EXPECT_EQ(a.overflow, 1) << x;
    }
}

// The nearest fraction p/q to P/Q with max(p, q) <= N, found independently of the continued
// fraction code: a Stern-Brocot search that narrows the two neighbours lo <= P/Q < hi as far as
// the bound lets them go, in exact 128-bit arithmetic. Ties go to the smaller denominator, then
// to the smaller numerator.
struct Fraction {
    int64_t p, q;
};

Fraction nearestBounded(int64_t P, int64_t Q) {
    Fraction lo{0, 1}, hi{1, 0};
    const auto limit = [](int64_t used, int64_t step) {
        return step == 0 ? std::numeric_limits<int64_t>::max() : (kN - used) / step;
    };
    for (bool moved = true; moved;) {
        moved = false;
        // Raise lo by k steps of hi while it stays at or below P/Q.
        I below = I{P} * lo.q - I{lo.p} * Q;  // >= 0
        I above = I{hi.p} * Q - I{P} * hi.q;  // > 0
        I k = below / above;
        k = std::min<I>(k, std::min(limit(lo.p, hi.p), limit(lo.q, hi.q)));
        if (k > 0) {
            lo = {lo.p + static_cast<int64_t>(k) * hi.p, lo.q + static_cast<int64_t>(k) * hi.q};
            moved = true;
        }
        // Lower hi by k steps of lo while it stays strictly above P/Q.
        below = I{P} * lo.q - I{lo.p} * Q;
        above = I{hi.p} * Q - I{P} * hi.q;
        k = below == 0 ? I{std::numeric_limits<int64_t>::max()} : (above - 1) / below;
        k = std::min<I>(k, std::min(limit(hi.p, lo.p), limit(hi.q, lo.q)));
        if (k > 0) {
            hi = {hi.p + static_cast<int64_t>(k) * lo.p, hi.q + static_cast<int64_t>(k) * lo.q};
            moved = true;
        }
    }
    if (hi.q == 0) return lo;
    const I toLo = (I{P} * lo.q - I{lo.p} * Q) * hi.q;
    const I toHi = (I{hi.p} * Q - I{P} * hi.q) * lo.q;
    if (toLo != toHi) return toLo < toHi ? lo : hi;
    if (lo.q != hi.q) return lo.q < hi.q ? lo : hi;
    return lo;
}

// P/Q = the single-precision value of |x|, exactly.
void singleAsFraction(double x, int64_t* P, int64_t* Q) {
    int exponent = 0;
    const float m = std::frexp(static_cast<float>(std::fabs(x)), &exponent);
    const auto mantissa = static_cast<int64_t>(std::ldexp(m, 24));
    const int shift = exponent - 24;
    *P = shift >= 0 ? mantissa << shift : mantissa;
    *Q = shift >= 0 ? 1 : int64_t{1} << -shift;
}

void expectNearest(double x) {
    int64_t P = 0, Q = 1;
    singleAsFraction(x, &P, &Q);
    const Fraction f = nearestBounded(P, Q);
    const Approximation a = approximate(x);
    ASSERT_EQ(a.overflow, 0) << x;
    const int64_t expectedNum = x < 0 ? -f.p : f.p;
    // The oracle's fraction is in lowest terms; so must the result be.
    ASSERT_EQ(a.ratio.num, expectedNum) << std::hexfloat << x << " = " << P << "/" << Q;
    ASSERT_EQ(a.ratio.den, static_cast<uint64_t>(f.q)) << std::hexfloat << x;
}

TEST(FpLong2Ratio, MatchesTheNearestBoundedFractionOnRandomMagnitudes) {
    std::mt19937_64 rng(20240611);
    std::uniform_int_distribution<int> exponent(-31, 30);
    std::uniform_real_distribution<double> mantissa(1.0, 2.0);
    for (int n = 0; n < 100000; ++n) {
        const double x = std::ldexp(mantissa(rng), exponent(rng)) * (n % 2 ? -1.0 : 1.0);
        expectNearest(x);
    }
}

TEST(FpLong2Ratio, MatchesTheNearestBoundedFractionNearRatiosOfLargeTerms) {
    // Quotients of large integers have long expansions that meet the bound mid-way, where the
    // semiconvergent and its tie rule decide.
    std::mt19937_64 rng(7);
    for (int n = 0; n < 100000; ++n) {
        const auto p = static_cast<double>(rng() % 0x7FFFFFFF + 1);
        const auto q = static_cast<double>(rng() % 0x7FFFFFFF + 1);
        const double x = p / q;
        if (std::fabs(x) < 0x1p-32 || std::fabs(x) >= 0x1p31) continue;
        expectNearest(x);
    }
}

TEST(FpLong2Ratio, MatchesTheNearestBoundedFractionAtFloatHalves) {
    // Single-precision values halfway between two candidates, and the band near 2^30.
    const double values[] = {8388607.5,   4194303.75,     1073741823.0,   1073741760.0,
                             536870880.0, 0x1.fffffep-1,  0x1.000002p+0,  0x1.fffffep+22,
                             0x1p-24,     0x1.000002p-30, 0x1.fffffep-31, 1234567.875};
    for (double x : values) {
        expectNearest(x);
        expectNearest(-x);
    }
}

}  // namespace
