/*
 * Implements W's error reporting and its handle and tracked-object allocation in process,
 * recording every call so tests can inspect and steer it. Reports, live handles, live tracked
 * blocks, the allocation counter and the injected results sit in one State behind its mutex. The
 * call counter is atomic, and the last error and logging buffer are per thread. Handle and tracked
 * allocations draw numbers from the same counter, so an injected failure hits whichever kind comes
 * at that number. New blocks are filled with kFreshFill rather than zeroed.
 */
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <unordered_set>

#include "WTest.h"

namespace {

// Freshly allocated blocks are filled with this, so a caller that relies on zeroed memory shows.
constexpr unsigned char kFreshFill = 0xCD;

// failAt = -1 means no injected failure. With vexoResultSet false, ReportVexoErrString echoes the
// caller's legacy code. exceptionResult starts at 1.
struct State {
    std::mutex mutex;
    std::vector<WTest_Report> reports;
    std::unordered_set<W_Handle> handles;
    std::unordered_set<void*> tracked;
    uint64_t allocations = 0;
    int64_t failAt = -1;
    bool failSticky = false;
    bool vexoResultSet = false;
    int32_t vexoResult = 0;
    int32_t exceptionResult = 1;
};

// A function-local static is constructed on first use, so calls made during other files' static
// initialization still find it ready.
State& state() {
    static State s;
    return s;
}

std::atomic<uint64_t> gCalls{0};
// Each thread starts at -1, the same value WTest_ResetThreadLastError restores.
thread_local int32_t tLastError = -1;
thread_local char tLoggingBuffer[W_LoggingBufferSize];

void countCall() {
    gCalls.fetch_add(1, std::memory_order_relaxed);
}

// The text is copied before the lock is taken. The boolean separates a null text from an empty
// one.
void record(WTest_Reporter reporter, uint32_t reportNumber, int32_t level, int32_t legacyCode,
            const char* text) {
    WTest_Report r{reporter,        reportNumber,
                   level,           legacyCode,
                   text != nullptr, text != nullptr ? std::string(text) : std::string()};
    std::lock_guard lock(state().mutex);
    state().reports.push_back(std::move(r));
}

// Takes the next allocation number and tells whether that allocation must fail.
bool nextAllocationFails() {
    State& s = state();
    std::lock_guard lock(s.mutex);
    // The number is taken even when no failure is set, so WTest_AllocationCount counts every
    // attempt. For example, with failAt = 2, attempts 0 and 1 succeed and 2 fails. Attempt 3 fails
    // only if sticky.
    const uint64_t n = s.allocations++;
    if (s.failAt < 0) return false;
    const auto at = static_cast<uint64_t>(s.failAt);
    return n == at || (s.failSticky && n > at);
}

// A handle is a separately allocated cell holding the block's address. A zero size gets a one-byte
// block but fills nothing. An injected failure uses up a number without allocating, and if the
// cell cannot be allocated the block is freed first.
W_Handle allocateHandle(size_t size) {
    if (nextAllocationFails()) return nullptr;
    void* block = std::malloc(size == 0 ? 1 : size);
    if (block == nullptr) return nullptr;
    std::memset(block, kFreshFill, size);
    auto handle = static_cast<W_Handle>(std::malloc(sizeof(void*)));
    if (handle == nullptr) {
        std::free(block);
        return nullptr;
    }
    *handle = block;
    std::lock_guard lock(state().mutex);
    state().handles.insert(handle);
    return handle;
}

}  // namespace

extern "C" {

int32_t Wp_SetThreadLastError(int32_t err) {
    countCall();
    const int32_t previous = tLastError;
    tLastError = err;
    return previous;
}

char* Wp_GetThreadLoggingBuffer(void) {
    countCall();
    return tLoggingBuffer;
}

int32_t Wp_ReportError(uint32_t reportNumber, int32_t level) {
    countCall();
    // The last byte is forced to NUL so the text read from the buffer ends within it, whatever the
    // caller wrote.
    tLoggingBuffer[W_LoggingBufferSize - 1] = '\0';
    record(WTest_Reporter::ReportError, reportNumber, level, 0, tLoggingBuffer);
    return 0;
}

int32_t Wp_ReportErrString(uint32_t reportNumber, int32_t level, const char* text) {
    countCall();
    record(WTest_Reporter::ReportErrString, reportNumber, level, 0, text);
    return 0;
}

int32_t Wp_ReportVexoErrString(uint32_t reportNumber, int32_t level, int32_t legacyCode,
                               const char* text) {
    countCall();
    record(WTest_Reporter::ReportVexoErrString, reportNumber, level, legacyCode, text);
    std::lock_guard lock(state().mutex);
    // Returns the injected result if one is set, otherwise the caller's legacy code.
    return state().vexoResultSet ? state().vexoResult : legacyCode;
}

const char* W_ZLookupLStrCache(void* table, int32_t index, int32_t, int32_t) {
    countCall();
    // The record: module name, entry count (closing entry included), entries, reserved.
    struct Entry {
        const char* key;
        uint64_t cache[3];
    };
    struct Table {
        const char* module;
        uint64_t count;
        Entry* entries;
        uint64_t reserved;
    };
    const auto* t = static_cast<const Table*>(table);
    // The count includes the closing entry, so valid indices run from 0 to count - 2. For example,
    // count = 3 allows 0 and 1, while index 2 returns "". The sum is done in 64 bits so index + 1
    // cannot overflow.
    if (t == nullptr || index < 0 || static_cast<uint64_t>(index) + 1 >= t->count) return "";
    const char* key = t->entries[index].key;
    if (key == nullptr) return "";
    const char* equals = std::strchr(key, '=');
    // Returns the text after the first '=', or the whole key if it has no '='.
    return equals != nullptr ? equals + 1 : key;
}

W_Handle W_AllocateHandle(uint32_t reportNumber, const char* name, size_t size) {
    countCall();
    W_Handle handle = allocateHandle(size);
    // Only this variant records a failure, at level 8 with the given name; the quiet variant
    // records nothing.
    if (handle == nullptr) record(WTest_Reporter::AllocationFailure, reportNumber, 8, 0, name);
    return handle;
}

W_Handle W_AllocateHandleQuiet(size_t size) {
    countCall();
    return allocateHandle(size);
}

int32_t W_FreeHandle(W_Handle handle) {
    countCall();
    if (handle == nullptr) return 0;
    {
        std::lock_guard lock(state().mutex);
        // A pointer not in the set is reported with -1 and left untouched. Erasing happens under
        // the lock and freeing after it.
        if (state().handles.erase(handle) == 0) return -1;  // not ours, or freed twice
    }
    std::free(*handle);
    std::free(handle);
    return 0;
}

}  // extern "C"

int32_t W_TranslateAndReportException(const std::exception& e) {
    countCall();
    // Records what() under report number 0 at level 8 and returns the configured result, 1 unless
    // changed.
    record(WTest_Reporter::TranslateException, 0, 8, 0, e.what());
    std::lock_guard lock(state().mutex);
    return state().exceptionResult;
}

void* W_MemTrackedObject::TrackedNew(size_t size, bool) {
    countCall();
    // An injected or real failure throws std::bad_alloc. The bool parameter is ignored.
    if (nextAllocationFails()) throw std::bad_alloc();
    void* p = std::malloc(size == 0 ? 1 : size);
    if (p == nullptr) throw std::bad_alloc();
    std::memset(p, kFreshFill, size);
    std::lock_guard lock(state().mutex);
    state().tracked.insert(p);
    return p;
}

void W_MemTrackedObject::TrackedDelete(void* p) {
    countCall();
    if (p == nullptr) return;
    {
        std::lock_guard lock(state().mutex);
        // Aborts on a pointer missing from the set.
        if (state().tracked.erase(p) == 0) std::abort();  // not from TrackedNew, or freed twice
    }
    std::free(p);
}

std::vector<WTest_Report> WTest_Reports() {
    std::lock_guard lock(state().mutex);
    return state().reports;
}

size_t WTest_ReportCount(void) {
    std::lock_guard lock(state().mutex);
    return state().reports.size();
}

// A bad index returns false and writes nothing. Text is cut to textSize - 1 bytes plus a NUL:
// "abcdef" with textSize 4 gives "abc". A textSize of 0 leaves text untouched.
bool WTest_CopyReport(size_t index, uint32_t* reportNumber, int32_t* level, char* text,
                      size_t textSize) {
    std::lock_guard lock(state().mutex);
    if (index >= state().reports.size()) return false;
    const WTest_Report& r = state().reports[index];
    if (reportNumber != nullptr) *reportNumber = r.reportNumber;
    if (level != nullptr) *level = r.level;
    if (text != nullptr && textSize > 0) {
        const size_t n = std::min(r.text.size(), textSize - 1);
        std::memcpy(text, r.text.data(), n);
        text[n] = '\0';
    }
    return true;
}

void WTest_ClearReports(void) {
    std::lock_guard lock(state().mutex);
    state().reports.clear();
}

uint64_t WTest_CallCount() {
    return gCalls.load(std::memory_order_relaxed);
}

// Reads only the calling thread's value.
int32_t WTest_ThreadLastError() {
    return tLastError;
}

void WTest_ResetThreadLastError() {
    tLastError = -1;
}

void WTest_SetVexoResult(int32_t result) {
    std::lock_guard lock(state().mutex);
    state().vexoResultSet = true;
    state().vexoResult = result;
}

void WTest_ResetVexoResult() {
    std::lock_guard lock(state().mutex);
    state().vexoResultSet = false;
}

void WTest_SetExceptionResult(int32_t result) {
    std::lock_guard lock(state().mutex);
    state().exceptionResult = result;
}

void WTest_FailAllocation(int64_t n, bool sticky) {
    std::lock_guard lock(state().mutex);
    state().failAt = n;
    state().failSticky = sticky;
}

uint64_t WTest_AllocationCount() {
    std::lock_guard lock(state().mutex);
    return state().allocations;
}

// Restarts numbering at 0 and removes any injected failure.
void WTest_ResetAllocations() {
    std::lock_guard lock(state().mutex);
    state().allocations = 0;
    state().failAt = -1;
    state().failSticky = false;
}

size_t WTest_LiveHandles() {
    std::lock_guard lock(state().mutex);
    return state().handles.size();
}

size_t WTest_LiveTrackedBlocks() {
    std::lock_guard lock(state().mutex);
    return state().tracked.size();
}

// Frees the block but keeps the handle live with a null cell, so W_FreeHandle later frees the
// cell, because free of a null pointer does nothing.
bool WTest_DiscardBlock(W_Handle handle) {
    std::lock_guard lock(state().mutex);
    if (state().handles.count(handle) == 0) return false;
    std::free(*handle);
    *handle = nullptr;
    return true;
}
