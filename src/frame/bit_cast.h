// std::bit_cast for every toolchain K builds with. emscripten 3.1.6's standard library has <bit>
// without it, so the compilers' builtin, of which GCC's and Clang's libraries make std::bit_cast,
// stands in everywhere.
#pragma once

#include <type_traits>

namespace K {

template <class To, class From>
requires(sizeof(To) == sizeof(From) && std::is_trivially_copyable_v<To> &&
         std::is_trivially_copyable_v<From>) constexpr To BitCast(const From& from) noexcept {
    return __builtin_bit_cast(To, from);
}

}  // namespace K
