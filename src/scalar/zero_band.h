// The library's zero for lengths, denominators and homogeneous w.
#pragma once

namespace K {

// Values strictly between -kZeroBand and kZeroBand count as zero. Both bounds are exclusive, so
// a w of exactly 1e-12 is divided by, and a NaN is never zero.
inline constexpr double kZeroBand = 1e-12;

inline bool IsInsideZeroBand(double v) {
    return -kZeroBand < v && v < kZeroBand;
}

}  // namespace K
