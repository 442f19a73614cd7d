#include "frame/use_avx2.h"

#include <cstdlib>

namespace K {

namespace {

bool DecideAvx2() {
    const char* off = std::getenv("K_NO_AVX2");
    if (off != nullptr && off[0] != '\0') return false;
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}

}  // namespace

bool UseAvx2() {
    static const bool wide = DecideAvx2();
    return wide;
}

}  // namespace K
