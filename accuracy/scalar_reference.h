// Exact references for the best rational approximation and fixed point.
#pragma once

#include <cstdint>

namespace accuracy {

// 128-bit integers hold every product and cross-multiplication here exactly.
__extension__ typedef __int128 Int128;

struct Fraction {
    int64_t num;
    int64_t den;
};

// The fraction nearest to the single-precision value of x with |num| and den at most 2^30 (of
// two equally near, the smaller denominator), by exact continued fractions in 128-bit integers:
// the best is the last convergent or the largest semiconvergent within both bounds, the two
// neighbours of x among all such fractions. |x| of 2^31 or more is outside the domain; below
// 2^-32 the answer is 0/1.
Fraction BestFraction(double x);

}  // namespace accuracy
