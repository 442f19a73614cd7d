// The library's only way to the host's utility library W and log library JRNL: one function per
// call K makes, taking and returning plain values, so that the boundary is one folder wide and
// knows nothing of the library's messages, sites or levels.
#pragma once

#include <cstddef>
#include <cstdint>

namespace K::host {

using Handle = void**;

void SetThreadLastError(int32_t err);
// The calling thread's logging buffer and its size.
char* LoggingBuffer();
inline constexpr size_t kLoggingBufferSize = 256;

// The localized text of entry `index` of the message-table record `table`.
const char* LookupString(void* table, int32_t index);

// Reports the text in the calling thread's logging buffer.
void ReportError(uint32_t reportNumber, int32_t level);
void ReportErrString(uint32_t reportNumber, int32_t level, const char* text);
// Reports with a legacy code; the result is the caller's result.
int32_t ReportVexoErrString(uint32_t reportNumber, int32_t level, int32_t legacyCode,
                            const char* text);

Handle AllocateHandle(uint32_t reportNumber, const char* name, size_t size);
Handle AllocateHandleQuiet(size_t size);
void FreeHandle(Handle handle);

// The tracked allocator: never null, throws std::bad_alloc.
void* TrackedNew(size_t size);
void TrackedDelete(void* p);

void Log(int32_t number, const char* module, const char* event, const char* text);

}  // namespace K::host
