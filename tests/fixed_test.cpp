#include <cstdint>
#include <random>
#include <string>

#include "K/scalar.h"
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
