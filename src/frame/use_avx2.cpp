#include "frame/use_avx2.h"

#include <cstdlib>

namespace K {

std::atomic<uint8_t> gAvx2Choice{0};

bool DecideAvx2() {
    const char* off = std::getenv("K_NO_AVX2");
    bool wide = false;
    if (off == nullptr || off[0] == '\0') {
        __builtin_cpu_init();
        wide = __builtin_cpu_supports("avx2");
    }
    gAvx2Choice.store(wide ? kAvx2Chosen : kBaselineChosen, std::memory_order_relaxed);
    return wide;
}

}  // namespace K
