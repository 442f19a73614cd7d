// The stand-ins for the host's libraries behave as the library expects of the real ones.
#include <new>
#include <stdexcept>
#include <thread>

#include "support.h"

namespace {

using ktest::HostTest;

class HostLibs : public HostTest {};

TEST_F(HostLibs, ReportersJournalEveryCallInOrder) {
    // Wp_ReportError is given no text, so its journalled text comes from the thread's logging
    // buffer; that is why the buffer is filled first.
    std::snprintf(Wp_GetThreadLoggingBuffer(), W_LoggingBufferSize, "from the buffer");
    Wp_ReportError(0x110001, 4);
    Wp_ReportErrString(0x110002, 8, "a text");
    // With no result set, the call returns the legacy code it was given (12); WTest_SetVexoResult
    // overrides that return for later calls.
    EXPECT_EQ(Wp_ReportVexoErrString(0x110003, 8, 12, nullptr), 12) << "default: the legacy code";
    WTest_SetVexoResult(-5);
    EXPECT_EQ(Wp_ReportVexoErrString(0x110004, 8, 2, "t"), -5);
    EXPECT_EQ(W_TranslateAndReportException(std::runtime_error("boom")), 1);

    const auto r = WTest_Reports();
    ASSERT_EQ(r.size(), 5u);
    EXPECT_EQ(r[0].reporter, WTest_Reporter::ReportError);
    EXPECT_EQ(r[0].text, "from the buffer");
    EXPECT_EQ(r[0].level, 4);
    EXPECT_EQ(r[1].reporter, WTest_Reporter::ReportErrString);
    EXPECT_EQ(r[1].text, "a text");
    EXPECT_EQ(r[2].reporter, WTest_Reporter::ReportVexoErrString);
    EXPECT_EQ(r[2].legacyCode, 12);
    EXPECT_FALSE(r[2].hasText);
    EXPECT_EQ(r[3].reportNumber, 0x110004u);
    EXPECT_EQ(r[4].reporter, WTest_Reporter::TranslateException);
    EXPECT_EQ(r[4].text, "boom");
}

// The journal as a C caller reads it: the C++ view's fields, the text cut to the buffer.
TEST_F(HostLibs, CopyReportCutsTheTextAndStopsAtTheEnd) {
    Wp_ReportErrString(0x110023, 8, "unable to invert matrix.");
    Wp_ReportVexoErrString(0x110005, 4, 3, nullptr);
    ASSERT_EQ(WTest_ReportCount(), 2u);

    uint32_t number = 0;
    int32_t level = 0;
    // Seven bytes hold six characters and the terminator, so "unable to invert matrix." comes back
    // as "unable".
    char text[7];
    ASSERT_TRUE(WTest_CopyReport(0, &number, &level, text, sizeof text));
    EXPECT_EQ(number, 0x110023u);
    EXPECT_EQ(level, 8);
    EXPECT_STREQ(text, "unable");
    ASSERT_TRUE(WTest_CopyReport(1, nullptr, &level, text, sizeof text));
    EXPECT_EQ(level, 4);
    EXPECT_STREQ(text, "") << "a report without text";

    // Seeding the buffer lets the next checks show that nothing was written.
    std::memcpy(text, "intact", sizeof text);
    // Index 2 is past the two reports, so the copy fails. A zero-sized buffer still succeeds but
    // writes nothing.
    EXPECT_FALSE(WTest_CopyReport(2, &number, &level, text, sizeof text));
    EXPECT_TRUE(WTest_CopyReport(0, nullptr, nullptr, text, 0));
    EXPECT_STREQ(text, "intact") << "nothing written past the journal or into an empty buffer";
}

TEST_F(HostLibs, LoggingBufferBelongsToTheThread) {
    K_SKIP_WITHOUT_THREADS();
    char* mine = Wp_GetThreadLoggingBuffer();
    char* theirs = nullptr;
    std::thread([&] { theirs = Wp_GetThreadLoggingBuffer(); }).join();
    EXPECT_NE(mine, theirs);
}

TEST_F(HostLibs, HandlesCanFailBeDiscardedAndAreCounted) {
    const size_t live = WTest_LiveHandles();
    W_Handle h = W_AllocateHandle(0x110019, "FCM/D table", 1024);
    ASSERT_NE(h, nullptr);
    ASSERT_NE(*h, nullptr);
    EXPECT_EQ(WTest_LiveHandles(), live + 1);
    // Discarding clears the master pointer but leaves the handle itself to be freed.
    EXPECT_TRUE(WTest_DiscardBlock(h));
    EXPECT_EQ(*h, nullptr);
    EXPECT_EQ(W_FreeHandle(h), 0);
    EXPECT_EQ(WTest_LiveHandles(), live);

    // The count at this point is the index of the next allocation, so count + 1 fails only the
    // second one: W_AllocateHandleQuiet succeeds, the next call returns null and journals itself,
    // and the third succeeds.
    WTest_FailAllocation(WTest_AllocationCount() + 1);
    W_Handle first = W_AllocateHandleQuiet(8);
    EXPECT_NE(first, nullptr);
    EXPECT_EQ(W_AllocateHandle(0x11001B, "FCM/D table", 8), nullptr);
    W_Handle third = W_AllocateHandle(0x11001B, "FCM/D table", 8);
    EXPECT_NE(third, nullptr) << "only that one fails";
    W_FreeHandle(first);
    W_FreeHandle(third);

    const auto r = WTest_Reports();
    ASSERT_EQ(r.size(), 1u) << "the failing allocator reports itself";
    EXPECT_EQ(r[0].reporter, WTest_Reporter::AllocationFailure);
    EXPECT_EQ(r[0].reportNumber, 0x11001Bu);
    EXPECT_EQ(r[0].text, "FCM/D table");
}

TEST_F(HostLibs, TrackedNewThrowsInsteadOfReturningNull) {
    void* p = W_MemTrackedObject::TrackedNew(64, false);
    EXPECT_EQ(WTest_LiveTrackedBlocks(), 1u);
    W_MemTrackedObject::TrackedDelete(p);
    EXPECT_EQ(WTest_LiveTrackedBlocks(), 0u);
    // Naming the current count fails the very next allocation.
    WTest_FailAllocation(WTest_AllocationCount(), true);
    EXPECT_THROW(W_MemTrackedObject::TrackedNew(64, false), std::bad_alloc);
}

TEST_F(HostLibs, JournalKeepsLogEntries) {
    JRNL_Log(10, "K", "Birth", "K Birth");
    const auto entries = JRNLTest_Entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].number, 10);
    EXPECT_EQ(entries[0].module, "K");
    EXPECT_EQ(entries[0].event, "Birth");
    EXPECT_EQ(entries[0].text, "K Birth");
}

}  // namespace
