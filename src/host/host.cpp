#include "host/host.h"

#include "JRNL.h"
#include "K/frame.h"
#include "W.h"

namespace K::host {

static_assert(kLoggingBufferSize <= W_LoggingBufferSize);

void setThreadLastError(int32_t err) {
    Wp_SetThreadLastError(err);
}

char* loggingBuffer() {
    return Wp_GetThreadLoggingBuffer();
}

const char* lookup(Message index) {
    return W_ZLookupLStrCache(K_G_zref, index, 0, 0);
}

void reportError(uint32_t reportNumber, int32_t level) {
    Wp_ReportError(reportNumber, level);
}

void reportErrString(uint32_t reportNumber, const char* text) {
    Wp_ReportErrString(reportNumber, kLevelError, text);
}

int32_t reportVexoErrString(uint32_t reportNumber, int32_t legacyCode, const char* text) {
    return Wp_ReportVexoErrString(reportNumber, kLevelError, legacyCode, text);
}

int32_t translateAndReportException(const std::exception& e) {
    return W_TranslateAndReportException(e);
}

Handle allocateHandle(uint32_t reportNumber, const char* name, size_t size) {
    return W_AllocateHandle(reportNumber, name, size);
}

Handle allocateHandleQuiet(size_t size) {
    return W_AllocateHandleQuiet(size);
}

void freeHandle(Handle handle) {
    W_FreeHandle(handle);
}

void* trackedNew(size_t size) {
    return W_MemTrackedObject::TrackedNew(size, false);
}

void trackedDelete(void* p) {
    W_MemTrackedObject::TrackedDelete(p);
}

void log(const char* event, const char* text) {
    // Both lifecycle entries use log number 10 under the module name "K".
    JRNL_Log(10, "K", event, text);
}

}  // namespace K::host
