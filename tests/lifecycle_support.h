// The globals block is process-wide: each test starts from a freshly loaded library and must end
// with the library unborn and no handle of the utility library left allocated.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "K/frame.h"
#include "support.h"

namespace ktest {

// One expected entry of the W journal.
struct Report {
    WTest_Reporter reporter;
    uint32_t reportNumber;
    int32_t level;
    int32_t legacyCode;
    bool hasText;
    std::string text;
};

inline Report vexoReport(uint32_t reportNumber, int32_t legacyCode, const char* text = nullptr) {
    return {WTest_Reporter::ReportVexoErrString, reportNumber, 8, legacyCode, text != nullptr,
            text != nullptr ? text : ""};
}

inline Report errReport(uint32_t reportNumber, const char* text) {
    return {WTest_Reporter::ReportError, reportNumber, 8, 0, true, text};
}

inline Report stringReport(uint32_t reportNumber, const char* text) {
    return {WTest_Reporter::ReportErrString, reportNumber, 8, 0, true, text};
}

inline Report allocationReport(uint32_t reportNumber) {
    return {WTest_Reporter::AllocationFailure, reportNumber, 8, 0, true, "FCM/D table"};
}

// The journal since the last clear equals `expected`, entry by entry.
inline void expectJournal(const std::vector<Report>& expected) {
    const auto actual = WTest_Reports();
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        const auto& a = actual[i];
        const auto& e = expected[i];
        EXPECT_EQ(a.reporter, e.reporter) << "report " << i;
        EXPECT_EQ(a.reportNumber, e.reportNumber) << "report " << i;
        EXPECT_EQ(a.level, e.level) << "report " << i;
        EXPECT_EQ(a.legacyCode, e.legacyCode) << "report " << i;
        EXPECT_EQ(a.hasText, e.hasText) << "report " << i;
        EXPECT_EQ(a.text, e.text) << "report " << i;
    }
}

inline bool isBorn() {
    return Kp_G.bornMark1 == K_BornMark && Kp_G.bornMark2 == K_BornMark;
}

// Starts and ends every test with the library as loaded: unborn, the block zero, nothing
// allocated. A test that leaks a table fails here.
class LibraryTest : public HostTest {
protected:
    void SetUp() override {
        unload();
        HostTest::SetUp();
        liveAtStart_ = WTest_LiveHandles();
    }

    void TearDown() override {
        unload();
        // Against the start, so that one leaking test does not fail the ones run after it.
        EXPECT_EQ(WTest_LiveHandles(), liveAtStart_) << "a table outlived its library";
        HostTest::TearDown();
    }

    static void unload() {
        WTest_ResetAllocations();
        WTest_ResetVexoResult();
        if (isBorn()) K_Death();
        Kp_G = K_Globals{};
    }

private:
    size_t liveAtStart_ = 0;
};

}  // namespace ktest
