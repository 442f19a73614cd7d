#include "host/host.h"

#include "JRNL.h"
#include "K/frame.h"
#include "W.h"

namespace K::host {

static_assert(kLoggingBufferSize <= W_LoggingBufferSize);

void SetThreadLastError(int32_t err) {
    Wp_SetThreadLastError(err);
}

char* LoggingBuffer() {
    return Wp_GetThreadLoggingBuffer();
}

const char* Lookup(Message index) {
    return W_ZLookupLStrCache(K_G_zref, index, 0, 0);
}

void ReportError(uint32_t reportNumber, int32_t level) {
    Wp_ReportError(reportNumber, level);
}

void ReportErrString(uint32_t reportNumber, const char* text) {
    Wp_ReportErrString(reportNumber, kLevelError, text);
}

int32_t ReportVexoErrString(uint32_t reportNumber, int32_t legacyCode, const char* text) {
    return Wp_ReportVexoErrString(reportNumber, kLevelError, legacyCode, text);
}

int32_t TranslateAndReportException(const std::exception& e) {
    return W_TranslateAndReportException(e);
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

void Log(const char* event, const char* text) {
    // Both lifecycle entries use log number 10 under the module name "K".
    JRNL_Log(10, "K", event, text);
}

}  // namespace K::host
