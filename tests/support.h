// Shared helpers of the test suites.
#pragma once

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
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

}  // namespace ktest
