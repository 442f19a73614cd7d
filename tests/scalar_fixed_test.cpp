#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "K/scalar.h"
#include "scalar/bit_count.h"
#include "scalar/wrap.h"
#include "support.h"

namespace {

using ktest::HostTest;

constexpr int32_t kFail = INT32_MIN;

TEST(FixMul, Table) {
    const struct {
        int32_t a, b, product;
    } cases[] = {
        {0x00020000, 0x00018000, 0x00030000},    // 2.0 · 1.5, a has 17 trailing zeros
        {0x00018000, 0x00020000, 0x00030000},    // the zeros of both operands together
        {-0x00018000, 0x00018000, -0x00024000},  // -1.5 · 1.5 split 15 + 1
        {0x00010001, 0x00010001, 0x00010000},    // low 8 bits of each lost, not 0x00010002
        {-1, 0x00010000, -0x100},                // truncation toward minus infinity
        {0x01000000, 0x01000000, 0},             // wraps to 0 with the right sign: not caught
        {-0x00010000, 0x00010000, -0x00010000},
        {0x7FFFFFFF, 0x00020000, kFail},  // wrong sign after the wrap
        {-0x00010000, -0x00010000, 0x00010000},
        {0, -5, 0},
        {-5, 0, 0},
        {INT32_MIN, 0x00010000, INT32_MIN},  // -32768 · 1: the failure value is the answer
        {INT32_MIN, -0x00010000, kFail},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(K_FixMul(c.a, c.b), c.product) << std::hex << c.a << " * " << c.b;
    }
}

// Operands with enough trailing zeros multiply exactly: the result is the exact 16.16 product
// whenever that fits.
TEST(FixMul, ExactCasesAgreeWithWideArithmetic) {
    std::mt19937 rng(16);
    for (int n = 0; n < 100000; ++n) {
        const int za = static_cast<int>(rng() % 25), zb = static_cast<int>(rng() % 25);
        if (za <= 16 && za + zb <= 16) continue;
        const auto a = static_cast<int32_t>((rng() >> za) << za);
        const auto b = static_cast<int32_t>((rng() >> (zb + rng() % 8)) << zb);
        const int64_t exact = int64_t{a} * b / 65536;
        if (exact < INT32_MIN || exact > INT32_MAX) continue;
        ASSERT_EQ(K_FixMul(a, b), exact) << std::hex << a << " * " << b;
    }
}

// Reference: the multiply with the trailing zeros of both operands always counted and its three
// cases chosen by them, where the library takes its usual case by a test of the product's low
// bits instead; the two choose their cases independently and must give the same result.
int32_t fixMulByTrailingZeros(int32_t a, int32_t b) {
    const int ta = K::TrailingZerosByScan(static_cast<uint32_t>(a));
    const int tb = K::TrailingZerosByScan(static_cast<uint32_t>(b));
    int32_t p;
    if (ta + tb <= 16) {
        p = K::WrapMul(a >> 8, b >> 8);
    } else if (ta > 16) {
        p = K::WrapMul(a >> 16, b);
    } else {
        p = K::WrapMul(a >> ta, b >> (16 - ta));
    }
    const bool wrongSign = ((a ^ b ^ p) < 0) & (p != 0);
    return wrongSign ? kFail : p;
}

// A word with exactly `zeros` trailing zeros (0 for 32), random above them, either sign.
int32_t withTrailingZeros(uint64_t random, int zeros) {
    if (zeros >= 32) return 0;
    const uint32_t w = ((static_cast<uint32_t>(random) | 1u) << zeros);
    return static_cast<int32_t>((random >> 40) & 1 ? 0u - w : w);
}

// Operands of every trailing-zero count (so every case of the split, and the usual case's edge
// where the trailing zeros of the two add up to 16 or 17), magnitudes that overflow or not, and
// the edge words against each other.
TEST(FixMul, EqualsTheSplitByTrailingZerosOnEveryKindOfOperand) {
    std::vector<int32_t> edges = {
        0,           1,    -1,    INT32_MAX, INT32_MIN,  0x00010000,
        -0x00010000, 0xFF, 0x100, -0x100,    0x7FFFFF00, static_cast<int32_t>(0x80000100)};
    for (int k = 0; k < 31; ++k) {
        for (int32_t w : {1 << k, (1 << k) - 1, (1 << k) + 1}) {
            edges.push_back(w);
            edges.push_back(-w);
        }
    }
    for (int32_t a : edges) {
        for (int32_t b : edges)
            ASSERT_EQ(K_FixMul(a, b), fixMulByTrailingZeros(a, b)) << std::hex << a << " * " << b;
    }
    std::mt19937_64 rng(18);
    for (int n = 0; n < (1 << 22); ++n) {
        const uint64_t r = rng();
        const int32_t a = withTrailingZeros(r, static_cast<int>(r >> 58) % 33);
        const int32_t b = withTrailingZeros(rng(), static_cast<int>((r >> 52) & 63) % 33);
        ASSERT_EQ(K_FixMul(a, b), fixMulByTrailingZeros(a, b)) << std::hex << a << " * " << b;
    }
}

// 2^32 pairs drawn as above, plus 2^32 plain random pairs; a one-off run (about a minute):
// --gtest_also_run_disabled_tests.
TEST(FixMul, DISABLED_EqualsTheSplitByTrailingZerosOnEightBillionPairs) {
    uint64_t differences = 0, state = 19;
    auto next = [&state] {  // splitmix64
        uint64_t z = (state += 0x9E3779B97F4A7C15u);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
        return z ^ (z >> 31);
    };
    for (uint64_t n = 0; n < (uint64_t{1} << 32); ++n) {
        const uint64_t r = next(), s = next();
        const int32_t a = withTrailingZeros(r, static_cast<int>(r >> 58) % 33);
        const int32_t b = withTrailingZeros(s, static_cast<int>(s >> 58) % 33);
        differences += K_FixMul(a, b) != fixMulByTrailingZeros(a, b);
        const auto c = static_cast<int32_t>(r), d = static_cast<int32_t>(s);
        differences += K_FixMul(c, d) != fixMulByTrailingZeros(c, d);
    }
    EXPECT_EQ(differences, 0u);
}

TEST(FixDiv, Table) {
    const struct {
        int32_t a, b, quotient;
    } cases[] = {
        {0x00010000, 0x00020000, 0x00008000},
        {0x00030000, static_cast<int32_t>(0xFFFF0000), static_cast<int32_t>(0xFFFD0000)},
        {0x00010000, 0, kFail},
        {0, 0, kFail},
        {0x7FFF0000, 0x00008000, kFail},     // 65534.0: beyond the range
        {-0x00010000, 0x00030000, -0x5555},  // truncated toward zero
        {0x10000000, 1, kFail},              // the shortened divisor is 0
        {INT32_MIN, 0x00010000, INT32_MIN},  // -32768.0 exactly
        {INT32_MIN, INT32_MIN, 0x00010000},  // the divisor's magnitude 2^31 is used as such
        {0x00010000, INT32_MIN, -2},         // -2^-15
        {0x40000000, 0x00030001,
         0x15555555},  // the divisor's low bits dropped: exact is 0x15554E38
    };
    for (const auto& c : cases) {
        EXPECT_EQ(K_FixDiv(c.a, c.b), c.quotient) << std::hex << c.a << " / " << c.b;
    }
}

// A dividend below 1.0 in magnitude shifts up whole, so the quotient is the exact one,
// truncated toward zero.
TEST(FixDiv, SmallDividendsAgreeWithWideArithmetic) {
    std::mt19937 rng(17);
    for (int n = 0; n < 100000; ++n) {
        const auto a = static_cast<int32_t>(rng() % 0x1FFFF) - 0xFFFF;
        const auto b = static_cast<int32_t>(rng() >> (rng() % 32));
        if (b == 0) continue;
        const int64_t exact = int64_t{a} * 65536 / b;
        if (exact < INT32_MIN || exact > INT32_MAX) continue;
        ASSERT_EQ(K_FixDiv(a, b), exact) << std::hex << a << " / " << b;
    }
}

class Fix24 : public HostTest {};

TEST_F(Fix24, Products) {
    const struct {
        int32_t a, b, product;
    } cases[] = {
        {0x01000000, 0x01000000, 0x01000000},
        {0x01800000, static_cast<int32_t>(0xFF800000), static_cast<int32_t>(0xFF400000)},
        {1, 0x00800000, 1},  // 0.5 of a step rounds away from zero
        {-1, 0x00800000, -1},
        {1, 0x007FFFFF, 0},
        {0x7FFFFF00, 0x01000002, kFail},  // just under 128, rounds to 2^31: no report
        {static_cast<int32_t>(0x80000000), 0x01000000, kFail},  // -128.0 itself
    };
    for (const auto& c : cases) {
        EXPECT_EQ(K_Fix24Mul(c.a, c.b), c.product) << std::hex << c.a << " * " << c.b;
    }
    EXPECT_TRUE(WTest_Reports().empty());
}

TEST_F(Fix24, Quotients) {
    const struct {
        int32_t a, b, quotient;
    } cases[] = {
        {1, 3, 0x00555555}, {-1, 3, static_cast<int32_t>(0xFFAAAAAB)},
        {1, 2, 0x00800000}, {INT32_MIN, INT32_MIN, 0x01000000},
        {1, INT32_MIN, 0},  {INT32_MAX, 16777216, 0x7FFFFFFF},  // 127.99999994
        {-128, 1, kFail},  // -128.0 is the failure value itself
        {-257, 2, kFail},  // -128.5: below 32 bits, not reported
    };
    for (const auto& c : cases) {
        EXPECT_EQ(K_Fix24Ratio(c.a, c.b), c.quotient) << c.a << " / " << c.b;
    }
    EXPECT_TRUE(WTest_Reports().empty());
}

TEST_F(Fix24, FailuresAreReportedOnce) {
    const struct {
        int32_t (*op)(int32_t, int32_t);
        int32_t a, b;
        uint32_t reportNumber;
        const char* text;
    } cases[] = {
        {K_Fix24Mul, 0x08000000, 0x10000000, 0x110008, "overflow in fix24 multiply."},   // 128
        {K_Fix24Mul, -0x08100000, 0x10000000, 0x110008, "overflow in fix24 multiply."},  // -129
        {K_Fix24Mul, INT32_MIN, INT32_MIN, 0x110008, "overflow in fix24 multiply."},
        {K_Fix24Ratio, 5, 0, 0x110009, "divide by zero in fix24 divide."},
        {K_Fix24Ratio, 128, 1, 0x110009, "overflow in fix24 divide."},
        {K_Fix24Ratio, -129, 1, 0x110009, "overflow in fix24 divide."},
        {K_Fix24Ratio, INT32_MIN, -1, 0x110009, "overflow in fix24 divide."},
    };
    for (const auto& c : cases) {
        WTest_ClearReports();
        EXPECT_EQ(c.op(c.a, c.b), kFail) << c.text;
        const auto reports = WTest_Reports();
        ASSERT_EQ(reports.size(), 1u) << c.text;
        EXPECT_EQ(reports[0].reporter, WTest_Reporter::ReportError);
        EXPECT_EQ(reports[0].reportNumber, c.reportNumber);
        EXPECT_EQ(reports[0].level, 8);
        EXPECT_EQ(reports[0].text, c.text);
    }
}

}  // namespace
