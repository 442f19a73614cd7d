// The host's log library.
#pragma once

#include <cstdint>

extern "C" int32_t JRNL_Log(int32_t number, const char* module, const char* event,
                            const char* text);
