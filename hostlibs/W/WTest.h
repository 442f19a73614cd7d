// Test controls of the W stand-in: its journal of reports and its allocator's faults. Not part of
// the host's library; tests, fuzz targets and examples only. C reads the journal through
// WTest_ReportCount and WTest_CopyReport; the rest is C++.
#pragma once

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
#include <string>
#include <vector>
#else
#include <stdbool.h>
#endif

#include "W.h"

#ifdef __cplusplus
extern "C" {
#endif

// The number of reports in the journal.
W_API size_t WTest_ReportCount(void);
// Report `index` of the journal (0 the oldest): its report number, level and text, the text cut
// to fit `textSize` bytes with its terminating zero ("" for a report without text). Any output
// may be null. False, writing nothing, when the journal has no such report.
W_API bool WTest_CopyReport(size_t index, uint32_t* reportNumber, int32_t* level, char* text,
                            size_t textSize);
W_API void WTest_ClearReports(void);

#ifdef __cplusplus
}

enum class WTest_Reporter {
    ReportError,          // Wp_ReportError: the text is the logging buffer's
    ReportErrString,      // Wp_ReportErrString
    ReportVexoErrString,  // Wp_ReportVexoErrString; legacyCode is set, hasText tells null apart
    AllocationFailure,    // W_AllocateHandle that failed; the text is the block's name
    TranslateException,   // W_TranslateAndReportException; the text is what()
};

struct WTest_Report {
    WTest_Reporter reporter;
    uint32_t reportNumber;
    int32_t level;
    int32_t legacyCode;  // 0 unless reporter is ReportVexoErrString
    bool hasText;
    std::string text;
};

// The journal, in call order, across all threads.
W_API std::vector<WTest_Report> WTest_Reports();

// Every call into W's interface counts (test controls do not).
W_API uint64_t WTest_CallCount();
// The last value given to Wp_SetThreadLastError on the calling thread; -1 before any.
W_API int32_t WTest_ThreadLastError();
W_API void WTest_ResetThreadLastError();

// Results of the reporters whose result the caller passes on. By default
// Wp_ReportVexoErrString returns its legacy code and W_TranslateAndReportException returns 1.
W_API void WTest_SetVexoResult(int32_t result);
W_API void WTest_ResetVexoResult();
W_API void WTest_SetExceptionResult(int32_t result);

// Allocations (handles, quiet or not, and tracked blocks) counted from 0 since the last reset.
// FailAllocation(n) makes allocation number n fail, and every one after it while `sticky`.
// A negative n turns failures off.
W_API void WTest_FailAllocation(int64_t n, bool sticky = false);
W_API uint64_t WTest_AllocationCount();
W_API void WTest_ResetAllocations();  // counter to 0, no failures

// Live handles and tracked blocks, for leak checks.
W_API size_t WTest_LiveHandles();
W_API size_t WTest_LiveTrackedBlocks();
// Frees a handle's block and leaves its variable null, as the real library may when memory runs
// low. Returns false if the handle is not live.
W_API bool WTest_DiscardBlock(W_Handle handle);
#endif
