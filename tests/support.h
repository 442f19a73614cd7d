// Shared helpers of the test suites.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

#include "JRNLTest.h"
#include "WTest.h"
#include "frame/bit_cast.h"

namespace ktest {

inline uint64_t bits(double d) {
    return K::BitCast<uint64_t>(d);
}

// WebAssembly builds have one thread: the module for the web has none (a browser gives WebAssembly
// threads only to cross-origin isolated pages), and its tests are built as it is.
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
#define K_SKIP_WITHOUT_THREADS() GTEST_SKIP() << "this WebAssembly build has one thread"
#else
#define K_SKIP_WITHOUT_THREADS() static_cast<void>(0)
#endif

// Bit-for-bit equality of doubles: tells -0 from +0 and matches a NaN with the same NaN.
#define EXPECT_BITS_EQ(expected, actual) \
    EXPECT_EQ(::ktest::bits(expected), ::ktest::bits(actual)) << (expected) << " vs " << (actual)

template <class Record>
bool sameBytes(const Record& a, const Record& b) {
    return std::memcmp(&a, &b, sizeof(Record)) == 0;
}

// Every element of `actual` within `tolerance` of `expected`, for any record with an `m` array of
// rows. A NaN on either side fails, where K_EqualMatrixWithinEpsilon lets it through by contract.
template <class Matrix>
::testing::AssertionResult elementsNear(const Matrix& expected, const Matrix& actual,
                                        double tolerance) {
    constexpr size_t kRows = std::extent_v<decltype(expected.m), 0>;
    constexpr size_t kColumns = std::extent_v<decltype(expected.m), 1>;
    for (size_t i = 0; i < kRows; ++i) {
        for (size_t j = 0; j < kColumns; ++j) {
            if (!(std::fabs(actual.m[i][j] - expected.m[i][j]) <= tolerance)) {
                return ::testing::AssertionFailure()
                       << "element (" << i << ", " << j << ") is " << actual.m[i][j] << ", not "
                       << expected.m[i][j] << " within " << tolerance;
            }
        }
    }
    return ::testing::AssertionSuccess();
}

// A K_Matrix3 or K_Matrix4 with every element uniform in [-range, range).
template <class Matrix>
Matrix RandomMatrix(std::mt19937_64& rng, double range = 10.0) {
    std::uniform_real_distribution<double> d(-range, range);
    Matrix m;
    for (auto& row : m.m) {
        for (double& e : row)
            e = d(rng);
    }
    return m;
}

// The journal holds exactly one report, at level 8, with this reporter, number and text.
inline void ExpectOnlyReport(WTest_Reporter reporter, uint32_t reportNumber,
                             const std::string& text) {
    const auto reports = WTest_Reports();
    ASSERT_EQ(reports.size(), 1u) << text;
    EXPECT_EQ(reports[0].reporter, reporter);
    EXPECT_EQ(reports[0].reportNumber, reportNumber);
    EXPECT_EQ(reports[0].level, 8);
    EXPECT_EQ(reports[0].text, text);
}

// Starts each test with an empty journal, no allocation faults and the default reporter results.
class HostTest : public ::testing::Test {
protected:
    void SetUp() override { reset(); }
    void TearDown() override { reset(); }

    static void reset() {
        WTest_ClearReports();
        WTest_ResetAllocations();
        WTest_ResetVexoResult();
        WTest_SetExceptionResult(1);
        JRNLTest_Clear();
    }
};

// The near-equality rule as it is stated, written apart from the library's form: order the two
// values, fold two negatives onto the positive side, and compare their difference with the larger
// scaled by 1e-12, or with the absolute floor.
inline bool orderedNearlyEqual(double a, double b) {
    double hi = a > b ? a : b;
    double lo = a > b ? b : a;
    if (hi < 0) {
        const double negatedHi = -lo;
        lo = -hi;
        hi = negatedHi;
    }
    const double relative = hi * 1e-12;
    const double bound = relative > 1.000088900582341e-12 ? relative : 1.000088900582341e-12;
    return bound > hi - lo;
}

}  // namespace ktest
