// The host's utility library W: error reports, the thread's last error and logging buffer, the
// localized-string cache, memory handles and tracked allocation. C reads the C interface; the
// exception translator and the tracked allocator are C++.
#pragma once

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
#include <exception>
#endif

// A Windows DLL exports what is marked dllexport while it is built and its users import it;
// elsewhere every name of the shared object is visible.
#if defined(_WIN32)
#if defined(W_BUILDING_LIBRARY)
#define W_API __declspec(dllexport)
#else
#define W_API __declspec(dllimport)
#endif
#else
#define W_API
#endif

// The address of a variable that holds the block's address; the block may be discarded, which
// leaves the variable null while the handle itself stays valid.
typedef void** W_Handle;

// Bytes of the logging buffer of each thread.
#define W_LoggingBufferSize 256

#ifdef __cplusplus
extern "C" {
#endif

W_API int32_t Wp_SetThreadLastError(int32_t err);
// A text buffer of the calling thread, at least W_LoggingBufferSize bytes.
W_API char* Wp_GetThreadLoggingBuffer(void);
// Reports the text currently in the calling thread's logging buffer.
W_API int32_t Wp_ReportError(uint32_t reportNumber, int32_t level);
W_API int32_t Wp_ReportErrString(uint32_t reportNumber, int32_t level, const char* text);
W_API int32_t Wp_ReportVexoErrString(uint32_t reportNumber, int32_t level, int32_t legacyCode,
                                     const char* text /* may be null */);
// The localized text of entry `index` of a message-table record; never null.
W_API const char* W_ZLookupLStrCache(void* table, int32_t index, int32_t, int32_t);
W_API W_Handle W_AllocateHandle(uint32_t reportNumber, const char* name, size_t size);
W_API W_Handle W_AllocateHandleQuiet(size_t size);
W_API int32_t W_FreeHandle(W_Handle handle);

#ifdef __cplusplus
}

W_API int32_t W_TranslateAndReportException(const std::exception& e);

struct W_API W_MemTrackedObject {
    // Never returns null: a failed allocation throws std::bad_alloc.
    static void* TrackedNew(size_t size, bool flag);
    static void TrackedDelete(void* p);
};
#endif
