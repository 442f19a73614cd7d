// The error bounds of the elementary functions' series (scalar/elementary.cpp): the bound of each
// argument, and the bound of each table row relative to the result, which costs the fast path
// one product instead of the bound's five operations.
#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <span>
#include <type_traits>

#include "scalar/double_double.h"
#include "scalar/elementary_tables.h"

namespace K {

// The table step of the sine, cosine, tangent, arcsine and arctangent tables: 1/128.
constexpr double kSteps = 128.0;

// The columns of the origin tables.
constexpr int kHalfPiLess = 0;       // pi/2 - f(a), both tables
constexpr int kPiLess = 2;           // pi - atan(a)
constexpr int kHalfPiMore = 4;       // pi/2 + atan(a)
constexpr int kHalfPiMoreAsin = 2;   // pi/2 + asin(a)
constexpr int kHalfPiLessTwice = 4;  // pi/2 - 2·asin(a)
constexpr int kPiLessTwice = 6;      // pi - 2·asin(a)

// SeriesBound's factor of |c0| + |c1·h|, and the tighter one of asin's cells of 1 - x.
constexpr double kSeriesLeading = 0x1p-67;
constexpr double kNearOneLeading = 0x1p-68;

// |x|, also in constant expressions, where std::fabs is not usable in C++20.
constexpr double Abs(double x) {
    if (std::is_constant_evaluated()) return x < 0 ? -x : x;
    return std::fabs(x);
}

// A bound on the absolute error of the series origin + m·(f(a + h + hLo) - f(a)) as summed by the
// fast path (Series in scalar/elementary.cpp), for tan on [0, pi/4], asin on [0, 1/2] and atan on
// [0, 1], with F = |m·f(a + h)|: the series' next terms are below 2^-75·F; the small terms (the
// low parts of the origin, of c1·h, of the exact sum, and hLo's) and their sums round within
// 2^-100 of the result. The rest, m·h²·P with P = c2 + c3·h + ..., up to 2^-15·F (atan at i = 1,
// where f may be as small as 2^-8; tan at pi/4), carries the rounding of h², of P's evaluation and
// of the last sum, a few units of 2^-53 of it, which c2·h² all but bounds. The bound is
// |m|·(2^-67·(|c0| + |c1·h|) + 2^-50·|c2|·h²), known before the sum: a model of each operation's
// rounding (both forms), evaluated for every table row and 1,025 values of h, reaches at most 0.60
// of it (tan at pi/4 and atan at i = 0, h = 2^-8, portable form), which leaves room for a caller's
// error in t of 2^-100 relative.
//
// For asin near 1 (the cells of 1 - x, |h| <= 2^-9 and at most 1/128 of the distance to 1, the
// series' next term included) the model reaches 0.45 of the bound with 2^-68 for 2^-67; their
// callers ask for it, since acos = pi/2 - asin there is smaller than asin.
template <bool kFused>
[[gnu::always_inline]] constexpr double SeriesBound(double origin, double m, const double* c,
                                                    double h, double leading = kSeriesLeading) {
    // c0 and the origins are >= 0 in every table; 2^-104 of the origin covers its pair.
    return MulAdd<kFused>(
        Abs(c[4]) * (h * h), Abs(m) * 0x1p-50,
        MulAdd<kFused>(c[0] + Abs(c[2] * h), Abs(m) * leading, origin * 0x1p-104));
}

// The cells of one series: its Taylor rows (c0 and c1 as pairs, then c2 to c9), the origin and m
// each row's results sum onto, the half-width of each row's cell and SeriesBound's leading factor.
struct SeriesCells {
    std::span<const double[12]> rows;
    double (*origin)(size_t row);
    double m;
    double (*width)(size_t row);
    double leading = kSeriesLeading;
};

// SeriesBound over a whole cell (|h| <= width) relative to the least |origin + m·(f(a + h) -
// f(a))| there, which the triangle inequality bounds from below by the terms c1 to c9 (the rest
// are below 2^-75 of it); where the origin is 0 (a = 0, f(0) = 0) both are divided by |h|. Raised
// by 2^-48 for the rounding of the result, of this computation and of the product by the result.
// A rounding test by it settles 1.6 to 2 times fewer arguments than one by each argument's own
// bound would (it is the bound at a cell's narrow end), so the fast paths try theirs before the
// slow path.
constexpr double RowBound(const SeriesCells& cells, size_t row) {
    const double* c = cells.rows[row];
    const double width = cells.width(row), origin = cells.origin(row);
    double beyondC1 = 0;  // |c2|·width + |c3|·width² + ... + |c9|·width^8
    double power = 1;
    for (int k = 4; k < 12; ++k) {
        power *= width;
        beyondC1 += Abs(c[k]) * power;
    }
    constexpr double kRaised = 1 + 0x1p-48;
    if (origin == 0)
        return (cells.leading * Abs(c[2]) + 0x1p-50 * Abs(c[4]) * width) / (Abs(c[2]) - beyondC1) *
               kRaised;
    const double least = origin - Abs(cells.m) * width * (Abs(c[2]) + beyondC1);
    return SeriesBound<false>(origin, cells.m, c, width, cells.leading) / least * kRaised;
}

template <size_t kRows>
constexpr std::array<double, kRows> RowBounds(const SeriesCells& cells) {
    std::array<double, kRows> bounds{};
    for (size_t row = 0; row < kRows; ++row)
        bounds[row] = RowBound(cells, row);
    return bounds;
}

constexpr double StepWidth(size_t) {
    return 0.5 / kSteps;
}

// The cells of 1 - x in [2^-5, 2^-1), 64 to a binade: their width doubles with each binade.
constexpr double NearOneWidth(size_t row) {
    return 0x1p-12 * static_cast<double>(1 << row / 64);
}

// tan(r) for 0 <= r <= pi/4 + 2^-8.
constexpr SeriesCells kTangentCells = {
    kTangentTaylor, [](size_t i) { return kTangentTaylor[i][0]; }, 1.0, StepWidth};

// asin(x) below 1/2, near 1, and pi/2 - 2·asin(t) through the half-angle sine t <= 1/8.
constexpr SeriesCells kArcsineCells = {
    kArcsineTaylor, [](size_t i) { return kArcsineTaylor[i][0]; }, 1.0, StepWidth};
constexpr SeriesCells kArcsineNearOneCells = {kArcsineNearOne,
                                              [](size_t row) { return kArcsineNearOne[row][0]; },
                                              1.0, NearOneWidth, kNearOneLeading};
constexpr SeriesCells kArcsineHalfAngleCells = {
    kArcsineTaylor, [](size_t i) { return kArcsineOrigins[i][kHalfPiLessTwice]; }, -2.0, StepWidth};

// acos(x), for x >= 0 and x < 0: pi/2 - asin(|x|) and pi/2 + asin(|x|), near 1 the same, and
// 2·asin(t) and pi - 2·asin(t).
constexpr SeriesCells kArccosineCells[2] = {
    {kArcsineTaylor, [](size_t i) { return kArcsineOrigins[i][kHalfPiLess]; }, -1.0, StepWidth},
    {kArcsineTaylor, [](size_t i) { return kArcsineOrigins[i][kHalfPiMoreAsin]; }, 1.0, StepWidth}};
constexpr SeriesCells kArccosineNearOneCells[2] = {
    {kArcsineNearOne, [](size_t row) { return kArcsineNearOneOrigins[row][kHalfPiLess]; }, -1.0,
     NearOneWidth, kNearOneLeading},
    {kArcsineNearOne, [](size_t row) { return kArcsineNearOneOrigins[row][kHalfPiMoreAsin]; }, 1.0,
     NearOneWidth, kNearOneLeading}};
constexpr SeriesCells kArccosineHalfAngleCells[2] = {
    {kArcsineTaylor, [](size_t i) { return 2 * kArcsineTaylor[i][0]; }, 2.0, StepWidth},
    {kArcsineTaylor, [](size_t i) { return kArcsineOrigins[i][kPiLessTwice]; }, -2.0, StepWidth}};

constexpr auto kTangentBounds = RowBounds<std::size(kTangentTaylor)>(kTangentCells);
constexpr auto kArcsineBounds = RowBounds<std::size(kArcsineTaylor)>(kArcsineCells);
constexpr auto kArcsineNearOneBounds = RowBounds<std::size(kArcsineNearOne)>(kArcsineNearOneCells);
constexpr auto kArcsineHalfAngleBounds =
    RowBounds<std::size(kArcsineTaylor)>(kArcsineHalfAngleCells);
constexpr std::array<double, std::size(kArcsineTaylor)> kArccosineBounds[2] = {
    RowBounds<std::size(kArcsineTaylor)>(kArccosineCells[0]),
    RowBounds<std::size(kArcsineTaylor)>(kArccosineCells[1])};
constexpr std::array<double, std::size(kArcsineNearOne)> kArccosineNearOneBounds[2] = {
    RowBounds<std::size(kArcsineNearOne)>(kArccosineNearOneCells[0]),
    RowBounds<std::size(kArcsineNearOne)>(kArccosineNearOneCells[1])};
constexpr std::array<double, std::size(kArcsineTaylor)> kArccosineHalfAngleBounds[2] = {
    RowBounds<std::size(kArcsineTaylor)>(kArccosineHalfAngleCells[0]),
    RowBounds<std::size(kArcsineTaylor)>(kArccosineHalfAngleCells[1])};

}  // namespace K
