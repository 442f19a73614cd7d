// The host's log library.
#pragma once

#include <stdint.h>

// A Windows DLL exports what is marked dllexport while it is built and its users import it;
// elsewhere every name of the shared object is visible.
#if defined(_WIN32)
#if defined(JRNL_BUILDING_LIBRARY)
#define JRNL_API __declspec(dllexport)
#else
#define JRNL_API __declspec(dllimport)
#endif
#else
#define JRNL_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

JRNL_API int32_t JRNL_Log(int32_t number, const char* module, const char* event, const char* text);

#ifdef __cplusplus
}
#endif
