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

void setThreadLastError(int32_t err);
// The calling thread's logging buffer and its size.
char* loggingBuffer();
inline constexpr size_t kLoggingBufferSize = 256;

// The localized text of a message of the library's table; never null.
const char* lookup(Message index);

// Reports the text in the calling thread's logging buffer.
void reportError(uint32_t reportNumber, int32_t level);
void reportErrString(uint32_t reportNumber, const char* text);
// Reports with a legacy code; the result is the caller's result.
int32_t reportVexoErrString(uint32_t reportNumber, int32_t legacyCode, const char* text);
int32_t translateAndReportException(const std::exception& e);

Handle allocateHandle(uint32_t reportNumber, const char* name, size_t size);
Handle allocateHandleQuiet(size_t size);
void freeHandle(Handle handle);

// Never null: throws std::bad_alloc.
void* trackedNew(size_t size);
void trackedDelete(void* p);

void log(const char* event, const char* text);

}  // namespace K::host
