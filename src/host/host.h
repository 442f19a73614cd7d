// The library's only way to the host's utility library W and log library JRNL. Everything else
// in K calls these, never W or JRNL directly, so that the boundary is one file wide.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>

#include "frame/messages.h"
#include "frame/sites.h"

namespace K::host {

using Handle = void**;

void SetThreadLastError(int32_t err);
// The calling thread's logging buffer and its size.
char* LoggingBuffer();
inline constexpr size_t kLoggingBufferSize = 256;

// The localized text of a message of the library's table; never null.
const char* Lookup(Message index);

// Reports the text in the calling thread's logging buffer.
void ReportError(uint32_t reportNumber, int32_t level);
void ReportErrString(uint32_t reportNumber, const char* text);
// Reports with a legacy code; the result is the caller's result.
int32_t ReportVexoErrString(uint32_t reportNumber, int32_t legacyCode, const char* text);
int32_t TranslateAndReportException(const std::exception& e);

Handle AllocateHandle(uint32_t reportNumber, const char* name, size_t size);
Handle AllocateHandleQuiet(size_t size);
void FreeHandle(Handle handle);

// Never null: throws std::bad_alloc.
void* TrackedNew(size_t size);
void TrackedDelete(void* p);

void Log(const char* event, const char* text);

}  // namespace K::host
