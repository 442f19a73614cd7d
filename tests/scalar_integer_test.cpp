/*
 * Checks the integer helpers of K/scalar.h against tables, 64-bit arithmetic and std::countl_zero
 * and std::countr_zero. The helpers covered are the add and multiply overflow pre-tests, the
 * top-two-bits test, bit counts, rounding to powers of two, rounding of doubles to 32 and 64 bits,
 * rounding to a multiple, GCD and LCM, and fmod. Two further tests compare the K namespace's
 * bit-scan counts with its table-based counts, on chosen words, on random words and, in a disabled
 * test, on every word.
 */
#include <bit>
#include <cmath>
#include <limits>
#include <random>

#include "K/scalar.h"
#include "scalar/bit_count.h"
#include "scalar/wrap.h"
#include "support.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// The add answer is checked in both orders because a sum's overflow does not depend on order. The
// multiply answers follow the leading zeros of the magnitudes, not the true product. In every true
// row those zeros add up to 32 or fewer: 0x8000·0x8000 has 16 + 16 = 32, so it is flagged although
// 2^30 fits. In every false row they add up to 33 or more: 0xFFFF·0x7FFF has 16 + 17.
TEST(IntegerHelpers, OverflowPreTests) {
    const struct {
        int32_t a, b;
        bool add, mul;
    } cases[] = {
        {0x7FFFFFFF, 1, true, true},  // 1 + 31 leading zeros: conservative
        {-1, 0x7FFFFFFF, false, true},
        {INT32_MIN, -1, true, true},
        {INT32_MIN, 0, false, true},  // 0 has 32 leading zeros, |-2^31| none: 32 in all
        {0x8000, 0x8000, false, true},
        {0xFFFF, 0x7FFF, false, false},
        {-0x8000, 0x8000, false, true},
        {0, 0, false, false},
        {-0x40000000, -0x40000000, false, true},
        {-0x40000000, -0x40000001, true, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(K_AddWouldOverflow(c.a, c.b), c.add) << c.a << " + " << c.b;
        EXPECT_EQ(K_AddWouldOverflow(c.b, c.a), c.add) << c.b << " + " << c.a;
        EXPECT_EQ(K_MulWouldOverflow(c.a, c.b), c.mul) << c.a << " * " << c.b;
    }
    // The unsigned pre-test works the same way with 31 as the limit. 0x10000·0x8000 is 2^31, which
    // fits, yet its 15 + 16 = 31 leading zeros flag it; 0xFFFF·0xFFFF (16 + 16) passes, and so
    // does a zero factor.
    EXPECT_TRUE(K_UMulWouldOverflow(0x10000, 0x8000));
    EXPECT_FALSE(K_UMulWouldOverflow(0xFFFF, 0xFFFF));
    EXPECT_FALSE(K_UMulWouldOverflow(0, 0xFFFFFFFF));
}

TEST(IntegerHelpers, AddPreTestAgreesWithWideArithmetic) {
    std::mt19937 rng(1);
    for (int n = 0; n < 100000; ++n) {
        // Shifting b right by n % 32 spreads its size from a full word down to 0 or 1, so sums
        // near both limits and far from them are drawn. The 64-bit sum is the exact reference.
        const auto a = static_cast<int32_t>(rng()), b = static_cast<int32_t>(rng() >> (n % 32));
        const int64_t sum = int64_t{a} + b;
        EXPECT_EQ(K_AddWouldOverflow(a, b), sum > INT32_MAX || sum < INT32_MIN) << a << " " << b;
    }
}

// True when bit 31 equals bit 30, that is for values from -2^30 to 2^30 - 1: 0x40000000 (bits 01)
// and INT32_MIN (bits 10) fail, while 0xC0000000 (bits 11) passes.
TEST(IntegerHelpers, TopTwoBits) {
    EXPECT_TRUE(K_IsTopTwoBitsSame(0));
    EXPECT_TRUE(K_IsTopTwoBitsSame(-1));
    EXPECT_TRUE(K_IsTopTwoBitsSame(0x3FFFFFFF));
    EXPECT_FALSE(K_IsTopTwoBitsSame(0x40000000));
    EXPECT_FALSE(K_IsTopTwoBitsSame(INT32_MIN));
    EXPECT_TRUE(K_IsTopTwoBitsSame(static_cast<int32_t>(0xC0000000u)));
}

TEST(IntegerHelpers, BitCountsMatchTheStandardOnEveryBitPosition) {
    std::mt19937 rng(2);
    for (int bit = 0; bit < 32; ++bit) {
        for (int n = 0; n < 64; ++n) {
            // The highest set bit at `bit`, anything below; and the lowest at `bit`, anything
            // above.
            const uint32_t high = (uint32_t{1} << bit) | (rng() & ((uint32_t{1} << bit) - 1));
            const uint32_t low = (uint32_t{1} << bit) | (bit == 31 ? 0 : rng() << (bit + 1));
            EXPECT_EQ(K_LeadingZeros(high), std::countl_zero(high));
            EXPECT_EQ(K_TrailingZeros(low), std::countr_zero(low));
        }
    }
    EXPECT_EQ(K_LeadingZeros(0), 32);
    EXPECT_EQ(K_TrailingZeros(0), 32);
    // K_BitsUsed gives the position of the highest set bit plus one for positive words; zero and
    // every negative row give 0.
    EXPECT_EQ(K_BitsUsed(1), 1);
    EXPECT_EQ(K_BitsUsed(0x7FFFFFFF), 31);
    EXPECT_EQ(K_BitsUsed(0), 0);
    EXPECT_EQ(K_BitsUsed(-5), 0);
    EXPECT_EQ(K_BitsUsed(INT32_MIN), 0);
}

// The 16.16 multiply and divide count bits with the bit-scan instructions; the exported counts
// use the nibble tables. Both must give the same bits.
// The multiply scans the word itself for the trailing zeros of its magnitude.
::testing::AssertionResult ScanAgreesWithTables(uint32_t x) {
    // Negation leaves the lowest set bit in place, so a word and its magnitude have the same
    // trailing-zero count. INT32_MIN, whose magnitude is 2^31, gives 31 either way, and 0 gives
    // 32.
    if (K::LeadingZerosByScan(x) != K::LeadingZeros(x) ||
        K::TrailingZerosByScan(x) != K::TrailingZeros(x) ||
        K::TrailingZerosByScan(x) != K::TrailingZeros(K::Magnitude(static_cast<int32_t>(x)))) {
        return ::testing::AssertionFailure() << "word 0x" << std::hex << x;
    }
    return ::testing::AssertionSuccess();
}

TEST(IntegerHelpers, BitScanCountsAgreeWithTheNibbleTables) {
    EXPECT_TRUE(ScanAgreesWithTables(0));
    EXPECT_TRUE(ScanAgreesWithTables(0xFFFFFFFFu));
    for (int bit = 0; bit < 32; ++bit) {
        EXPECT_TRUE(ScanAgreesWithTables(uint32_t{1} << bit));
        EXPECT_TRUE(ScanAgreesWithTables(~(uint32_t{1} << bit)));
    }
    // Random words with a random number of top and bottom bits cleared, so that every count
    // from 0 to 32 is drawn often.
    std::mt19937 rng(17);
    for (int n = 0; n < (1 << 22); ++n) {
        const uint32_t w = rng(), top = rng() % 32, bottom = rng() % 32;
        // Clears the top `top` bits, then the bottom `bottom` bits. For example, top 4 and bottom
        // 8 leave at least 4 leading and 8 trailing zeros. Both counts stay under 32, so every
        // shift is defined.
        const uint32_t x = (w << top >> top) >> bottom << bottom;
        ASSERT_TRUE(ScanAgreesWithTables(x));
    }
}

// All 2^32 words; a one-off run (about a minute): --gtest_also_run_disabled_tests.
TEST(IntegerHelpers, DISABLED_BitScanCountsAgreeWithTheNibbleTablesOnEveryWord) {
    uint64_t differences = 0;
    uint32_t x = 0;
    // The do-while tests 0 first and stops when ++x wraps back to 0, so each of the 2^32 words is
    // visited once. Mismatches are counted, so the whole sweep ends in one expectation.
    do {
        differences += K::LeadingZerosByScan(x) != K::LeadingZeros(x);
        differences += K::TrailingZerosByScan(x) != K::TrailingZeros(x);
        differences +=
            K::TrailingZerosByScan(x) != K::TrailingZeros(K::Magnitude(static_cast<int32_t>(x)));
    } while (++x != 0);
    EXPECT_EQ(differences, 0u);
}

// Words above 2^31 round up to 0, because no 32-bit power of two lies above them; rounding them
// down still gives 2^31. Zero maps to 0 both ways.
TEST(IntegerHelpers, PowersOfTwo) {
    const struct {
        uint32_t x, down, up;
    } cases[] = {
        {0, 0, 0},
        {1, 1, 1},
        {5, 4, 8},
        {8, 8, 8},
        {0x80000000u, 0x80000000u, 0x80000000u},
        {0x80000001u, 0x80000000u, 0},
        {0xFFFFFFFFu, 0x80000000u, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(K_RoundDownToPowerOf2(c.x), c.down) << c.x;
        EXPECT_EQ(K_RoundUpToPowerOf2(c.x), c.up) << c.x;
    }
}

// Halves round toward plus infinity: 2.5 gives 3, and -2.5 gives -2. Out of range and for NaN,
// K_RoundDouble gives INT32_MIN on both sides. K_RoundDoubleSafe saturates to INT32_MAX above and
// to INT32_MIN below and for NaN. K_RoundDouble64 gives INT64_MIN for infinities, NaN, ±2^63 and
// beyond.
TEST(IntegerHelpers, RoundDouble) {
    const struct {
        double x;
        int32_t rounded, safe;
        int64_t rounded64;
    } cases[] = {
        {2.5, 3, 3, 3},
        {-2.5, -2, -2, -2},
        {-2.7, -3, -3, -3},
        {-0.5, 0, 0, 0},
        {-0.0, 0, 0, 0},
        // Within one step of a half: decided on the exact fraction, not on a rounded x ± 0.5.
        {0.49999999999999994, 0, 0, 0},
        {-0.49999999999999994, 0, 0, 0},
        {-0.50000000000000011, -1, -1, -1},
        {4503599627370497.0, INT32_MIN, INT32_MAX, 4503599627370497},  // 2^52 + 1 stays odd
        {-1.5, -1, -1, -1},
        {2147483647.4, 2147483647, 2147483647, 2147483647},
        {2147483647.5, INT32_MIN, INT32_MAX, 2147483648},
        {-2147483648.5, INT32_MIN, INT32_MIN, -2147483648},
        {-2147483648.6, INT32_MIN, INT32_MIN, -2147483649},
        {3e9, INT32_MIN, INT32_MAX, 3000000000},
        {-3e9, INT32_MIN, INT32_MIN, -3000000000},
        {1e300, INT32_MIN, INT32_MAX, INT64_MIN},
        {-1e300, INT32_MIN, INT32_MIN, INT64_MIN},
        {kInf, INT32_MIN, INT32_MAX, INT64_MIN},
        {-kInf, INT32_MIN, INT32_MIN, INT64_MIN},
        {kNaN, INT32_MIN, INT32_MIN, INT64_MIN},
        {9223372036854775808.0, INT32_MIN, INT32_MAX, INT64_MIN},
        {-9223372036854775808.0, INT32_MIN, INT32_MIN, INT64_MIN},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(K_RoundDouble(c.x), c.rounded) << c.x;
        EXPECT_EQ(K_RoundDoubleSafe(c.x), c.safe) << c.x;
        EXPECT_EQ(K_RoundDouble64(c.x), c.rounded64) << c.x;
    }
}

// Here halves round away from zero, unlike K_RoundDouble: with a multiple of 2, 7 goes to 8 and -7
// goes to -8. A multiple of 0 returns x unchanged.
TEST(IntegerHelpers, RoundToNearestMultiple) {
    const struct {
        int32_t x, m, expected;
    } cases[] = {
        {7, 2, 8},
        {-7, 2, -8},
        {5, 10, 10},
        {-5, 10, -10},
        {4, 3, 3},
        {-4, 3, -3},
        {0, 5, 0},
        {12, 0, 12},  // no multiples of 0: unchanged
        {INT32_MIN, -1, INT32_MIN},
        {INT32_MIN, 1, INT32_MIN},
        {INT32_MAX, 2, INT32_MIN},  // the sum wraps
    };
    for (const auto& c : cases) {
        EXPECT_EQ(K_RoundToNearestMult(c.x, c.m), c.expected) << c.x << " to " << c.m;
    }
}

// Both LCM routines return 0 on every row, even where the product wraps. The signed LCM takes the
// sign of a·b, so -12 and 18 give -36 while -4 and -6 give 12. The signed GCD is positive except
// for a divisor of 2^31, which is stored wrapped as INT32_MIN.
TEST(IntegerHelpers, DivisorsAndMultiples) {
    uint32_t ug = 0;
    int32_t sg = 0;
    const struct {
        uint32_t a, b, gcd, lcm;
    } unsignedCases[] = {
        {12, 0, 1, 0},
        {0, 12, 12, 0},
        {12, 18, 6, 36},
        {0x80000000u, 0x80000000u, 0x80000000u, 0},  // the product wraps to 0
        {65536, 65537, 1, 65536},                    // 65536·65537 wraps to 65536
    };
    for (const auto& c : unsignedCases) {
        K_UnsignedGCD(c.a, c.b, &ug);
        EXPECT_EQ(ug, c.gcd) << c.a << " " << c.b;
        EXPECT_EQ(K_UnsignedLCM(c.a, c.b, &ug), 0);
        EXPECT_EQ(ug, c.lcm) << c.a << " " << c.b;
    }
    const struct {
        int32_t a, b, gcd, lcm;
    } signedCases[] = {
        {-12, 18, 6, -36},
        {-4, 6, 2, -12},
        {-4, -6, 2, 12},
        {12, 0, 1, 0},
        {INT32_MIN, 6, 2, 0},                  // -2^31·6 wraps to 0
        {INT32_MIN, -1, 1, INT32_MIN},         // wrapped product -2^31, no 32-bit negation needed
        {INT32_MIN, INT32_MIN, INT32_MIN, 0},  // divisor 2^31, stored wrapped
        {0, INT32_MIN, INT32_MIN, 0},
    };
    for (const auto& c : signedCases) {
        EXPECT_EQ(K_SignedGCD(c.a, c.b, &sg), 0);
        EXPECT_EQ(sg, c.gcd) << c.a << " " << c.b;
        EXPECT_EQ(K_SignedLCM(c.a, c.b, &sg), 0);
        EXPECT_EQ(sg, c.lcm) << c.a << " " << c.b;
    }
}

// The expected values are those of C fmod. The result takes the dividend's sign, a zero divisor
// gives NaN, and -4 mod 2 is negative zero, which only signbit tells apart from +0.
TEST(IntegerHelpers, Fmod) {
    EXPECT_EQ(K_fmod(7.5, 2.0), 1.5);
    EXPECT_EQ(K_fmod(-7.5, 2.0), -1.5);
    EXPECT_TRUE(std::isnan(K_fmod(1.0, 0.0)));
    EXPECT_TRUE(std::signbit(K_fmod(-4.0, 2.0)));
}

}  // namespace
