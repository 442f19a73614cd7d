/*
 * Checks the K module's message table and the error reporter that composes its text from that
 * table. The table tests read K_G_zref directly: its header fields, forty-two numbered keys, a
 * closing entry with a null key, and lookups through W_ZLookupLStrCache. The ReportErr tests run
 * on the HostTest fixture, which records each host report so that WTest_Reports can read back its
 * reporter, number, level and text. Most cases clear that record before the call, so exactly one
 * report is expected per call.
 */
#include <cstdio>
#include <string>
#include <thread>

#include "K/frame.h"
#include "support.h"

namespace {

using ktest::HostTest;

// The count of 43 includes the closing entry at index 42, whose cache words differ from those of
// the numbered entries.
TEST(MessageTable, RecordHasModuleCountAndClosingEntry) {
    ASSERT_NE(K_G_zref, nullptr);
    EXPECT_STREQ(K_G_zref->module, "K");
    EXPECT_EQ(K_G_zref->count, 43u);
    EXPECT_EQ(K_G_zref->reserved, 0u);
    const K_MessageTableEntry& closing = K_G_zref->entries[42];
    EXPECT_EQ(closing.key, nullptr);
    EXPECT_EQ(closing.cache[0], ~uint64_t{0});
    EXPECT_EQ(closing.cache[1], ~uint64_t{0});
    EXPECT_EQ(closing.cache[2], 0u);
}

// Each key starts with a fixed path, the index in four digits and "=", so index 7 must begin
// "$$$/QV/K/LStr/0007="; rfind(prefix, 0) returns 0 only when the key starts with the prefix.
TEST(MessageTable, KeysAreNumberedInIndexOrderWithEmptyCacheWords) {
    for (int i = 0; i < 42; ++i) {
        const K_MessageTableEntry& entry = K_G_zref->entries[i];
        ASSERT_NE(entry.key, nullptr) << i;
        char prefix[32];
        std::snprintf(prefix, sizeof prefix, "$$$/QV/K/LStr/%04d=", i);
        EXPECT_EQ(std::string(entry.key).rfind(prefix, 0), 0u) << entry.key;
        EXPECT_EQ(entry.cache[0] | entry.cache[1] | entry.cache[2], 0u) << i;
    }
}

// Indexes 0, 6, 24, 40 and 41 are sampled; index 0's text keeps its "%d" unformatted, because
// lookup returns the stored text as it is.
TEST(MessageTable, LookupGivesTheDefaultEnglishText) {
    const struct {
        int index;
        const char* text;
    } cases[] = {
        {0, "unknown error (%d)."},
        {6, "FCM/D table"},
        {24, "unable to invert matrix."},
        {40, "homogeneous point has W=0"},
        {41, "attempt to normalize a homegeneous point"},
    };
    for (const auto& c : cases) {
        EXPECT_STREQ(W_ZLookupLStrCache(K_G_zref, c.index, 0, 0), c.text) << c.index;
    }
}

class ReportErr : public HostTest {};

// Each case gives the site, code and context phrase index, and the full sentence expected. Codes
// that have no text of their own fall back to the index-0 text with the code filled in, as in
// "unknown error (4363).". Only the underflow case reports at level 4. The return value always
// echoes the code.
TEST_F(ReportErr, ComposesTheTextOfEveryCodeClass) {
    const struct {
        uint16_t site;
        int32_t code;
        int16_t context;
        int32_t level;
        const char* text;
    } cases[] = {
        {8, K_ErrOverflow, 21, 8, "overflow in fix24 multiply."},
        {9, K_ErrUnderflow, 22, 4, "underflow in fix24 divide."},
        {9, K_ErrDivideByZero, 22, 8, "divide by zero in fix24 divide."},
        {42, K_ErrUnrequestedService, 31, 8,
         "attempt to use unrequested math service (fast trig)."},
        {16, K_ErrZeroDenominator, 11, 8, "zero denominator in ratio addition."},
        {35, K_ErrCannotInvert, 7, 8, "unable to invert matrix."},
        {45, K_ErrCannotDecompose, 0, 8, "unable to decompose matrix."},
        {45, K_ErrCannotCalcNormal, 0, 8, "unable to calculate normal vector."},
        {47, K_ErrCannotIntersectPlane, 0, 8, "unable to intersect plane."},
        {1, K_ErrZeroVector, 12, 8, "unknown error (4363)."},
        {1, K_ErrHomogeneousWZero, 0, 8, "unknown error (4364)."},
        {2, -1, 0, 8, "unknown error (-1)."},
        {3, 4, 0, 8, "unknown error (4)."},
        {0xFFFF, INT32_MIN, 0, 8, "unknown error (-2147483648)."},
    };
    for (const auto& c : cases) {
        WTest_ClearReports();
        EXPECT_EQ(Kp_ReportErr(c.site, c.code, c.context), c.code);
        const auto reports = WTest_Reports();
        ASSERT_EQ(reports.size(), 1u) << c.text;
        EXPECT_EQ(reports[0].reporter, WTest_Reporter::ReportError);
        EXPECT_EQ(reports[0].reportNumber, 0x110000u + c.site);
        EXPECT_EQ(reports[0].level, c.level);
        EXPECT_EQ(reports[0].text, c.text);
    }
}

// A zero code returns at once: the host call count does not change, and nothing is recorded.
TEST_F(ReportErr, CodeZeroMakesNoCallAtAll) {
    const uint64_t before = WTest_CallCount();
    EXPECT_EQ(Kp_ReportErr(35, 0, 24), 0);
    EXPECT_EQ(WTest_CallCount(), before);
    EXPECT_TRUE(WTest_Reports().empty());
}

// A stale value of 77 must be reset to 0 by the report.
TEST_F(ReportErr, ClearsTheThreadLastErrorFirst) {
    Wp_SetThreadLastError(77);
    Kp_ReportErr(35, K_ErrCannotInvert, 0);
    EXPECT_EQ(WTest_ThreadLastError(), 0);
}

// Contexts -1, 42 and 32767 lie outside the phrase table, so the phrase is empty and the text
// keeps the space before the period.
TEST_F(ReportErr, ContextOutsideTheTableGivesAnEmptyPhrase) {
    for (int16_t context : {int16_t{-1}, int16_t{42}, int16_t{32767}}) {
        WTest_ClearReports();
        EXPECT_EQ(Kp_ReportErr(16, K_ErrOverflow, context), K_ErrOverflow);
        ASSERT_EQ(WTest_Reports().size(), 1u);
        EXPECT_EQ(WTest_Reports()[0].text, "overflow .");
    }
}

// Each thread sends 200 reports with its own context and code, so the 400 texts must each be one
// of two whole sentences; a mixed sentence would show text composed in a shared buffer.
TEST_F(ReportErr, ComposesInEachThreadsOwnBuffer) {
    K_SKIP_WITHOUT_THREADS();
    // Two threads reporting at once must not see each other's text.
    auto reportMany = [](int16_t context, int32_t code) {
        for (int i = 0; i < 200; ++i)
            Kp_ReportErr(16, code, context);
    };
    std::thread a(reportMany, int16_t{11}, K_ErrOverflow);
    std::thread b(reportMany, int16_t{12}, K_ErrZeroDenominator);
    a.join();
    b.join();
    const auto reports = WTest_Reports();
    ASSERT_EQ(reports.size(), 400u);
    for (const auto& r : reports) {
        EXPECT_TRUE(r.text == "overflow in ratio addition." ||
                    r.text == "zero denominator in ratio subtraction.")
            << r.text;
    }
}

}  // namespace
