// Test controls of the JRNL stand-in. Not part of the host's library.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "JRNL.h"

struct JRNLTest_Entry {
    int32_t number;
    std::string module;
    std::string event;
    std::string text;
};

// The log, in call order, across all threads.
JRNL_API std::vector<JRNLTest_Entry> JRNLTest_Entries();
JRNL_API void JRNLTest_Clear();
