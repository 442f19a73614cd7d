// The host's log library.
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

int32_t JRNL_Log(int32_t number, const char* module, const char* event, const char* text);

#ifdef __cplusplus
}
#endif
