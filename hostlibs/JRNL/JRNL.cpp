/*
 * Appends each JRNL_Log call to one process-wide list under a mutex, storing null strings as empty
 * and always returning 0. The test functions copy or clear that list under the same lock from any
 * thread.
 */
#include <mutex>

#include "JRNLTest.h"

namespace {

std::mutex gMutex;
std::vector<JRNLTest_Entry> gEntries;

std::string textOrEmpty(const char* s) {
    return s != nullptr ? std::string(s) : std::string();
}

}  // namespace

extern "C" int32_t JRNL_Log(int32_t number, const char* module, const char* event,
                            const char* text) {
    std::lock_guard lock(gMutex);
    gEntries.push_back({number, textOrEmpty(module), textOrEmpty(event), textOrEmpty(text)});
    return 0;
}

std::vector<JRNLTest_Entry> JRNLTest_Entries() {
    std::lock_guard lock(gMutex);
    return gEntries;
}

void JRNLTest_Clear() {
    std::lock_guard lock(gMutex);
    gEntries.clear();
}
