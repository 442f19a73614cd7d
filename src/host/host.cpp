/*
 * Implements the K::host boundary by forwarding each call, with its arguments unchanged, to one
 * function of W or JRNL and returning that function's result as it comes, so no state is kept on
 * this side.
 */
#include "host/host.h"

#include "JRNL.h"
#include "W.h"

namespace K::host {

// The build fails unless W's per-thread logging buffer holds at least the kLoggingBufferSize bytes
// that K's writers are bounded by.
static_assert(kLoggingBufferSize <= W_LoggingBufferSize);

void SetThreadLastError(int32_t err) {
    Wp_SetThreadLastError(err);
}

char* LoggingBuffer() {
    return Wp_GetThreadLoggingBuffer();
}

const char* LookupString(void* table, int32_t index) {
    return W_ZLookupLStrCache(table, index, 0, 0);
}

void ReportError(uint32_t reportNumber, int32_t level) {
    Wp_ReportError(reportNumber, level);
}

void ReportErrString(uint32_t reportNumber, int32_t level, const char* text) {
    Wp_ReportErrString(reportNumber, level, text);
}

int32_t ReportVexoErrString(uint32_t reportNumber, int32_t level, int32_t legacyCode,
                            const char* text) {
    // The host's return value is handed back as is, so callers can return it directly.
    return Wp_ReportVexoErrString(reportNumber, level, legacyCode, text);
}

Handle AllocateHandle(uint32_t reportNumber, const char* name, size_t size) {
    return W_AllocateHandle(reportNumber, name, size);
}

Handle AllocateHandleQuiet(size_t size) {
    return W_AllocateHandleQuiet(size);
}

void FreeHandle(Handle handle) {
    W_FreeHandle(handle);
}

void* TrackedNew(size_t size) {
    return W_MemTrackedObject::TrackedNew(size, false);
}

void TrackedDelete(void* p) {
    W_MemTrackedObject::TrackedDelete(p);
}

void Log(int32_t number, const char* module, const char* event, const char* text) {
    JRNL_Log(number, module, event, text);
}

}  // namespace K::host
