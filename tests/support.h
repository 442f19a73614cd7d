// Shared helpers of the test suites.
#pragma once

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "JRNLTest.h"
#include "WTest.h"

namespace ktest {

inline uint64_t bits(double d) {
    return std::bit_cast<uint64_t>(d);
}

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

}  // namespace ktest
