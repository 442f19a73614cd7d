/*
 * Tests the K_Ratio routines of K/scalar.h against tables and against exact 128-bit
 * cross-products. The routines covered are sums, differences, products, quotients, reciprocals,
 * reduction, comparison, minimum and maximum, clipping to a range or a span, and conversion to a
 * new denominator. The four arithmetic routines take a status pointer that picks one of three
 * modes. A null pointer turns a failure into an error code plus one report in the WTest journal.
 * The shared K_RatioApproximateStatus() lets an overflow fall back to an approximation. A caller's
 * byte receives the outcome (1 failed, 2 approximated) without a report. Loops that expect reports
 * clear the journal before each case.
 */
#include <cstdint>
#include <random>
#include <string>

#include "K/scalar.h"
#include "support.h"

// Found by argument-dependent lookup, so beside K_Ratio in the global namespace.
bool operator==(const K_Ratio& a, const K_Ratio& b) {
    // Compares the terms, not the values: {2, 4} and {1, 2} differ, so every table fixes the exact
    // terms a routine must leave, reduced or not.
    return a.num == b.num && a.den == b.den;
}

std::ostream& operator<<(std::ostream& os, const K_Ratio& r) {
    return os << r.num << "/" << r.den;
}

namespace {

using ktest::HostTest;

// __extension__ stops GCC and Clang from warning about the nonstandard __int128 under pedantic
// flags. A 32-bit numerator times a 32-bit denominator stays below 2^63 in magnitude, so this type
// holds such products and their sums and differences.
__extension__ typedef __int128 Wide;

constexpr uint32_t kBig = 3000000000u;  // a denominator of 2^31 or more

// Gives -1, 0 or 1, so that an order from the library and an exact order compare however they were
// scaled.
int sign(Wide v) {
    return (v > 0) - (v < 0);
}

// a/b - c/d compared exactly.
int exactOrder(const K_Ratio& a, const K_Ratio& b) {
    // Denominators are unsigned and nonzero here, so the sign of a.num·b.den − b.num·a.den is the
    // sign of a − b. Each product is below 2^63 in magnitude and the difference below 2^64, so
    // nothing overflows.
    return sign(Wide{a.num} * b.den - Wide{b.num} * a.den);
}

// The one report expected in the journal.
void expectOneReport(uint32_t reportNumber, const std::string& text) {
    // Requires exactly one report, made through ReportError at level 8, with the given number and
    // text. A failed ASSERT_EQ returns from this helper only, and the calling test goes on.
    const auto reports = WTest_Reports();
    ASSERT_EQ(reports.size(), 1u) << text;
    EXPECT_EQ(reports[0].reporter, WTest_Reporter::ReportError);
    EXPECT_EQ(reports[0].reportNumber, reportNumber);
    EXPECT_EQ(reports[0].level, 8);
    EXPECT_EQ(reports[0].text, text);
}

using BinaryOp = int32_t (*)(const K_Ratio*, const K_Ratio*, K_Ratio*, unsigned char*);

class Ratio : public HostTest {};

// Sums are not reduced: 1/2 + 1/2 gives 2/2, and 3/4 + 3/4 gives 6/4. Unequal denominators meet at
// their least common multiple, so 1/4 + 1/6 gives 5/12, not 10/24. A zero numerator takes the
// other operand's terms as they are.
TEST_F(Ratio, ExactSumsAndDifferencesKeepTheirDenominators) {
    const struct {
        K_Ratio a, b, sum, difference;
    } cases[] = {
        {{1, 4}, {1, 6}, {5, 12}, {1, 12}},
        {{1, 2}, {1, 2}, {2, 2}, {0, 2}},
        {{3, 4}, {3, 4}, {6, 4}, {0, 4}},
        {{0, 5}, {2, 3}, {2, 3}, {-2, 3}},
        {{2, 3}, {0, 5}, {2, 3}, {2, 3}},
        {{-1, 3}, {1, 6}, {-1, 6}, {-3, 6}},
        {{INT32_MIN, 1}, {0, 7}, {INT32_MIN, 1}, {INT32_MIN, 1}},
        {{INT32_MAX - 1, kBig}, {1, kBig}, {INT32_MAX, kBig}, {INT32_MAX - 2, kBig}},
        {{1, 0xFFFFFFFFu}, {0, 1}, {1, 0xFFFFFFFFu}, {1, 0xFFFFFFFFu}},
    };
    for (const auto& c : cases) {
        // Presetting out to {9, 9} makes a routine that leaves out unwritten fail the check.
        K_Ratio out{9, 9};
        EXPECT_EQ(K_AddRatio(&c.a, &c.b, &out, nullptr), 0);
        EXPECT_EQ(out, c.sum) << c.a << " + " << c.b;
        EXPECT_EQ(K_SubRatio(&c.a, &c.b, &out, nullptr), 0);
        EXPECT_EQ(out, c.difference) << c.a << " - " << c.b;
    }
    EXPECT_TRUE(WTest_Reports().empty());
}

TEST_F(Ratio, OverflowFollowsTheStatusMode) {
    // Both in lowest terms with equal denominators: nothing cancels, the numerator overflows.
    const K_Ratio third{0x40000000, 3};
    const K_Ratio approximated{715827904, 1};  // 715827882.67 rounded to single precision
    // In byte mode, bit value 2 allows the approximation and the other bits are ignored: bytes 2
    // and 0xFF both end as 2 with 715827904/1. Bytes 0 and 1 end as 1 with 0/0. Every byte row
    // returns 0 and makes no report, while the null row returns K_ErrOverflow and reports.
    const struct {
        const char* mode;
        bool byteMode;
        unsigned char byteIn;
        int32_t code;
        K_Ratio out;
        unsigned char byteOut;
        bool reported;
    } cases[] = {
        {"null", false, 0, K_ErrOverflow, {0, 0}, 0, true},
        {"all ones", false, 0, 0, approximated, 0, false},
        {"byte, approximation allowed", true, 2, 0, approximated, 2, false},
        {"byte, other bits ignored", true, 0xFF, 0, approximated, 2, false},
        {"byte, no approximation", true, 0, 0, {0, 0}, 1, false},
        {"byte, bit value 1 only", true, 1, 0, {0, 0}, 1, false},
    };
    for (const auto& c : cases) {
        WTest_ClearReports();
        unsigned char byte = c.byteIn;
        unsigned char* status = c.byteMode         ? &byte
                                : c.mode[0] == 'n' ? nullptr
                                                   : K_RatioApproximateStatus();
        K_Ratio out{9, 9};
        EXPECT_EQ(K_AddRatio(&third, &third, &out, status), c.code) << c.mode;
        EXPECT_EQ(out, c.out) << c.mode;
        if (c.byteMode) {
            EXPECT_EQ(byte, c.byteOut) << c.mode;
        }
        if (c.reported) {
            expectOneReport(0x110010, "overflow in ratio addition.");
        } else {
            EXPECT_TRUE(WTest_Reports().empty()) << c.mode;
        }
    }
}

// INT32_MAX + INT32_MAX is 2^32 − 2, which has no 32-bit numerator even as an approximation over
// 1. The all-ones mode therefore fails and reports just as the null mode does.
TEST_F(Ratio, AllOnesReportsWhatItCannotApproximate) {
    const K_Ratio max{INT32_MAX, 1};
    K_Ratio out{9, 9};
    EXPECT_EQ(K_AddRatio(&max, &max, &out, K_RatioApproximateStatus()), K_ErrOverflow);
    EXPECT_EQ(out, (K_Ratio{0, 0}));
    expectOneReport(0x110010, "overflow in ratio addition.");

    // With a byte the same failure is the outcome 1 and no report.
    WTest_ClearReports();
    unsigned char byte = 2;
    EXPECT_EQ(K_AddRatio(&max, &max, &out, &byte), 0);
    EXPECT_EQ(byte, 1);
    EXPECT_EQ(out, (K_Ratio{0, 0}));
    EXPECT_TRUE(WTest_Reports().empty());
}

// Each op and each mode, with the zero denominator on either side, must return
// K_ErrZeroDenominator and clear out to 0/0. A byte is set to 0 (from 3), and one report is made
// even in byte mode, unlike an overflow. K_DivRatio reports with the multiply's number and text.
TEST_F(Ratio, ZeroDenominatorIsReportedInEveryMode) {
    const K_Ratio bad{1, 0}, good{2, 3};
    const struct {
        const char* name;
        BinaryOp op;
        uint32_t reportNumber;
        const char* text;
    } ops[] = {
        {"add", K_AddRatio, 0x110010, "zero denominator in ratio addition."},
        {"sub", K_SubRatio, 0x110010, "zero denominator in ratio subtraction."},
        {"mul", K_MulRatio, 0x110011, "zero denominator in ratio multiply."},
        {"div", K_DivRatio, 0x110011, "zero denominator in ratio multiply."},
    };
    for (const auto& op : ops) {
        for (int mode = 0; mode < 3; ++mode) {
            for (bool badFirst : {true, false}) {
                // The reciprocal of a divisor 1/0 is 0/1: only a bad dividend is seen.
                if (op.op == K_DivRatio && !badFirst) continue;
                WTest_ClearReports();
                unsigned char byte = 3;
                unsigned char* status = mode == 0   ? nullptr
                                        : mode == 1 ? K_RatioApproximateStatus()
                                                    : &byte;
                K_Ratio out{9, 9};
                const K_Ratio& a = badFirst ? bad : good;
                const K_Ratio& b = badFirst ? good : bad;
                EXPECT_EQ(op.op(&a, &b, &out, status), K_ErrZeroDenominator) << op.name;
                EXPECT_EQ(out, (K_Ratio{0, 0})) << op.name;
                if (mode == 2) {
                    EXPECT_EQ(byte, 0) << op.name;
                }
                expectOneReport(op.reportNumber, op.text);
            }
        }
    }
}

TEST_F(Ratio, SubtractingTheMostNegativeNumeratorIsAnOverflowNotAWrongSign) {
    // -(-2^31) has no 32-bit value; a wrapped negation would turn these sums negative.
    const K_Ratio minOne{INT32_MIN, 1}, zero{0, 1}, one{1, 1}, minThird{INT32_MIN, 3};
    K_Ratio out{9, 9};
    EXPECT_EQ(K_SubRatio(&zero, &minOne, &out, nullptr), K_ErrOverflow);
    EXPECT_EQ(out, (K_Ratio{0, 0}));
    expectOneReport(0x110010, "overflow in ratio subtraction.");

    // 2^31 is beyond the approximation too.
    WTest_ClearReports();
    EXPECT_EQ(K_SubRatio(&zero, &minOne, &out, K_RatioApproximateStatus()), K_ErrOverflow);
    expectOneReport(0x110010, "overflow in ratio subtraction.");

    // 1 + 715827882.67 can be approximated.
    WTest_ClearReports();
    unsigned char byte = 2;
    // 1 − (−2^31/3) is 715827883.67. Single precision holds only multiples of 64 at this size, so
    // the value becomes 715827904, and the byte stays 2.
    EXPECT_EQ(K_SubRatio(&one, &minThird, &out, &byte), 0);
    EXPECT_EQ(byte, 2);
    EXPECT_EQ(out, (K_Ratio{715827904, 1}));

    // Where a common divisor exists the retry makes it exact: -2^31/4 is -2^29/1.
    const K_Ratio minQuarter{INT32_MIN, 4};
    // A zero byte allows no approximation. The reduced result is exact, so the byte stays 0.
    byte = 0;
    EXPECT_EQ(K_SubRatio(&zero, &minQuarter, &out, &byte), 0);
    EXPECT_EQ(byte, 0);
    EXPECT_EQ(out, (K_Ratio{0x20000000, 1}));
    EXPECT_TRUE(WTest_Reports().empty());
}

// Each pair is run both ways round. The sign of order must match the exact cross-product order,
// and the minimum must not exceed the maximum, also where a numerator of −2^31 has no 32-bit
// negation.
TEST_F(Ratio, ComparisonsWithTheMostNegativeNumeratorKeepTheirSign) {
    const struct {
        K_Ratio a, b;
    } cases[] = {
        {{0, 1}, {INT32_MIN, 1}},         {{1, 1}, {INT32_MIN, 3}},
        {{-1, 1}, {INT32_MIN, 1}},        {{INT32_MIN, 1}, {INT32_MIN, 1}},
        {{INT32_MIN, 2}, {INT32_MIN, 1}}, {{INT32_MIN, kBig}, {INT32_MIN, 0xFFFFFFFFu}},
    };
    for (const auto& c : cases) {
        for (bool swapped : {false, true}) {
            const K_Ratio& a = swapped ? c.b : c.a;
            const K_Ratio& b = swapped ? c.a : c.b;
            int32_t order = 99;
            EXPECT_EQ(K_CompareRatio(&a, &b, &order), 0);
            EXPECT_EQ(sign(order), exactOrder(a, b)) << a << " vs " << b;
            K_Ratio low, high;
            EXPECT_EQ(K_MinRatio(&a, &b, &low), 0);
            EXPECT_EQ(K_MaxRatio(&a, &b, &high), 0);
            EXPECT_LE(exactOrder(low, high), 0) << a << " vs " << b;
        }
    }
    EXPECT_TRUE(WTest_Reports().empty());
}

// Products that fit are not reduced: 6/4 · 1/1 stays 6/4. Terms that share divisors are cancelled,
// so both 2^16/2^16 squared and 0x7FFFFFF1/3 · 3/0x7FFFFFF1 give 1/1.
TEST_F(Ratio, Products) {
    const struct {
        K_Ratio a, b, product;
    } cases[] = {
        {{2, 3}, {-5, 7}, {-10, 21}},
        {{0x10000, 0x10000}, {0x10000, 0x10000}, {1, 1}},  // each reduced to 1/1
        {{0x7FFFFFF1, 3}, {3, 0x7FFFFFF1}, {1, 1}},        // cancelled across
        {{6, 4}, {1, 1}, {6, 4}},                          // fits: not reduced
        {{-0x8000, 0x8000}, {0x8000, 0x8000}, {-1, 1}},    // the guard fires although it fits
    };
    for (const auto& c : cases) {
        K_Ratio out{9, 9};
        EXPECT_EQ(K_MulRatio(&c.a, &c.b, &out, nullptr), 0) << c.a << " * " << c.b;
        EXPECT_EQ(out, c.product) << c.a << " * " << c.b;
    }
    EXPECT_TRUE(WTest_Reports().empty());

    // 65536/3 · 65536/5 is 2^32/15. No numerator shares a divisor with a denominator, so the
    // numerator overflows, and with a null status the call fails with one report.
    const K_Ratio a{65536, 3}, b{65536, 5};
    K_Ratio out{9, 9};
    EXPECT_EQ(K_MulRatio(&a, &b, &out, nullptr), K_ErrOverflow);
    EXPECT_EQ(out, (K_Ratio{0, 0}));
    expectOneReport(0x110011, "overflow in ratio multiply.");
}

TEST_F(Ratio, Division) {
    const K_Ratio half{1, 2}, negThreeQuarters{-3, 4}, zero{0, 1};
    K_Ratio out{9, 9};
    // The divisor's reciprocal is −4/3, with the sign moved to the numerator; 1/2 · −4/3 gives
    // −4/6, not reduced.
    EXPECT_EQ(K_DivRatio(&half, &negThreeQuarters, &out, nullptr), 0);
    EXPECT_EQ(out, (K_Ratio{-4, 6}));
    // The reciprocal of 0/1 is 1/0, so the zero denominator reaches the multiply and is reported
    // as the multiply's.
    EXPECT_EQ(K_DivRatio(&half, &zero, &out, nullptr), K_ErrZeroDenominator);
    EXPECT_EQ(out, (K_Ratio{0, 0}));
    expectOneReport(0x110011, "zero denominator in ratio multiply.");

    // A divisor of 2^31 or more in the denominator: halved only where allowed. The byte's bits
    // are ORed in: a refused divisor keeps the caller's other bits, a halved one adds 2 to the
    // multiply's outcome, overflow included.
    const K_Ratio bigDivisor{-6, kBig};  // reciprocal -1500000000/3 once halved, then cancelled
    const K_Ratio tenth{1, 10};
    const K_Ratio fiveSevenths{5, 7};  // times -500000000/1: nothing cancels, it overflows
    // The reciprocal −3e9/6 has a numerator outside int32, so both terms are halved to
    // −1500000000/3, which cancels to −500000000/1. Times one tenth, that cancels to −50000000/1.
    // Bit value 1 of the byte allows the halving, and the all-ones status allows it too. When the
    // halving is refused, the byte gains bit value 1 and out is 0/0. When it is accepted, the byte
    // ends as 2 plus the product's own outcome: 2 if exact, 3 when 5/7 · −500000000 overflows.
    const struct {
        const char* mode;
        const K_Ratio& dividend;
        int kind;  // 0 null, 1 all ones, 2 byte
        unsigned char byteIn;
        int32_t code;
        K_Ratio out;
        unsigned char byteOut;
        bool reported;
    } cases[] = {
        {"null", tenth, 0, 0, K_ErrOverflow, {0, 0}, 0, true},
        {"byte without bit value 1", tenth, 2, 0, 0, {0, 0}, 1, false},
        {"byte 0x02 refused", tenth, 2, 0x02, 0, {0, 0}, 0x03, false},
        {"byte 0xFC refused", tenth, 2, 0xFC, 0, {0, 0}, 0xFD, false},
        {"byte with bit value 1", tenth, 2, 1, 0, {-50000000, 1}, 2, false},
        {"byte 0xFF halved", tenth, 2, 0xFF, 0, {-50000000, 1}, 2, false},
        {"halved, then the product overflows", fiveSevenths, 2, 1, 0, {0, 0}, 3, false},
        {"all ones", tenth, 1, 0, 0, {-50000000, 1}, 0, false},
    };
    for (const auto& c : cases) {
        WTest_ClearReports();
        unsigned char byte = c.byteIn;
        unsigned char* status = c.kind == 0   ? nullptr
                                : c.kind == 1 ? K_RatioApproximateStatus()
                                              : &byte;
        out = {9, 9};
        EXPECT_EQ(K_DivRatio(&c.dividend, &bigDivisor, &out, status), c.code) << c.mode;
        EXPECT_EQ(out, c.out) << c.mode;
        if (c.kind == 2) {
            EXPECT_EQ(byte, c.byteOut) << c.mode;
        }
        if (c.reported) {
            expectOneReport(0x110011, "overflow in ratio divide.");
        } else {
            EXPECT_TRUE(WTest_Reports().empty()) << c.mode;
        }
    }
}

// exact is 1 only when no term was halved. A denominator of 2^31 or more has no positive int32
// value, so both terms are halved: −7/3e9 becomes −1500000000/3, and 1/0xFFFFFFFF becomes
// 0x7FFFFFFF/0. The exception is when reducing first brings it down, as 2/2^31 becomes 1/2^30. A
// zero numerator yields a zero denominator without an error.
TEST_F(Ratio, ReciprocalAndReduction) {
    const struct {
        K_Ratio a, reciprocal;
        unsigned char exact;
    } reciprocals[] = {
        {{-2, 3}, {-3, 2}, 1},
        {{1, 0xFFFFFFFFu}, {0x7FFFFFFF, 0}, 0},  // halved: 1 >> 1 is 0
        {{2, 0x80000000u}, {0x40000000, 1}, 1},  // reduced first
        {{-7, kBig}, {-1500000000, 3}, 0},       // nothing cancels: both terms halved
        {{0, 5}, {5, 0}, 1},
        {{INT32_MIN, 1}, {-1, 0x80000000u}, 1},
        {{INT32_MIN, 0x80000000u}, {-0x40000000, 0x40000000}, 0},  // divisor 2^31 is left alone
    };
    for (const auto& c : reciprocals) {
        K_Ratio out{9, 9};
        unsigned char exact = 9;
        EXPECT_EQ(K_RecipRatio(&c.a, &out, &exact), 0);
        EXPECT_EQ(out, c.reciprocal) << c.a;
        EXPECT_EQ(exact, c.exact) << c.a;
        // Run again with the input as its own output and no exact flag; the result must have the
        // same terms.
        K_Ratio aliased = c.a;
        EXPECT_EQ(K_RecipRatio(&aliased, &aliased, nullptr), 0);
        EXPECT_EQ(aliased, c.reciprocal) << c.a;
    }

    // changed is 1 only when the terms differ afterwards. 0/5 becomes 0/1, a zero denominator is
    // left as it is, and a common divisor of 2^31 is not applied to INT32_MIN/2^31.
    const struct {
        K_Ratio a, reduced;
        unsigned char changed;
    } reductions[] = {
        {{6, 4}, {3, 2}, 1},
        {{-12, 18}, {-2, 3}, 1},
        {{3, 2}, {3, 2}, 0},
        {{0, 5}, {0, 1}, 1},
        {{5, 0}, {5, 0}, 0},
        {{INT32_MIN, 0x80000000u}, {INT32_MIN, 0x80000000u}, 0},
        {{INT32_MIN, 6}, {-0x40000000, 3}, 1},
        {{0, kBig}, {0, kBig}, 0},  // the divisor 3e9 has no signed 32-bit value
    };
    for (const auto& c : reductions) {
        K_Ratio out{9, 9};
        unsigned char changed = 9;
        EXPECT_EQ(K_ReduceRatio(&c.a, &out, &changed), 0);
        EXPECT_EQ(out, c.reduced) << c.a;
        EXPECT_EQ(changed, c.changed) << c.a;
    }
    EXPECT_TRUE(WTest_Reports().empty());
}

TEST_F(Ratio, Comparison) {
    const struct {
        K_Ratio a, b;
        int order;
    } cases[] = {
        {{1, 3}, {2, 6}, 0},
        {{INT32_MAX, 1}, {-INT32_MAX, 1}, 1},  // overflows, decided by the cross-products
        {{1, 0xFFFFFFFFu}, {1, 0xFFFFFFFEu}, -1},
        // Cross-products 87 apart near 2^62: doubles would call them equal.
        {{1671864585, 2391642831u}, {2084657428, 2982153003u}, 1},
        {{-1, 2}, {-1, 3}, -1},
    };
    // Only the sign of order is checked. Each row is also run through exactOrder, so an error in
    // the table itself shows up too.
    for (const auto& c : cases) {
        int32_t order = 99;
        EXPECT_EQ(K_CompareRatio(&c.a, &c.b, &order), 0);
        EXPECT_EQ(sign(order), c.order) << c.a << " vs " << c.b;
        EXPECT_EQ(exactOrder(c.a, c.b), c.order) << "the table itself";
    }

    // Equal values: the minimum and the maximum both keep a.
    const K_Ratio half{1, 2}, twoQuarters{2, 4};
    K_Ratio out;
    K_MinRatio(&half, &twoQuarters, &out);
    EXPECT_EQ(out, half);
    K_MaxRatio(&half, &twoQuarters, &out);
    EXPECT_EQ(out, half);
    EXPECT_TRUE(WTest_Reports().empty());

    // A zero denominator sets order to 0 and reports once. K_MinRatio and K_MaxRatio return the
    // same code and clear out to 0/0.
    const K_Ratio bad{1, 0};
    int32_t order = 99;
    EXPECT_EQ(K_CompareRatio(&half, &bad, &order), K_ErrZeroDenominator);
    EXPECT_EQ(order, 0);
    expectOneReport(0x110010, "zero denominator comparing ratios.");
    for (auto op : {K_MinRatio, K_MaxRatio}) {
        out = {9, 9};
        EXPECT_EQ(op(&bad, &half, &out), K_ErrZeroDenominator);
        EXPECT_EQ(out, (K_Ratio{0, 0}));
    }
}

// A value equal to a bound becomes that bound's own terms, so 6/8 becomes 3/4. A value inside the
// range keeps its terms, so 2/4 stays 2/4. Each call here has out aliasing x.
TEST_F(Ratio, ClipRatio) {
    const K_Ratio lo{1, 4}, hi{3, 4};
    const struct {
        K_Ratio x, clipped;
    } cases[] = {
        {{0, 1}, {1, 4}}, {{1, 4}, {1, 4}},         {{2, 4}, {2, 4}},
        {{3, 4}, {3, 4}}, {{6, 8}, {3, 4}},  // equal to hi: hi itself
        {{7, 1}, {3, 4}}, {{INT32_MIN, 1}, {1, 4}},
    };
    for (const auto& c : cases) {
        K_Ratio out = c.x;  // aliased with x
        EXPECT_EQ(K_ClipRatio(&out, &lo, &hi, &out), 0);
        EXPECT_EQ(out, c.clipped) << c.x;
    }
    EXPECT_TRUE(WTest_Reports().empty());
}

TEST_F(Ratio, ClipRatioWithAnInvertedRangeMakesTheLegacyReport) {
    // lo lies above hi, so the range itself is refused before any comparison, and out keeps its
    // preset.
    const K_Ratio x{1, 3}, lo{3, 4}, hi{1, 2};
    K_Ratio out{9, 9};
    WTest_SetVexoResult(-17);  // the reporter's result is passed on unchanged
    EXPECT_EQ(K_ClipRatio(&x, &lo, &hi, &out), -17);
    EXPECT_EQ(out, (K_Ratio{9, 9}));
    const auto reports = WTest_Reports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].reporter, WTest_Reporter::ReportVexoErrString);
    EXPECT_EQ(reports[0].reportNumber, 0x110018u);
    EXPECT_EQ(reports[0].level, 8);
    EXPECT_EQ(reports[0].legacyCode, 3);
    EXPECT_TRUE(reports[0].hasText);
    EXPECT_EQ(reports[0].text, "invalid rational range");
}

TEST_F(Ratio, ClipRatioErrors) {
    const K_Ratio bad{1, 0}, lo{1, 4}, hi{3, 4};
    K_Ratio out{9, 9};
    // A bad bound: out untouched.
    EXPECT_EQ(K_ClipRatio(&lo, &bad, &hi, &out), K_ErrZeroDenominator);
    EXPECT_EQ(out, (K_Ratio{9, 9}));
    expectOneReport(0x110010, "zero denominator comparing ratios.");
    // A bad value: out cleared.
    WTest_ClearReports();
    EXPECT_EQ(K_ClipRatio(&bad, &lo, &hi, &out), K_ErrZeroDenominator);
    EXPECT_EQ(out, (K_Ratio{0, 0}));
    expectOneReport(0x110010, "zero denominator comparing ratios.");
}

// The span is given by a start and a length, here [1, 2]. 5/4 lies inside and is unchanged even
// with out aliasing x. Values outside take the bound, so 1/2 becomes 1/1 and 3/1 becomes 2/1; 4/2
// also becomes 2/1, the end's own terms.
TEST_F(Ratio, ClipToSpans) {
    const K_Ratio one{1, 1};
    K_Ratio x{5, 4};
    EXPECT_EQ(K_ClipRatioToSpan(&x, &one, &one, &x), 0);  // aliased
    EXPECT_EQ(x, (K_Ratio{5, 4}));
    const struct {
        K_Ratio x, clipped;
    } cases[] = {{{1, 2}, {1, 1}}, {{1, 1}, {1, 1}}, {{3, 1}, {2, 1}}, {{4, 2}, {2, 1}}};
    for (const auto& c : cases) {
        K_Ratio out{9, 9};
        EXPECT_EQ(K_ClipRatioToSpan(&c.x, &one, &one, &out), 0);
        EXPECT_EQ(out, c.clipped) << c.x;
    }

    // The first span, [1, 2], clips the second. [0, 10] gives start 1 and length 1. [0, 3/2] ends
    // inside, so its length is 3/2 − 1 = 1/2, with the subtraction's denominator. [5, 6] lies
    // beyond, so the start stays at 5 and the length is 0/1.
    const struct {
        K_Ratio spanStart, spanLength, outStart, outLength;
    } spans[] = {
        {{0, 1}, {10, 1}, {1, 1}, {1, 1}},
        {{0, 1}, {3, 2}, {1, 1}, {1, 2}},  // the arithmetic's denominators, not reduced
        {{3, 2}, {10, 1}, {3, 2}, {1, 2}},
        {{5, 1}, {1, 1}, {5, 1}, {0, 1}},  // no overlap: an empty span at the clipped start
    };
    for (const auto& c : spans) {
        K_Ratio start{9, 9}, length{9, 9};
        EXPECT_EQ(K_ClipSpanToSpan(&one, &one, &c.spanStart, &c.spanLength, &start, &length), 0);
        EXPECT_EQ(start, c.outStart) << c.spanStart << " " << c.spanLength;
        EXPECT_EQ(length, c.outLength) << c.spanStart << " " << c.spanLength;
    }
    EXPECT_TRUE(WTest_Reports().empty());

    // The end of the span overflows: reported "in ratio span", both outputs cleared.
    const K_Ratio max{INT32_MAX, 1}, spanStart{0, 1};
    K_Ratio start{9, 9}, length{9, 9};
    EXPECT_EQ(K_ClipRatioToSpan(&max, &one, &max, &start), K_ErrOverflow);
    EXPECT_EQ(start, (K_Ratio{0, 0}));
    expectOneReport(0x110010, "overflow in ratio span.");

    WTest_ClearReports();
    length = {9, 9};
    EXPECT_EQ(K_ClipSpanToSpan(&max, &max, &spanStart, &max, &start, &length), K_ErrOverflow);
    EXPECT_EQ(start, (K_Ratio{0, 0}));
    EXPECT_EQ(length, (K_Ratio{0, 0}));
    expectOneReport(0x110010, "overflow in ratio addition.");
}

// The new numerator is a·newDen/den, rounded to nearest with halves toward plus infinity. 1/3 in
// tenths is 3.33, giving 3; −1/4 in halves is −0.5, giving 0. exact is 1 only when nothing was
// lost. K_ShortConvRatio, given the terms separately, must produce the same numerator.
TEST_F(Ratio, ConvertDenominators) {
    const struct {
        K_Ratio a;
        uint32_t newDen;
        K_Ratio out;
        unsigned char exact;
    } cases[] = {
        {{1, 3}, 10, {3, 10}, 0},
        {{2, 4}, 2, {1, 2}, 1},
        {{-1, 3}, 10, {-3, 10}, 0},
        {{-1, 4}, 2, {0, 2}, 0},  // -0.5 rounds toward +infinity
        {{5, 7}, 7, {5, 7}, 1},
        {{INT32_MIN, 2}, 1, {-0x40000000, 1}, 1},
        // Doubles would see 405 as no difference between the cross-products near 2^61.
        {{669493265, 3008884855u}, 4193386688u, {933051373, 4193386688u}, 0},
    };
    for (const auto& c : cases) {
        K_Ratio out{9, 9};
        unsigned char exact = 9, overflow = 9;
        EXPECT_EQ(K_ConvRatio(&c.a, c.newDen, &out, &exact, &overflow), 0);
        EXPECT_EQ(out, c.out) << c.a << " to " << c.newDen;
        EXPECT_EQ(exact, c.exact) << c.a << " to " << c.newDen;
        EXPECT_EQ(overflow, 0);
        int32_t num = 9;
        EXPECT_EQ(K_ShortConvRatio(c.a.num, c.a.den, c.newDen, &num, nullptr), 0);
        EXPECT_EQ(num, c.out.num);
    }
    EXPECT_TRUE(WTest_Reports().empty());
}

// With an overflow flag, an overflow is returned as data: out 0/0, flag 1, exact 0, return 0 and
// no report. Without flags, the same overflow returns K_ErrOverflow with one report. A zero old or
// new denominator is an error with a report in every row here, and a given flag is set to 0.
TEST_F(Ratio, ConvertDenominatorsFailures) {
    const K_Ratio large{INT32_MAX, 1}, bad{1, 0}, third{1, 3};
    K_Ratio out{9, 9};
    unsigned char exact = 9, overflow = 9;
    EXPECT_EQ(K_ConvRatio(&large, 2, &out, &exact, &overflow), 0);
    EXPECT_EQ(out, (K_Ratio{0, 0}));
    EXPECT_EQ(overflow, 1);
    EXPECT_EQ(exact, 0);
    EXPECT_TRUE(WTest_Reports().empty());

    EXPECT_EQ(K_ConvRatio(&large, 2, &out, nullptr, nullptr), K_ErrOverflow);
    expectOneReport(0x110012, "overflow converting ratio denominators.");

    WTest_ClearReports();
    out = {9, 9};
    overflow = 9;
    EXPECT_EQ(K_ConvRatio(&bad, 2, &out, nullptr, &overflow), K_ErrZeroDenominator);
    EXPECT_EQ(out, (K_Ratio{0, 0}));
    EXPECT_EQ(overflow, 0);
    expectOneReport(0x110012, "zero denominator converting ratio denominators.");

    WTest_ClearReports();
    EXPECT_EQ(K_ConvRatio(&third, 0, &out, nullptr, nullptr), K_ErrZeroDenominator);
    expectOneReport(0x110012, "zero denominator converting ratio denominators.");

    WTest_ClearReports();
    int32_t num = 9;
    overflow = 9;
    EXPECT_EQ(K_ShortConvRatio(INT32_MAX, 1, 2, &num, &overflow), 0);
    EXPECT_EQ(num, 0);
    EXPECT_EQ(overflow, 1);
    EXPECT_TRUE(WTest_Reports().empty());
    // INT32_MIN·2 overflows as well. Without a flag, the short form reports under its own number,
    // 0x110013.
    EXPECT_EQ(K_ShortConvRatio(INT32_MIN, 1, 2, &num, nullptr), K_ErrOverflow);
    expectOneReport(0x110013, "overflow converting ratio denominators.");
    WTest_ClearReports();
    num = 9;
    EXPECT_EQ(K_ShortConvRatio(5, 0, 2, &num, &overflow), K_ErrZeroDenominator);
    EXPECT_EQ(num, 0);
    EXPECT_EQ(overflow, 0);
    expectOneReport(0x110013, "zero denominator converting ratio denominators.");
}

// Each op first writes into a separate result, then runs with out aliasing a, then with out
// aliasing b. b still holds p[1] in the last run because the run before wrote only a, so both
// aliased results must equal the separate one.
TEST_F(Ratio, OutputMayBeEitherInput) {
    const BinaryOp ops[] = {K_AddRatio, K_SubRatio, K_MulRatio, K_DivRatio};
    const K_Ratio pairs[][2] = {
        {{1, 4}, {1, 6}},
        {{0x40000000, 3}, {0x40000000, 3}},  // approximated: the double uses the inputs as passed
        {{-7, 9}, {INT32_MIN, 1}},
        {{65536, 3}, {65536, 5}},
    };
    for (const auto op : ops) {
        for (const auto& p : pairs) {
            K_Ratio expected;
            op(&p[0], &p[1], &expected, K_RatioApproximateStatus());
            K_Ratio a = p[0], b = p[1];
            op(&a, &b, &a, K_RatioApproximateStatus());
            EXPECT_EQ(a, expected) << p[0] << ", " << p[1];
            a = p[0];
            op(&a, &b, &b, K_RatioApproximateStatus());
            EXPECT_EQ(b, expected) << p[0] << ", " << p[1];
        }
    }
    for (auto op : {K_MinRatio, K_MaxRatio}) {
        K_Ratio a{1, 3}, b{1, 2}, expected;
        op(&a, &b, &expected);
        op(&a, &b, &b);
        EXPECT_EQ(b, expected);
    }
}

// Random operands of every size, denominators up to 2^32 - 1 included: every exact outcome
// must be the exact value, every overflow must leave 0/0, and comparisons must agree with
// 128-bit cross-products.
TEST_F(Ratio, ExactResultsAgreeWithWideArithmetic) {
    std::mt19937_64 rng(31337);
    // Numerators of 0 to 32 bits of either sign, odd denominators of 1 to 32 bits, half of them
    // multiplied by 6 (wrapping) so that common divisors occur.
    auto operand = [&rng] {
        const int numBits = static_cast<int>(rng() % 33), denBits = static_cast<int>(rng() % 32);
        const uint64_t bits = rng();
        int32_t num =
            static_cast<int32_t>(static_cast<uint32_t>(bits & ((uint64_t{1} << numBits) - 1)));
        // At 32 bits the mask keeps the whole word, which already has either sign. Negation is
        // used only for smaller sizes, where the value is below 2^31 and negating it cannot
        // overflow.
        if (numBits < 32 && (bits >> 40) % 2 != 0) num = -num;
        const uint32_t den = (static_cast<uint32_t>(rng()) >> denBits) | 1u;
        return K_Ratio{num, (rng() % 2) ? den : den * 6};
    };
    int exact = 0;
    for (int n = 0; n < 200000; ++n) {
        const K_Ratio a = operand(), b = operand();
        if (a.den == 0 || b.den == 0) continue;
        const struct {
            BinaryOp op;
            Wide num, den;
        } results[] = {
            {K_AddRatio, Wide{a.num} * b.den + Wide{b.num} * a.den, Wide{a.den} * b.den},
            {K_SubRatio, Wide{a.num} * b.den - Wide{b.num} * a.den, Wide{a.den} * b.den},
            {K_MulRatio, Wide{a.num} * b.num, Wide{a.den} * b.den},
        };
        for (const auto& r : results) {
            // A zero byte allows no approximation, so each result is either exact (byte 0) or a
            // failure (byte 1, out 0/0). An exact out matches the 128-bit result when
            // out.num·r.den equals r.num·out.den, whatever reduction the routine applied. Both
            // sides stay below 2^97 in magnitude.
            unsigned char byte = 0;
            K_Ratio out{9, 9};
            ASSERT_EQ(r.op(&a, &b, &out, &byte), 0);
            if (byte == 0) {
                ++exact;
                ASSERT_NE(out.den, 0u);
                ASSERT_EQ(Wide{out.num} * r.den, r.num * out.den) << a << " op " << b;
            } else {
                ASSERT_EQ(byte, 1);
                ASSERT_EQ(out, (K_Ratio{0, 0}));
            }
        }
        int32_t order = 0;
        ASSERT_EQ(K_CompareRatio(&a, &b, &order), 0);
        ASSERT_EQ(sign(order), exactOrder(a, b)) << a << " vs " << b;
    }
    // exact counts the exact results among the up to 600,000 produced, three per pair.
    EXPECT_GT(exact, 100000) << "the operands must mostly fit, or the check says little";
    EXPECT_TRUE(WTest_Reports().empty());
}

}  // namespace
