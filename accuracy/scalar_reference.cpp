#include "scalar_reference.h"

#include <cmath>

namespace accuracy {
namespace {

using Int = Int128;

Int Magnitude(Int x) {
    return x < 0 ? -x : x;
}

}  // namespace

Fraction BestFraction(double x) {
    const Int kBound = Int{1} << 30;
    float f = static_cast<float>(x);
    if (std::fabs(f) < 0x1p-32f) return {0, 1};
    // |f| = m · 2^e exactly, m < 2^24: as n / d with d a power of two (at most 2^55 here).
    int e;
    float mantissa = std::frexp(std::fabs(f), &e);
    Int m = static_cast<Int>(std::ldexp(mantissa, 24));
    e -= 24;
    Int n = e >= 0 ? m << e : m, d = e >= 0 ? Int{1} : Int{1} << -e;
    const Int targetN = n, targetD = d;

    Int p0 = 0, q0 = 1, p1 = 1, q1 = 0;  // convergents h(-2) = 0/1, h(-1) = 1/0
    Int bestP = 0, bestQ = 1;
    for (;;) {
        Int a = n / d;
        Int p2 = a * p1 + p0, q2 = a * q1 + q0;
        if (p2 > kBound || q2 > kBound) {
            // The largest semiconvergent k·h(n-1) + h(n-2) within both bounds.
            Int k = a;
            if (p1 > 0) k = std::min(k, (kBound - p0) / p1);
            if (q1 > 0) k = std::min(k, (kBound - q0) / q1);
            Int sp = k * p1 + p0, sq = k * q1 + q0;
            bestP = p1, bestQ = q1;
            if (q1 == 0) {
                bestP = sp, bestQ = sq;
            } else if (k >= 1) {
                // |p/q - N/D| = |p·D - q·N| / (q·D): compare across, the smaller denominator on
                // ties.
                Int last = Magnitude(p1 * targetD - q1 * targetN) * sq;
                Int semi = Magnitude(sp * targetD - sq * targetN) * q1;
                if (semi < last || (semi == last && sq < q1)) bestP = sp, bestQ = sq;
            }
            break;
        }
        p0 = p1, q0 = q1, p1 = p2, q1 = q2;
        Int rest = n - a * d;
        n = d, d = rest;
        if (d == 0) {
            bestP = p1, bestQ = q1;
            break;
        }
    }
    int64_t num = static_cast<int64_t>(bestP);
    return {f < 0 ? -num : num, static_cast<int64_t>(bestQ)};
}

}  // namespace accuracy
