#include "frame/wide_lanes.h"

#include <cstdlib>

namespace K {

namespace {

bool decide() {
    const char* off = std::getenv("K_NO_AVX2");
    if (off != nullptr && off[0] != '\0') return false;
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}

}  // namespace

bool WideLanes() {
    static const bool wide = decide();
    return wide;
}

}  // namespace K
