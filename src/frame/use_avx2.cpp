#include "frame/use_avx2.h"

#include <cstdlib>

namespace K {

namespace {

bool Set(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && value[0] != '\0';
}

}  // namespace

// K_NO_AVX2 is the switch's first name, kept for the scripts that use it.
bool PortableFormsForced() {
    return Set("K_PORTABLE_FORMS") || Set("K_NO_AVX2");
}

std::atomic<uint8_t> gAvx2Choice{0};

bool DecideAvx2() {
    bool wide = false;
#if K_AVX2_FORMS
    if (!PortableFormsForced()) {
        __builtin_cpu_init();
        wide = __builtin_cpu_supports("avx2");
    }
#endif
    gAvx2Choice.store(wide ? kAvx2Chosen : kBaselineChosen, std::memory_order_relaxed);
    return wide;
}

}  // namespace K
