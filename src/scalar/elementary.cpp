// The fast paths of K's elementary functions, in pairs of doubles, and Ziv's rounding test.
//
// Each fast path computes its result as hi + lo with a bound on the error, proven below per
// function. When the rounding of hi + lo - error and of hi + lo + error agree, that is the
// nearest double to the true result, since rounding to nearest is monotone and the true result
// lies between them; when they disagree the true result lies too close to a midpoint between two
// doubles and the slow path of scalar/elementary_slow.h, accurate to 2^-199, decides. With error
// bounds near 2^-66 relative, the slow path is taken once in 6,000 (tan) to 55,000 (atan) calls on
// arguments in K's ranges. tan, asin and acos test first with a bound per table row relative to
// the result (scalar/elementary_bounds.h), which is cheaper to apply and settles all but one call
// in 3,000 to 12,000; those try the argument's own bound before the slow path.
#include "scalar/elementary.h"

#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "frame/bit_cast.h"
#include "frame/wide_forms.h"
#include "scalar/double_double.h"
#include "scalar/elementary_bounds.h"
#include "scalar/elementary_slow.h"
#include "scalar/elementary_tables.h"
#include "scalar/half_pi_reduction.h"
#include "scalar/wide_words.h"

// Inlined whole into each form, so that the fused form's products compile to FMA instructions.
#define K_ALWAYS_INLINE [[gnu::always_inline]] inline

namespace K {
namespace {

constexpr DoublePair kPi = {kPiPairs[0][0], kPiPairs[0][1]};
constexpr DoublePair kHalfPi = {kPiPairs[1][0], kPiPairs[1][1]};
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Below this, sin, tan, asin and atan round to x itself and cos to 1: their first terms beyond x
// (x^3/6, x^3/3) or 1 (x^2/2) stay under a quarter of the last bit, short of every midpoint.
constexpr double kTiny = 0x1p-27;

// i/128 nearest t in [0, 1.5], as its index i and h = t - i/128 (exact: t lies within 1/256 of
// i/128). Adding 1.5·2^45 rounds t to a multiple of 1/128, whose count is then the low bits of
// the sum: a shorter chain of dependent operations than a conversion to an integer and back.
struct Step {
    uint32_t index;
    double h;
};

constexpr double kStepShift = 0x1.8p52 / kSteps;

K_ALWAYS_INLINE Step NearestStep(double t) {
    const double shifted = t + kStepShift;
    return {static_cast<uint32_t>(K::BitCast<uint64_t>(shifted) & 0xFFF),
            t - (shifted - kStepShift)};
}

// x with its sign flipped when `negative`, without a branch (the sign of sin and cos follows the
// quadrant, which random arguments make unpredictable).
K_ALWAYS_INLINE double WithSign(double x, bool negative) {
    return K::BitCast<double>(K::BitCast<uint64_t>(x) ^ (uint64_t{negative} << 63));
}

// The slow path's answer (signed), or should it not decide either (never seen in 10^8 random
// arguments per function), the fast path's nearest.
template <typename Slow>
[[gnu::noinline, gnu::cold]] double Slowly(DoublePair v, bool negative, Slow slow) {
    const std::optional<double> exact = slow();
    return exact ? *exact : WithSign(v.hi + v.lo, negative);
}

// Whether hi + lo, known within `error`, rounds as hi: when hi + lo - error and hi + lo + error
// round alike, so does the true value. |lo| is at most 2^-50·|hi| (the pairs are normalized or
// within a few units of hi's last bit) and `error` at least 2^-70·|hi|, so the rounding of
// lo ± error, 2^-103·|hi|, is far below `error`.
K_ALWAYS_INLINE bool Settles(DoublePair v, double error) {
    return v.hi + (v.lo - error) == v.hi + (v.lo + error);
}

// The fast path's answer when it is sure, else the slow path's. The pair is normalized (hi is the
// nearest double to hi + lo), so the answer, when sure, is hi: a caller's next operations need
// not wait for the test.
template <typename Slow>
K_ALWAYS_INLINE double Settled(DoublePair v, double error, bool negative, Slow slow) {
    if (!Settles(v, error)) [[unlikely]]
        return Slowly(v, negative, slow);
    return WithSign(v.hi, negative);
}

DoublePair Negated(DoublePair v) {
    return {-v.hi, -v.lo};
}

// a + b for pairs whose sum loses no leading bits (same signs, or one at least twice the other),
// normalized.
DoublePair Sum(DoublePair a, DoublePair b) {
    const DoublePair s = TwoSum(a.hi, b.hi);
    return FastTwoSum(s.hi, s.lo + (a.lo + b.lo));
}

DoublePair Less(DoublePair c, DoublePair v) {
    return Sum(c, Negated(v));
}

// ---- Reduction, sine, cosine ----------------------------------------------------------------

// |x| = k·pi/2 + r: r as a pair (|r.lo| below 2^-46 and 2^-16·|r.hi|), k mod 4, and a bound on
// r's absolute error.
struct Reduction {
    DoublePair r;
    uint32_t quadrant;
    double error;
};

// k·pi/2 with the pieces of pi/2 is exact in its first two products up to this k.
constexpr double kSmallMultiples = 0x1p20;
// Below this |r| the small reduction's absolute error could be large against r.
constexpr double kNearMultiple = 0x1p-30;
constexpr double kRoundToInteger = 0x1.8p52;  // x + this - this rounds x to an integer
// The top 53 bits of 2/pi, an approximation good enough for choosing k.
constexpr double kTwoOverPi = static_cast<double>(kTwoOverPiBits[0] >> 11) * 0x1p-53;

// Payne and Hanek's reduction for any |x| > pi/4: the 256-bit fraction f of the quarter turn,
// whose leading 117 bits make a pair, times pi/2 as a pair. No double comes closer than 2^-61 to
// a multiple of pi/2, so f >= 2^-62 and its 256 bits hold more than 190 significant ones; the
// pair keeps f within 2^-105 relative and the product within 2^-102.
[[gnu::noinline]] Reduction ReduceLarge(double ax) {
    const HalfPiReduction reduced = ReduceByHalfPi(ax);
    const uint64_t words[4] = {reduced.fraction[3], reduced.fraction[2], reduced.fraction[1],
                               reduced.fraction[0]};
    int32_t top = -1;  // the leading bit of f, counted from the bottom of the 256
    for (int i = 3; i >= 0 && top < 0; --i)
        if (words[i] != 0) top = 64 * i + 63 - std::countl_zero(words[i]);
    if (top < 0) return {{0.0, 0.0}, reduced.quadrant, 0.0};
    const uint64_t leading = WindowOf(words, 4, top - 52) & ((uint64_t{1} << 53) - 1);
    const uint64_t next = WindowOf(words, 4, top - 116);
    const double fHi = std::ldexp(static_cast<double>(leading), top - 52 - 256);
    const double fLo = std::ldexp(static_cast<double>(next), top - 116 - 256);
    const DoublePair p = TwoProduct(fHi, kHalfPi.hi);
    DoublePair r = FastTwoSum(p.hi, p.lo + (fHi * kHalfPi.lo + fLo * kHalfPi.hi));
    if (reduced.fractionNegative) r = Negated(r);
    return {r, reduced.quadrant, std::fabs(r.hi) * 0x1p-100};
}

// Cody and Waite's reduction by pi/2 in three pieces for |x| below 2^20: x - k·p0 and k·p1 are
// exact, their difference is summed exactly, and the third piece's product and sum round once
// each, so r's error is below k·2^-120 + 2^-107 (pi/2 - p0 - p1 - p2 < 2^-122).
template <bool kFused>
K_ALWAYS_INLINE Reduction Reduce(double ax) {
    if (ax <= kHalfPi.hi / 2) return {{ax, 0.0}, 0, 0.0};
    if (ax < kSmallMultiples) {
        const double shifted = MulAdd<kFused>(ax, kTwoOverPi, kRoundToInteger);
        const double k = shifted - kRoundToInteger;
        const uint32_t quadrant = static_cast<uint32_t>(K::BitCast<uint64_t>(shifted) & 3);
        const double r1 = MulAdd<kFused>(-k, kHalfPiPieces[0], ax);  // exact either way
        const DoublePair a = TwoSum(r1, -(k * kHalfPiPieces[1]));
        // Left unnormalized, lo below 2^-46: the evaluation takes it to first order.
        if (std::fabs(a.hi) >= kNearMultiple)
            return {{a.hi, MulAdd<kFused>(-k, kHalfPiPieces[2], a.lo)},
                    quadrant,
                    k * 0x1p-119 + 0x1p-106};
    }
    return ReduceLarge(ax);
}

// A·cos(h) + B·sin(h) for |h| <= 2^-8 (plus the slack of rounding): sin(a + h) with
// A = sin(a), B = cos(a), and cos(a + h) with A = cos(a), B = -sin(a). With c = 1 - cos(h) and
// s = h - sin(h) that is A + B·h - A·c - B·s: A + B·h exactly as a pair, the rest in doubles.
//
// Error: c < 2^-17 through its term h^8 (the next is below 2^-100) and s <= |h|·h²/6 <=
// 2^-18.5·|h| through h^7 (the next below 2^-80·|h|), each within a few units of 2^-53 of itself;
// A·c and B·s round within 2^-70·|A| and 2^-71.5·|B·h|, and so do the sums of the small terms.
// A model of each operation's rounding (both forms), evaluated for every table row, both
// functions, 513 values of h and r's low part at its extremes, reaches 0.87 of
// 2^-67·|A| + 2^-68·|h|, the bound used; |A| is at most twice the result for the table points used
// (sin(a) against sin(a - 2^-8) from a = 1/128 up; cos(a) against cos(a + 2^-8) below
// pi/4 + 2^-7) and |h| at most the result's double: 2^-65.4 relative.
template <bool kFused>
K_ALWAYS_INLINE DoublePair Rotated(const double* A, const double* B, double h, double hLo, double c,
                                   double s) {
    const double aHi = A[0], aLo = A[1], bHi = B[0], bLo = B[1];
    const DoublePair p = Product<kFused>(bHi, h);
    const DoublePair u = FastTwoSum(aHi, p.hi);  // |A| >= 2^-7 > |B·h| unless A = 0
    // Summed as a tree for a short chain of dependent additions; the last sum, with A·c, is the
    // one that rounds at its size.
    const double small = MulAdd<kFused>(bLo, h, bHi * hLo) + (p.lo + aLo);
    const double t = (small + (u.lo - bHi * s)) - aHi * c;
    return FastTwoSum(u.hi, t);
}

// The terms of the rotation by h and the table entry of the point a = i/128 nearest r >= 0.
struct Rest {
    const double* entry;  // sin(a) hi, lo, cos(a) hi, lo, -sin(a) hi, lo
    double h, hLo, c, s;
};

template <bool kFused>
K_ALWAYS_INLINE Rest RestOf(DoublePair r) {
    const auto [i, h] = NearestStep(r.hi);
    // Estrin's scheme, for short chains of dependent operations.
    const double h2 = h * h;
    const double h4 = h2 * h2;
    const double cPolynomial = MulAdd<kFused>(h4, MulAdd<kFused>(h2, -1.0 / 40320, 1.0 / 720),
                                              MulAdd<kFused>(h2, -1.0 / 24, 0.5));
    const double c = MulAdd<kFused>(h2, cPolynomial, h * r.lo);
    // With r.lo to first order in both: c(h + lo) = c(h) + h·lo, s(h + lo) = s(h) + h²/2·lo.
    const double sPolynomial =
        MulAdd<kFused>(h4, 1.0 / 5040, MulAdd<kFused>(h2, -1.0 / 120, 1.0 / 6));
    const double s = MulAdd<kFused>(h * h2, sPolynomial, h2 * r.lo * 0.5);
    return {kSineCosineTable[i], h, r.lo, c, s};
}

// The error bound of sin and cos of a reduced argument, from the table entry and h (known early,
// so the bound does not wait for the result): kRotationErrorOfA·|A| + kRotationErrorOfH·|h|.
constexpr double kRotationErrorOfA = 0x1p-67;
constexpr double kRotationErrorOfH = 0x1p-68;

K_ALWAYS_INLINE double SineCosineError(const double* A, double h) {
    return std::fabs(A[0]) * kRotationErrorOfA + std::fabs(h) * kRotationErrorOfH;
}

// The reduction of x and the table point of its remainder, shared by sin(x) and cos(x).
struct Reduced {
    Reduction reduction;
    bool rNegative;
    Rest rest;
};

template <bool kFused>
K_ALWAYS_INLINE Reduced ReducedOf(double x) {
    const Reduction reduction = Reduce<kFused>(std::fabs(x));
    const bool rNegative = reduction.r.hi < 0;
    const DoublePair r = {std::fabs(reduction.r.hi), rNegative ? -reduction.r.lo : reduction.r.lo};
    return {reduction, rNegative, RestOf<kFused>(r)};
}

// sin(x) or cos(x) from the reduction: the quadrant chooses which of sin(|r|) and cos(|r|) and the
// sign, as in the slow path. The reduction's error enters once (both derivatives are at most 1).
template <bool kFused>
K_ALWAYS_INLINE double SineOrCosineOf(const Reduced& reduced, double x, bool cosine) {
    const uint32_t q = reduced.reduction.quadrant;
    const bool useCosine = ((q & 1u) != 0) != cosine;
    const Rest& rest = reduced.rest;
    // cos(r) = cos(a)·cos(h) - sin(a)·sin(h), sin(r) = sin(a)·cos(h) + cos(a)·sin(h).
    const double* A = rest.entry + (useCosine ? 2 : 0);
    const double* B = rest.entry + (useCosine ? 4 : 2);
    const DoublePair v = Rotated<kFused>(A, B, rest.h, rest.hLo, rest.c, rest.s);
    bool negative;
    if (cosine) {
        negative = (q == 1 || q == 2) != ((q & 1u) != 0 && reduced.rNegative);
    } else {
        negative = (q >= 2) != ((q & 1u) == 0 && reduced.rNegative);
        negative = negative != std::signbit(x);
    }
    return Settled(v, SineCosineError(A, rest.h) + reduced.reduction.error, negative,
                   [=] { return SlowSineOrCosine(x, cosine); });
}

template <bool kFused>
K_ALWAYS_INLINE double SineOrCosine(double x, bool cosine) {
    return SineOrCosineOf<kFused>(ReducedOf<kFused>(x), x, cosine);
}

template <bool kFused>
K_ALWAYS_INLINE double SineForm(double x) {
    if (!(std::fabs(x) >= kTiny)) return x;  // NaN and ±0 too
    if (std::isinf(x)) return kNaN;
    return SineOrCosine<kFused>(x, false);
}

template <bool kFused>
K_ALWAYS_INLINE double CosineForm(double x) {
    if (!(std::fabs(x) >= kTiny)) return x != x ? x : 1.0;
    if (std::isinf(x)) return kNaN;
    return SineOrCosine<kFused>(x, true);
}

// Both from one reduction.
template <bool kFused>
K_ALWAYS_INLINE SineAndCosine SineCosineForm(double x) {
    if (!(std::fabs(x) >= kTiny)) return {x, x != x ? x : 1.0};
    if (std::isinf(x)) return {kNaN, kNaN};
    const Reduced reduced = ReducedOf<kFused>(x);
    return {SineOrCosineOf<kFused>(reduced, x, false), SineOrCosineOf<kFused>(reduced, x, true)};
}

// ---- Series: tangent, arctangent, arcsine, arccosine ----------------------------------------

// A value as a pair and a bound on its absolute error.
struct Estimate {
    DoublePair value;
    double error;
};

// origin + m·(f(a + h + hLo) - f(a)), with f(a + h) = c0 + c1·h + ... + c9·h^9 the Taylor series
// at a table point a (c0 and c1 as pairs, then c2 to c9), for |h| <= 2^-8, |hLo| <= 2^-52·|a + h|
// and m one of ±1, ±2: origin + m·c1·h as an exact sum, the rest in doubles, c2 + c3·h + ... by
// Estrin's scheme for a short chain of dependent operations. The origin is f(a) itself, or
// pi/2 - f(a), pi - 2·f(a) ... from a table of its own, so that the functions built from asin and
// atan need no further sum of pairs. Products by m are exact. The pair is normalized. The callers
// with an exact argument pass hLo = 0, and its terms fold away. Its error: SeriesBound
// (scalar/elementary_bounds.h).
template <bool kFused>
K_ALWAYS_INLINE DoublePair Series(const double* origin, double m, const double* c, double h,
                                  double hLo) {
    const double c1 = m * c[2];
    const DoublePair p = Product<kFused>(c1, h);
    // |origin| >= 2^-7 > |m·c1·h| unless the origin is 0 (f(0) = 0).
    const DoublePair s = FastTwoSum(origin[0], p.hi);
    const double h2 = h * h;
    const double h4 = h2 * h2;
    const double low =
        MulAdd<kFused>(h2, MulAdd<kFused>(c[7], h, c[6]), MulAdd<kFused>(c[5], h, c[4]));
    const double high =
        MulAdd<kFused>(h2, MulAdd<kFused>(c[11], h, c[10]), MulAdd<kFused>(c[9], h, c[8]));
    const double rest = MulAdd<kFused>(h4, high, low);
    double small = MulAdd<kFused>(m * c[3], h, origin[1]) + (p.lo + s.lo);
    if (hLo != 0) small += m * (hLo * MulAdd<kFused>(2 * c[4], h, c[2]));
    return FastTwoSum(s.hi, MulAdd<kFused>(m * h2, rest, small));
}

template <bool kFused>
K_ALWAYS_INLINE Estimate TaylorSum(const double* origin, double m, const double* c, double h,
                                   double hLo) {
    return {Series<kFused>(origin, m, c, h, hLo), SeriesBound<kFused>(origin[0], m, c, h)};
}

// tan(r) for 0 <= r <= pi/4 + 2^-8 and |rLo| <= 2^-52·r, with its row's bound or (kByRow false)
// its own.
template <bool kFused, bool kByRow>
K_ALWAYS_INLINE Estimate TangentOfReduced(double r, double rLo) {
    const auto [i, h] = NearestStep(r);
    const double* row = kTangentTaylor[i];
    const DoublePair v = Series<kFused>(row, 1.0, row, h, rLo);
    return {v, kByRow ? v.hi * kTangentBounds[i] : SeriesBound<kFused>(row[0], 1.0, row, h)};
}

// tan(x): tan(r) by its Taylor series at the table point i/128 nearest |r| (Series above), and
// -1/tan(r) in the odd quadrants by one division (its residual exact). The reduction's error
// enters at most twice (tan' = 1 + tan² <= 2 for |r| <= pi/4 + 2^-8); that of the quotient is
// the relative error of tan(r) and 2^-98. Settled first by the row's bound, then where that
// leaves the answer open by the argument's own, as asin and acos (SettledSeries).
template <bool kFused, bool kByRow = true>
K_ALWAYS_INLINE double TangentForm(double x) {
    if (!(std::fabs(x) >= kTiny)) return x;
    if (std::isinf(x)) return kNaN;
    const Reduction reduced = Reduce<kFused>(std::fabs(x));
    // Normalized, so that the series may take its low part to first order.
    const DoublePair r = FastTwoSum(reduced.r.hi, reduced.r.lo);
    const bool rNegative = r.hi < 0;
    Estimate v = TangentOfReduced<kFused, kByRow>(std::fabs(r.hi), rNegative ? -r.lo : r.lo);
    v.error += 2 * reduced.error;
    bool negative = rNegative != std::signbit(x);
    if ((reduced.quadrant & 1u) != 0) {
        const double inverse = 1.0 / v.value.hi;
        const DoublePair e = Product<kFused>(inverse, v.value.hi);
        const double lo = (((1.0 - e.hi) - e.lo) - inverse * v.value.lo) * inverse;
        v = {FastTwoSum(inverse, lo),
             std::fabs(inverse) * (v.error * std::fabs(inverse) + 0x1p-98)};
        negative = !negative;
    }
    return Settled(v.value, v.error, negative, [=] {
        if constexpr (kByRow) return std::optional(TangentForm<kFused, false>(x));
        return SlowTangent(x);
    });
}

// 1/x as a pair for 1 <= x < 2^995, within 2^-104 relative.
template <bool kFused>
K_ALWAYS_INLINE DoublePair Inverse(double x) {
    const double inverse = 1.0 / x;
    const DoublePair e = Product<kFused>(inverse, x);
    return {inverse, ((1.0 - e.hi) - e.lo) * inverse};
}

// Above this atan(x) rounds to pi/2: pi/2 - 1/x lies within 2^-53 of pi/2, between fl(pi/2) and
// the midpoint above it.
constexpr double kArctangentFlat = 0x1p53;

template <bool kFused>
K_ALWAYS_INLINE double ArctangentForm(double x) {
    const double ax = std::fabs(x);
    if (!(ax >= kTiny)) return x;
    if (ax > kArctangentFlat) return std::copysign(kHalfPi.hi, x);
    Estimate v;
    if (ax <= 1.0) {
        const auto [i, h] = NearestStep(ax);
        v = TaylorSum<kFused>(kArctangentTaylor[i], 1.0, kArctangentTaylor[i], h, 0.0);
    } else {  // pi/2 - atan(1/x)
        const DoublePair inverse = Inverse<kFused>(ax);
        const auto [i, h] = NearestStep(inverse.hi);
        v = TaylorSum<kFused>(kArctangentOrigins[i] + kHalfPiLess, -1.0, kArctangentTaylor[i], h,
                              inverse.lo);
    }
    return Settled(v.value, v.error, std::signbit(x), [=] { return SlowArctangent(x); });
}

// sqrt((1 - y)/2) as a pair for 1/2 < y <= 1, through the exact residual of its square ((1 - y)/2
// is exact): acos(y) = 2·asin of it, and asin(y) = pi/2 - 2·asin of it.
template <bool kFused>
K_ALWAYS_INLINE DoublePair HalfAngleSine(double y) {
    const double w = (1.0 - y) * 0.5;
    const double root = std::sqrt(w);
    const DoublePair square = Product<kFused>(root, root);
    return {root, w == 0 ? 0.0 : ((w - square.hi) - square.lo) / (2.0 * root)};
}

// asin between 1/2 and 1 - 2^-5 by the series of its cells of u = 1 - x (exact), 64 to a binade
// of u: no square root, whose wait would dominate. Above, through sqrt((1 - x)/2).
constexpr double kNearOne = 0x1p-5;

struct Cell {
    uint32_t row;
    double t;  // u less the cell's centre, exact (same binade)
};

// The row of u in [2^-5, 2^-1): its exponent and first six bits; the centre keeps those bits and
// sets the seventh.
K_ALWAYS_INLINE Cell NearOneCell(double u) {
    constexpr int kCellBits = 46;  // 52 fraction bits less the six of the cell
    constexpr uint64_t kFirstBinade = uint64_t{1023 - 5} << 6;
    const uint64_t bits = K::BitCast<uint64_t>(u);
    const double centre =
        K::BitCast<double>((bits >> kCellBits << kCellBits) | uint64_t{1} << (kCellBits - 1));
    return {static_cast<uint32_t>((bits >> kCellBits) - kFirstBinade), u - centre};
}

// A series to sum (Series' arguments), with SeriesBound's leading factor and its row's bound.
struct SeriesTerms {
    const double* origin;
    double m;
    const double* c;
    double h, hLo, leading, rowBound;
};

// The series settled by its row's bound, or by its own tighter bound (kByRow false): the forms of
// asin and acos take the row's, and where that leaves the answer open (1 argument in a few
// thousand) they try again with the argument's own before the slow path.
template <bool kFused, bool kByRow, typename Slow>
K_ALWAYS_INLINE double SettledSeries(const SeriesTerms& s, bool negative, Slow slow) {
    const DoublePair v = Series<kFused>(s.origin, s.m, s.c, s.h, s.hLo);
    const double error =
        kByRow ? v.hi * s.rowBound : SeriesBound<kFused>(s.origin[0], s.m, s.c, s.h, s.leading);
    return Settled(v, error, negative, slow);
}

template <bool kFused, bool kByRow = true>
K_ALWAYS_INLINE double ArcsineForm(double x) {
    const double ax = std::fabs(x);
    if (!(ax >= kTiny)) return x;
    if (ax > 1.0) return kNaN;
    const bool negative = std::signbit(x);
    const auto slow = [=] {
        if constexpr (kByRow) return std::optional(ArcsineForm<kFused, false>(x));
        return SlowArcsine(x);
    };
    if (ax <= 0.5) {
        const auto [i, h] = NearestStep(ax);
        return SettledSeries<kFused, kByRow>(
            {kArcsineTaylor[i], 1.0, kArcsineTaylor[i], h, 0.0, kSeriesLeading, kArcsineBounds[i]},
            negative, slow);
    }
    if (const double u = 1.0 - ax; u >= kNearOne) {
        const auto [row, t] = NearOneCell(u);
        return SettledSeries<kFused, kByRow>({kArcsineNearOne[row], 1.0, kArcsineNearOne[row], t,
                                              0.0, kNearOneLeading, kArcsineNearOneBounds[row]},
                                             negative, slow);
    }
    const DoublePair t = HalfAngleSine<kFused>(ax);
    const auto [i, h] = NearestStep(t.hi);
    return SettledSeries<kFused, kByRow>(
        {kArcsineOrigins[i] + kHalfPiLessTwice, -2.0, kArcsineTaylor[i], h, t.lo, kSeriesLeading,
         kArcsineHalfAngleBounds[i]},
        negative, slow);
}

// acos(x) = pi/2 - asin(x) for |x| <= 1 - 2^-5 (pi/2 + asin(|x|) below 0), 2·asin(t) above, and
// pi - 2·asin(t) below -(1 - 2^-5), t = sqrt((1 - |x|)/2).
template <bool kFused, bool kByRow = true>
K_ALWAYS_INLINE double ArccosineForm(double x) {
    const double ax = std::fabs(x);
    if (x != x) return x;
    if (ax > 1.0) return kNaN;
    // The sign of x indexes the origins, the bounds and m, rather than choosing between two
    // copies of each branch: random signs would mispredict half the choices.
    const size_t negative = std::signbit(x);
    static constexpr double kM[2] = {-1.0, 1.0};
    const double m = kM[negative];
    const size_t column = negative != 0 ? kHalfPiMoreAsin : kHalfPiLess;
    const auto slow = [=] {
        if constexpr (kByRow) return std::optional(ArccosineForm<kFused, false>(x));
        return SlowArccosine(x);
    };
    if (ax <= 0.5) {
        const auto [i, h] = NearestStep(ax);
        return SettledSeries<kFused, kByRow>({kArcsineOrigins[i] + column, m, kArcsineTaylor[i], h,
                                              0.0, kSeriesLeading, kArccosineBounds[negative][i]},
                                             false, slow);
    }
    if (const double u = 1.0 - ax; u >= kNearOne) {
        const auto [row, t] = NearOneCell(u);
        return SettledSeries<kFused, kByRow>(
            {kArcsineNearOneOrigins[row] + column, m, kArcsineNearOne[row], t, 0.0, kNearOneLeading,
             kArccosineNearOneBounds[negative][row]},
            false, slow);
    }
    const DoublePair t = HalfAngleSine<kFused>(ax);
    const auto [i, h] = NearestStep(t.hi);
    // 2·asin(a), doubled from the row (exact), or pi - 2·asin(a).
    const double twice[2] = {2 * kArcsineTaylor[i][0], 2 * kArcsineTaylor[i][1]};
    return SettledSeries<kFused, kByRow>(
        {negative != 0 ? kArcsineOrigins[i] + kPiLessTwice : twice, 2 * -m, kArcsineTaylor[i], h,
         t.lo, kSeriesLeading, kArccosineHalfAngleBounds[negative][i]},
        false, slow);
}

// Below this ratio atan(t) = t - t^3/3 rounds as t does: no quotient of two doubles lies within
// t^2/3 relative of a midpoint in the normal range, and none is a midpoint there (a midpoint
// has 54 significant bits).
constexpr double kRatioTiny = 0x1p-60;
constexpr double kSmallestNormal = std::numeric_limits<double>::min();

// The nearest double to n/d - (a little) for n/d < 2^-1021, where its nearest may be subnormal:
// the quotient of the significands in integers, rounded down at a midpoint.
double SubnormalRatio(double n, double d) {
    const auto parts = [](double v) {
        if (v >= kSmallestNormal) return PartsOf(v);
        return DoubleParts{K::BitCast<uint64_t>(v), -1074};
    };
    const auto [mn, en] = parts(n);
    const auto [md, ed] = parts(d);
    // n/d = (mn/md)·2^(en - ed); in units of 2^-1074 that is mn·2^shift / md.
    const int32_t shift = en - ed + 1074;
    if (shift <= -53) return 0.0;  // below 2^-1075
    const UInt128 numerator = shift >= 0 ? UInt128{mn} << shift : UInt128{mn};
    const UInt128 denominator = shift >= 0 ? UInt128{md} : UInt128{md} << -shift;
    uint64_t units = static_cast<uint64_t>(numerator / denominator);
    // Half rounds down: the true value lies below the quotient.
    if (2 * (numerator % denominator) > denominator) ++units;
    return static_cast<double>(units) * 0x1p-1074;
}

// The special cases of the C standard's atan2 for a zero or infinite argument (none is NaN).
double Arctangent2Special(double y, double x) {
    if (y == 0) return std::signbit(x) ? std::copysign(kPi.hi, y) : y;
    if (x == 0) return std::copysign(kHalfPi.hi, y);
    if (std::isinf(y)) {
        if (!std::isinf(x)) return std::copysign(kHalfPi.hi, y);
        return std::copysign(x > 0 ? kPiPairs[2][0] : kPiPairs[3][0], y);
    }
    return x > 0 ? std::copysign(0.0, y) : std::copysign(kPi.hi, y);  // x infinite
}

// atan2(y, x): atan(t) of the ratio t <= 1 of the smaller of |y|, |x| to the larger, then
// pi/2 - that when |y| is the larger, pi - that when x < 0, and pi/2 + that for both. t as a
// pair within 2^-103 relative (both arguments scaled by a power of two to keep the exact
// product's parts normal), the rest as for atan.
template <bool kFused>
K_ALWAYS_INLINE double Arctangent2Form(double y, double x) {
    // A NaN argument is the answer, y's first: a sum of both would leave the choice to the
    // operands' order in the instruction, which the compiler may swap.
    if (y != y) return y + y;
    if (x != x) return x + x;
    if (x == 0 || y == 0 || std::isinf(x) || std::isinf(y)) return Arctangent2Special(y, x);
    const double ax = std::fabs(x), ay = std::fabs(y);
    const bool swapped = ay > ax, behind = std::signbit(x);
    double n = swapped ? ax : ay, d = swapped ? ay : ax;
    const bool negative = std::signbit(y);
    Estimate v;
    if (n < d * kRatioTiny) {
        if (!swapped && !behind) {
            const double t = n / d < 2 * kSmallestNormal ? SubnormalRatio(n, d) : n / d;
            return negative ? -t : t;
        }
        v = {{n / d, 0.0}, 0x1p-110};  // 2^-113 absolute, against results above 1.5
        if (swapped) v = {Less(kHalfPi, v.value), v.error};
        if (behind) v = {Less(kPi, v.value), v.error};
    } else {
        if (d > 0x1p990) {
            n *= 0x1p-64;
            d *= 0x1p-64;
        } else if (n < 0x1p-900) {
            n *= 0x1p128;
            d *= 0x1p128;
        }
        // The quotient by one division, its residual through the reciprocal, computed alongside.
        const double inverse = 1.0 / d;
        const double tHi = n / d;
        const DoublePair e = Product<kFused>(tHi, d);
        const auto [i, h] = NearestStep(tHi);
        const double* row = kArctangentTaylor[i];
        const double* origin = !swapped
                                   ? (behind ? kArctangentOrigins[i] + kPiLess : row)
                                   : kArctangentOrigins[i] + (behind ? kHalfPiMore : kHalfPiLess);
        v = TaylorSum<kFused>(origin, swapped != behind ? -1.0 : 1.0, row, h,
                              ((n - e.hi) - e.lo) * inverse);
    }
    return Settled(v.value, v.error, negative, [=] { return SlowArctangent2(y, x); });
}

// ---- Four sines at once ---------------------------------------------------------------------

#if K_AVX2_FORMS
#define K_LANES [[gnu::target("avx2,fma")]]

// The sine's fused form in the four lanes of an AVX2 register: the same reduction, table, rotation
// and error bound, each operation the scalar form's, so that each lane's pair and rounding test
// are those of Sine's fused form (a lane whose argument is not reduced takes k = 0, whose bound is
// 2^-106 larger). Tiny arguments are their own sines, as in Sine. Lanes the scalar form would not
// take through the small reduction (huge, within 2^-30 of a multiple of pi/2, infinite, NaN) and
// lanes whose test fails are left to Sine; the others' answers are the nearest doubles, as
// Sine's.
struct SineLanes {
    __m256d value;
    int settled;  // lane i's bit set when value holds its answer
};

K_LANES inline __m256d Broadcast(double x) {
    return _mm256_set1_pd(x);
}

K_LANES inline __m256d Absolute(__m256d x) {
    return _mm256_andnot_pd(Broadcast(-0.0), x);
}

K_LANES SineLanes FourSines(__m256d x) {
    const __m256d ax = Absolute(x);
    // Reduction by pi/2 in three pieces.
    const __m256d roundToInteger = Broadcast(kRoundToInteger);
    const __m256d shifted = _mm256_fmadd_pd(ax, Broadcast(kTwoOverPi), roundToInteger);
    const __m256d k = _mm256_sub_pd(shifted, roundToInteger);
    const __m256i quadrant = _mm256_and_si256(_mm256_castpd_si256(shifted), _mm256_set1_epi64x(3));
    const __m256d r1 = _mm256_fnmadd_pd(k, Broadcast(kHalfPiPieces[0]), ax);
    const __m256d b =
        _mm256_sub_pd(_mm256_setzero_pd(), _mm256_mul_pd(k, Broadcast(kHalfPiPieces[1])));
    const __m256d sum = _mm256_add_pd(r1, b);  // TwoSum(r1, b)
    const __m256d bPart = _mm256_sub_pd(sum, r1);
    const __m256d aPart = _mm256_sub_pd(sum, bPart);
    const __m256d sumLo = _mm256_add_pd(_mm256_sub_pd(r1, aPart), _mm256_sub_pd(b, bPart));
    const __m256d usable =
        _mm256_and_pd(_mm256_and_pd(_mm256_cmp_pd(ax, Broadcast(kTiny), _CMP_GE_OQ),
                                    _mm256_cmp_pd(ax, Broadcast(kSmallMultiples), _CMP_LT_OQ)),
                      _mm256_cmp_pd(Absolute(sum), Broadcast(kNearMultiple), _CMP_GE_OQ));
    const __m256d rNegative = _mm256_and_pd(sum, Broadcast(-0.0));
    const __m256d r = Absolute(sum);
    const __m256d rLo =
        _mm256_xor_pd(_mm256_fnmadd_pd(k, Broadcast(kHalfPiPieces[2]), sumLo), rNegative);
    const __m256d reductionError = _mm256_fmadd_pd(k, Broadcast(0x1p-119), Broadcast(0x1p-106));
    // The table point nearest r and the terms of the rotation by h.
    const __m256d stepShift = Broadcast(kStepShift);
    const __m256d stepped = _mm256_add_pd(r, stepShift);
    // An unusable lane's index is any: kept within the table (the low word's minimum; the high
    // word is 0).
    const __m256i index =
        _mm256_min_epu32(_mm256_and_si256(_mm256_castpd_si256(stepped), _mm256_set1_epi64x(0xFFF)),
                         _mm256_set1_epi64x(std::size(kSineCosineTable) - 1));
    const __m256d h = _mm256_sub_pd(r, _mm256_sub_pd(stepped, stepShift));
    const __m256d h2 = _mm256_mul_pd(h, h);
    const __m256d h4 = _mm256_mul_pd(h2, h2);
    const __m256d cPolynomial =
        _mm256_fmadd_pd(h4, _mm256_fmadd_pd(h2, Broadcast(-1.0 / 40320), Broadcast(1.0 / 720)),
                        _mm256_fmadd_pd(h2, Broadcast(-1.0 / 24), Broadcast(0.5)));
    const __m256d c = _mm256_fmadd_pd(h2, cPolynomial, _mm256_mul_pd(h, rLo));
    const __m256d sPolynomial = _mm256_fmadd_pd(
        h4, Broadcast(1.0 / 5040), _mm256_fmadd_pd(h2, Broadcast(-1.0 / 120), Broadcast(1.0 / 6)));
    const __m256d s = _mm256_fmadd_pd(_mm256_mul_pd(h, h2), sPolynomial,
                                      _mm256_mul_pd(_mm256_mul_pd(h2, rLo), Broadcast(0.5)));
    // A = sin(a), B = cos(a) in even quadrants, A = cos(a), B = -sin(a) in odd ones: four
    // consecutive doubles of the row, loaded per lane and transposed.
    const __m256i odd = _mm256_and_si256(quadrant, _mm256_set1_epi64x(1));
    const __m256i twice = _mm256_add_epi64(index, index);  // 6·index + 2·odd
    const __m256i offset = _mm256_add_epi64(_mm256_add_epi64(twice, _mm256_slli_epi64(twice, 1)),
                                            _mm256_add_epi64(odd, odd));
    const double* table = &kSineCosineTable[0][0];
    const __m256d row0 = _mm256_loadu_pd(table + _mm256_extract_epi64(offset, 0));
    const __m256d row1 = _mm256_loadu_pd(table + _mm256_extract_epi64(offset, 1));
    const __m256d row2 = _mm256_loadu_pd(table + _mm256_extract_epi64(offset, 2));
    const __m256d row3 = _mm256_loadu_pd(table + _mm256_extract_epi64(offset, 3));
    const __m256d even01 = _mm256_unpacklo_pd(row0, row1), odd01 = _mm256_unpackhi_pd(row0, row1);
    const __m256d even23 = _mm256_unpacklo_pd(row2, row3), odd23 = _mm256_unpackhi_pd(row2, row3);
    const __m256d aHi = _mm256_permute2f128_pd(even01, even23, 0x20);
    const __m256d aLo = _mm256_permute2f128_pd(odd01, odd23, 0x20);
    const __m256d bHi = _mm256_permute2f128_pd(even01, even23, 0x31);
    const __m256d bLo = _mm256_permute2f128_pd(odd01, odd23, 0x31);
    // The rotation: A + B·h exactly, the rest in doubles, as Rotated.
    const __m256d p = _mm256_mul_pd(bHi, h);
    const __m256d pLo = _mm256_fmsub_pd(bHi, h, p);
    const __m256d uHi = _mm256_add_pd(aHi, p);
    const __m256d uLo = _mm256_sub_pd(p, _mm256_sub_pd(uHi, aHi));
    const __m256d small =
        _mm256_add_pd(_mm256_fmadd_pd(bLo, h, _mm256_mul_pd(bHi, rLo)), _mm256_add_pd(pLo, aLo));
    const __m256d t = _mm256_sub_pd(_mm256_add_pd(small, _mm256_sub_pd(uLo, _mm256_mul_pd(bHi, s))),
                                    _mm256_mul_pd(aHi, c));
    const __m256d hi = _mm256_add_pd(uHi, t);
    const __m256d lo = _mm256_sub_pd(t, _mm256_sub_pd(hi, uHi));
    // The rounding test with SineCosineError's bound.
    const __m256d error =
        _mm256_add_pd(_mm256_fmadd_pd(Absolute(aHi), Broadcast(kRotationErrorOfA),
                                      _mm256_mul_pd(Absolute(h), Broadcast(kRotationErrorOfH))),
                      reductionError);
    const __m256d low = _mm256_add_pd(hi, _mm256_sub_pd(lo, error));
    const __m256d high = _mm256_add_pd(hi, _mm256_add_pd(lo, error));
    const __m256d settled = _mm256_and_pd(usable, _mm256_cmp_pd(low, high, _CMP_EQ_OQ));
    // The sign: negative in quadrants 2 and 3, flipped for an even quadrant's negative r, and
    // for a negative argument.
    const __m256d upper =
        _mm256_castsi256_pd(_mm256_slli_epi64(_mm256_srli_epi64(quadrant, 1), 63));
    const __m256d evenNegative =
        _mm256_andnot_pd(_mm256_castsi256_pd(_mm256_slli_epi64(odd, 63)), rNegative);
    const __m256d sign =
        _mm256_xor_pd(_mm256_xor_pd(upper, evenNegative), _mm256_and_pd(x, Broadcast(-0.0)));
    // Below 2^-27 (zeros included) the sine is x itself, as Sine answers.
    const __m256d tiny = _mm256_cmp_pd(ax, Broadcast(kTiny), _CMP_LT_OQ);
    return {_mm256_blendv_pd(_mm256_xor_pd(hi, sign), x, tiny),
            _mm256_movemask_pd(_mm256_or_pd(settled, tiny))};
}

// The four sines by FourSines, the lanes it leaves by Sine. The arguments arrive in registers
// and are gathered by shuffles: a vector load of values just stored one by one would wait for the
// stores to complete.
K_LANES FourDoubles SinesByLanes(double a, double b, double c, double d) {
    const SineLanes lanes = FourSines(_mm256_set_pd(d, c, b, a));
    FourDoubles out;
    _mm256_storeu_pd(out.v, lanes.value);
    if (lanes.settled != 0xF) [[unlikely]] {
        const double x[4] = {a, b, c, d};
        for (int i = 0; i < 4; ++i)
            if ((lanes.settled >> i & 1) == 0) out.v[i] = Sine(x[i]);
    }
    return out;
}
#endif

// Fused products on x86-64 where the processor has FMA (chosen once, with the wide forms), on
// every ARM64; Dekker's elsewhere. Both give the same pairs, so the same results.
#if K_AVX2_FORMS
template <auto Form, typename... Args>
[[gnu::target("fma")]] auto WithFusedProducts(Args... args) {
    return Form(args...);
}

// The form, chosen on the first call and called through a pointer after: one indirect call per
// call rather than a test of the choice and a second call.
template <auto kFused, auto kPortable, typename = decltype(kPortable)>
class Chosen;

template <auto kFused, auto kPortable, typename Result, typename... Args>
class Chosen<kFused, kPortable, Result (*)(Args...)> {
public:
    static Result Call(Args... args) { return form_.load(std::memory_order_relaxed)(args...); }

private:
    using Form = Result (*)(Args...);
    // Threads that race here store the same form.
    static Result Choose(Args... args) {
        const Form form = UseAvx2() ? &WithFusedProducts<kFused, Args...> : kPortable;
        form_.store(form, std::memory_order_relaxed);
        return form(args...);
    }
    static inline std::atomic<Form> form_{&Choose};
};
#define K_ELEMENTARY_FORM(Form, ...) (Chosen<&Form<true>, &Form<false>>::Call(__VA_ARGS__))
#elif defined(__aarch64__)
#define K_ELEMENTARY_FORM(Form, ...) Form<true>(__VA_ARGS__)
#else
#define K_ELEMENTARY_FORM(Form, ...) Form<false>(__VA_ARGS__)
#endif

}  // namespace

double Sine(double x) {
    return K_ELEMENTARY_FORM(SineForm, x);
}

double Cosine(double x) {
    return K_ELEMENTARY_FORM(CosineForm, x);
}

double Tangent(double x) {
    return K_ELEMENTARY_FORM(TangentForm, x);
}

SineAndCosine SineCosine(double x) {
    return K_ELEMENTARY_FORM(SineCosineForm, x);
}

double Arcsine(double x) {
    return K_ELEMENTARY_FORM(ArcsineForm, x);
}

double Arccosine(double x) {
    return K_ELEMENTARY_FORM(ArccosineForm, x);
}

double Arctangent(double x) {
    return K_ELEMENTARY_FORM(ArctangentForm, x);
}

double Arctangent2(double y, double x) {
    return K_ELEMENTARY_FORM(Arctangent2Form, y, x);
}

FourDoubles Sines(double a, double b, double c, double d) {
#if K_AVX2_FORMS
    if (UseAvx2()) return SinesByLanes(a, b, c, d);
#endif
    return {{Sine(a), Sine(b), Sine(c), Sine(d)}};
}

}  // namespace K
