// The typed face calls the flat functions and throws their nonzero codes as `long`, so that a
// host's `catch (long code)` sees the same code the flat function would have returned.
#pragma once

#include <cstdint>

namespace K {

inline void ThrowIfError(int32_t code) {
    if (code != 0) throw static_cast<long>(code);
}

}  // namespace K
