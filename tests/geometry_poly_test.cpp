// Point in polygon and quad, and the edge-on test of a quad.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <optional>
#include <random>
#include <vector>

#include "K/geometry.h"
#include "K/matrix.h"
#include "support.h"

// Counts the allocations of the calling thread, so that a test can tell that a call made none.
// Not inlined, so that the compiler pairs each delete with this new rather than with malloc.
namespace {
// Counts calls to the replaced operator new on this thread. It is read only before and after a
// call, so allocations on other threads do not count.
thread_local uint64_t tAllocations = 0;
}

__attribute__((noinline)) void* operator new(size_t size) {
    ++tAllocations;
    // A zero-size request becomes 1 so that malloc returns a usable pointer. A failed malloc
    // throws std::bad_alloc as the throwing new must.
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
// Both deletes free, to match the malloc in operator new.
__attribute__((noinline)) void operator delete(void* p) noexcept {
    std::free(p);
}
__attribute__((noinline)) void operator delete(void* p, size_t) noexcept {
    std::free(p);
}

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Plain double coordinates from which each outline is converted to the vertex type under test.
struct XY {
    double x, y;
};

using Outline = std::vector<XY>;

// Each coordinate is cast to the type of the vertex member, so the float instance sees rounded
// values. The outlines used here are exact in float.
template <class T>
std::vector<T> as(const Outline& outline) {
    std::vector<T> v;
    for (const XY& p : outline)
        v.push_back(T{static_cast<decltype(T::x)>(p.x), static_cast<decltype(T::y)>(p.y)});
    return v;
}

// Calls the instance for T with the outline's own count (or `count` when given).
template <class T>
unsigned char inside(const Outline& outline, XY point, double tolerance,
                     std::optional<int32_t> count = std::nullopt) {
    const std::vector<T> poly = as<T>(outline);
    const T p{static_cast<decltype(T::x)>(point.x), static_cast<decltype(T::y)>(point.y)};
    // Prefilled with 7 so that a call that does not write the answer fails the comparison.
    unsigned char answer = 7;
    // An explicit count overrides the vector's size, which lets tests pass counts below 1 with
    // real vertices behind them.
    const int32_t n = count.value_or(static_cast<int32_t>(poly.size()));
    EXPECT_EQ(K_IsFloatPointInConcavePoly(&p, poly.data(), n, tolerance, &answer), 0);
    return answer;
}

const Outline kSquare = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
const Outline kTriangle = {{0, 0}, {10, 0}, {0, 10}};
const Outline kDiamond = {{5, 0}, {10, 5}, {5, 10}, {0, 5}};
// A U shape: a 9 by 9 square with a notch from x = 3 to 6, open from y = 3 up to the top.
const Outline kNotched = {{0, 0}, {9, 0}, {9, 9}, {6, 9}, {6, 3}, {3, 3}, {3, 9}, {0, 9}};
// The repeats include one closing copy of the first vertex.
const Outline kSquareWithRepeats = {{0, 0}, {0, 0}, {10, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}};
const Outline kOneVertex = {{3, 4}};
const Outline kRepeatedVertex = {{3, 4}, {3, 4}, {3, 4}, {3, 4}};
const Outline kSegment = {{0, 0}, {10, 0}};

struct InsideCase {
    const char* what;
    const Outline* outline;
    XY point;
    double tolerance;
    unsigned char inside;
};

// Crossings count over the half-open rule min < px <= max, with the crossing height above the
// point. For (10, 5) in the square, the right edge is skipped, the bottom edge crosses at y = 0
// (below) and the top edge at y = 10 (above). One crossing makes it inside. At (0, 5) no edge
// qualifies, so it is outside. For the diamond, (10, 2) meets both edges at the right extreme at y
// = 5 > 2: two crossings, so outside. A single vertex counts within the tolerance inclusively: (0,
// 0) is 5 from (3, 4), and 25 <= 25.
const InsideCase kInsideCases[] = {
    {"centre of the square", &kSquare, {5, 5}, 0, 1},
    {"right of the square", &kSquare, {15, 5}, 0, 0},
    {"just right of the edge", &kSquare, {10.05, 5}, 0, 0},
    {"just right of the edge, within the tolerance", &kSquare, {10.05, 5}, 0.1, 1},
    {"negative tolerance counts by its size", &kSquare, {10.05, 5}, -0.1, 1},
    {"NaN tolerance acts as 0", &kSquare, {10.05, 5}, kNaN, 0},
    {"NaN tolerance keeps the inside", &kSquare, {5, 5}, kNaN, 1},
    {"infinite tolerance holds everything", &kSquare, {5e6, -7e6}, kInf, 1},
    {"tolerance whose square is 0 acts as 0", &kSquare, {10.05, 5}, 1e-200, 0},
    {"on the bottom edge", &kSquare, {5, 0}, 0, 1},
    {"on the top edge within near-equality", &kSquare, {5, 10 + 1e-13}, 0, 1},
    {"on the right edge: the others decide", &kSquare, {10, 5}, 0, 1},
    {"on the left edge: the others decide", &kSquare, {0, 5}, 0, 0},
    {"NaN x", &kSquare, {kNaN, 5}, 0, 0},
    {"NaN y", &kSquare, {5, kNaN}, 0, 0},
    {"NaN point with a tolerance", &kSquare, {kNaN, kNaN}, 1, 0},
    {"on a slanted edge", &kTriangle, {5, 5}, 0, 1},
    {"beyond a slanted edge", &kTriangle, {5, 5.5}, 0, 0},
    {"below a vertex on a vertical through it: counted once", &kDiamond, {5, 2}, 0, 1},
    {"under the bottom vertex: two crossings", &kDiamond, {5, -2}, 0, 0},
    {"under the right extreme: counted twice", &kDiamond, {10, 2}, 0, 0},
    {"over the right extreme: not counted", &kDiamond, {10, 7}, 0, 0},
    {"in the notch", &kNotched, {4.5, 6}, 0, 0},
    {"left arm", &kNotched, {1.5, 6}, 0, 1},
    {"under the notch", &kNotched, {4.5, 1.5}, 0, 1},
    {"repeats change nothing inside", &kSquareWithRepeats, {5, 5}, 0, 1},
    {"repeats change nothing outside", &kSquareWithRepeats, {15, 5}, 0, 0},
    {"repeats change nothing on a vertical edge", &kSquareWithRepeats, {0, 5}, 0, 0},
    {"one vertex: the vertex itself", &kOneVertex, {3, 4}, 0, 1},
    {"one vertex: anything else", &kOneVertex, {3, 4.5}, 0, 0},
    {"one vertex: at the tolerance", &kOneVertex, {0, 0}, 5, 1},
    {"one vertex: beyond the tolerance", &kOneVertex, {0, 0}, 4.99, 0},
    {"one vertex: NaN point", &kOneVertex, {kNaN, 4}, 0, 0},
    {"repeated vertex: the vertex itself", &kRepeatedVertex, {3, 4}, 0, 1},
    {"repeated vertex: at the tolerance", &kRepeatedVertex, {6, 8}, 5, 1},
    {"repeated vertex: anything else", &kRepeatedVertex, {3, 5}, 0, 0},
    {"segment: on it", &kSegment, {5, 0}, 0, 1},
    {"segment: off it", &kSegment, {5, 1}, 0, 0},
    {"segment: below it", &kSegment, {5, -1}, 0, 0},
    {"segment: off it, within the tolerance", &kSegment, {5, 1}, 1.5, 1},
    {"segment: beyond an end, within the tolerance", &kSegment, {11, 0}, 1.5, 1},
};

template <class T>
class PointInPoly : public ::testing::Test {};
using Vertices = ::testing::Types<K_Vector2f, K_Vector2d>;
// Each test of the suite runs for both float and double vertices.
TYPED_TEST_SUITE(PointInPoly, Vertices);

TYPED_TEST(PointInPoly, Cases) {
    for (const auto& c : kInsideCases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(inside<TypeParam>(*c.outline, c.point, c.tolerance), c.inside);
    }
}

TYPED_TEST(PointInPoly, CountBelowOneIsOutside) {
    for (int32_t count : {0, -1, INT32_MIN}) {
        // A count below 1 is outside even at the vertex itself with a tolerance.
        EXPECT_EQ(inside<TypeParam>(kSquare, {5, 5}, 0, count), 0) << count;
        EXPECT_EQ(inside<TypeParam>(kOneVertex, {3, 4}, 1, count), 0) << count;
    }
}

TYPED_TEST(PointInPoly, AllocatesNothing) {
    const std::vector<TypeParam> poly = as<TypeParam>(kNotched);
    const TypeParam point{1, 1};
    unsigned char answer = 0;
    // Only the call lies between the two readings. The tolerance of 0.5 makes the band path run as
    // well.
    const uint64_t before = tAllocations;
    ASSERT_EQ(K_IsFloatPointInConcavePoly(&point, poly.data(), 8, 0.5, &answer), 0);
    EXPECT_EQ(tAllocations, before);
    EXPECT_EQ(answer, 1);
}

// Only the float form rounds the single vertex's squared distance: 0.1f away on both axes sums
// to a float that is not the double sum.
TEST(PointInPolyForms, SingleVertexDistanceIsRoundedInTheVertexPrecision) {
    const K_Vector2f qf{0, 0}, pf{0.1f, 0.1f};
    // Float operands give a float sum, which is then widened. The second line sums in double.
    const double rounded = pf.x * pf.x + pf.y * pf.y;
    const double exact = double(pf.x) * double(pf.x) + double(pf.y) * double(pf.y);
    // A tolerance whose square lies between the two sums.
    const double lo = std::min(rounded, exact), hi = std::max(rounded, exact);
    // Steps up to the smallest tolerance whose square reaches the lower sum.
    double tolerance = std::sqrt(lo);
    while (tolerance * tolerance < lo)
        tolerance = std::nextafter(tolerance, kInf);
    // The square must stay below the higher sum, so that the two precisions give different
    // answers.
    ASSERT_LT(tolerance * tolerance, hi);
    const unsigned char floatAnswer = rounded <= tolerance * tolerance ? 1 : 0;
    const unsigned char doubleAnswer = exact <= tolerance * tolerance ? 1 : 0;
    ASSERT_NE(floatAnswer, doubleAnswer);

    unsigned char answer = 7;
    ASSERT_EQ(K_IsFloatPointInConcavePoly(&pf, &qf, 1, tolerance, &answer), 0);
    EXPECT_EQ(answer, floatAnswer);
    const K_Vector2d qd{0, 0}, pd{pf.x, pf.y};
    ASSERT_EQ(K_IsFloatPointInConcavePoly(&pd, &qd, 1, tolerance, &answer), 0);
    EXPECT_EQ(answer, doubleAnswer);
}

// With a tolerance the answer is the tolerance-free answer, or else whether some edge holds the
// point in its band: alongside within the tolerance by K_PerpDistTo2DLine, or within it of an
// end. The scan skips the band test for edges whose box the point is clear of, and the distance
// to the line where the cross product shows the point clear of it; points placed at the
// tolerance's edge, within rounding of it, must not notice.
unsigned char bandOracle(const std::vector<K_Vector2d>& poly, const K_Vector2d& p,
                         double tolerance) {
    // The tolerance-free answer comes first. The loop then runs only while the point is still
    // outside.
    unsigned char answer = 0;
    EXPECT_EQ(K_IsFloatPointInConcavePoly(&p, poly.data(), static_cast<int32_t>(poly.size()), 0.0,
                                          &answer),
              0);
    const double tol2 = tolerance * tolerance;
    for (size_t i = 0; i < poly.size() && answer == 0; ++i) {
        const K_Vector2d& a = poly[i];
        const K_Vector2d& b = poly[(i + 1) % poly.size()];
        unsigned char alongside = 0;
        double distance = 0.0;
        K_PerpDistTo2DLine(&p.x, &a.x, &b.x, &alongside, &distance);
        const auto isNear = [&](const K_Vector2d& v) {
            // Squared distance to an edge's end, compared inclusively with the squared tolerance.
            return tol2 >= (p.x - v.x) * (p.x - v.x) + (p.y - v.y) * (p.y - v.y);
        };
        if ((alongside == 1 && tol2 >= distance * distance) || isNear(a) || isNear(b)) answer = 1;
    }
    return answer;
}

TEST(PointInPolyTolerance, SkippingFarEdgesKeepsEveryAnswerAtTheBandsEdge) {
    std::mt19937_64 rng(31);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    int answers[2] = {0, 0};
    // The scales keep every squared distance in range. Even 2e150 squared is 4e300, and 1e-150
    // squared is 1e-300.
    for (const double scale : {1e-150, 1e-3, 1.0, 1e6, 1e150}) {
        // A star of 40 vertices, radii between 0.3 and 1 times the scale.
        std::vector<K_Vector2d> poly(40);
        for (size_t i = 0; i < poly.size(); ++i) {
            const double angle = 6.283185307179586 * double(i) / double(poly.size());
            const double r = scale * (0.3 + 0.7 * unit(rng));
            poly[i] = {r * std::cos(angle), r * std::sin(angle)};
        }
        for (const double tolerance : {1e-9 * scale, 1e-3 * scale, 0.05 * scale, 2.0 * scale}) {
            for (int n = 0; n < 4000; ++n) {
                // Off a point of an edge (or a little beyond its ends) by the tolerance, along
                // the edge's normal or in any direction from a vertex, give or take a relative
                // step between 1e-16 and 1e-6.
                const size_t e = rng() % poly.size();
                const K_Vector2d& a = poly[e];
                const K_Vector2d& b = poly[(e + 1) % poly.size()];
                // t runs from -0.1 to 1.1, so some points lie a little beyond the edge's ends.
                const double t = -0.1 + 1.2 * unit(rng);
                const double dx = b.x - a.x, dy = b.y - a.y, length = std::hypot(dx, dy);
                // A relative step between 1e-16 and 1e-6 of random sign puts the point just inside
                // or just outside the band.
                const double step =
                    std::pow(10.0, -16.0 + 10.0 * unit(rng)) * ((rng() & 1) ? 1.0 : -1.0);
                // The sign chooses which side of the edge the point is offset to.
                const double d = tolerance * (1.0 + step) * ((rng() & 1) ? 1.0 : -1.0);
                K_Vector2d p;
                // One point in four is placed around a vertex in a random direction, testing the
                // end circles.
                if (rng() % 4 == 0) {
                    const double angle = 6.283185307179586 * unit(rng);
                    p = {a.x + d * std::cos(angle), a.y + d * std::sin(angle)};
                } else {
                    // The offset runs along the edge's unit normal (-dy, dx) / length.
                    p = {a.x + t * dx - d * dy / length, a.y + t * dy + d * dx / length};
                }
                unsigned char answer = 7;
                ASSERT_EQ(K_IsFloatPointInConcavePoly(&p, poly.data(), 40, tolerance, &answer), 0);
                ASSERT_EQ(answer, bandOracle(poly, p, tolerance))
                    << "scale " << scale << ", tolerance " << tolerance << ", point " << p.x << ", "
                    << p.y;
                ++answers[answer];
            }
        }
    }
    // Both answers come up often, so the points do straddle the band's edge.
    EXPECT_GT(answers[0], 5000);
    EXPECT_GT(answers[1], 5000);
}

// ---------------------------------------------------------------------------------------------
// Against the rule written out literally: the kept-vertex list, the edge list, the band test on
// every edge and the crossing test with the ordered near-equality test. The scan finds the
// straddling edges by masks of vertex sides, in blocks of 64 vertices, and skips the repeats'
// zero-length edges without the list; polygons of every count around the block size, with
// repeats, zeros of both signs, infinities and NaNs, and points on vertices and edges of a grid,
// must not notice.

template <class T>
bool sameVertexBytes(const T& a, const T& b) {
    // Bytes are compared, so 0 and -0 count as different vertices, and two NaNs count as one only
    // if their bits match.
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

template <class T>
unsigned char literalRule(const T& point, const T* poly, int32_t count, double tolerance) {
    if (count < 1) return 0;
    const double tol2 = tolerance * tolerance;
    // Only consecutive byte-identical vertices are dropped. A last vertex equal to the first stays
    // in the list.
    std::vector<T> kept{poly[0]};
    for (int32_t i = 1; i < count; ++i) {
        if (!sameVertexBytes(poly[i], kept.back())) kept.push_back(poly[i]);
    }
    // When one vertex remains, its distance is computed in the vertex's own precision, then
    // widened. With no positive squared tolerance it must match exactly, and a NaN never matches.
    if (kept.size() == 1) {
        const T& q = kept[0];
        if (tol2 > 0) {
            const auto dx = point.x - q.x, dy = point.y - q.y;
            return static_cast<double>(dx * dx + dy * dy) <= tol2 ? 1 : 0;
        }
        return point.x == q.x && point.y == q.y ? 1 : 0;
    }
    const double px = point.x, py = point.y;
    unsigned crossings = 0;
    for (size_t j = 0; j < kept.size(); ++j) {
        const K_Vector2d a{kept[j].x, kept[j].y};
        const K_Vector2d b{kept[(j + 1) % kept.size()].x, kept[(j + 1) % kept.size()].y};
        // NaN, zero and tolerances whose square underflows fail tol2 > 0. A negative tolerance
        // squares to a positive value.
        if (tol2 > 0) {
            const K_Vector2d pd{px, py};
            unsigned char alongside = 0;
            double distance = 0.0;
            EXPECT_EQ(K_PerpDistTo2DLine(&pd.x, &a.x, &b.x, &alongside, &distance), 0);
            if (alongside == 1 && tol2 >= distance * distance) return 1;
            if (tol2 >= (px - a.x) * (px - a.x) + (py - a.y) * (py - a.y)) return 1;
            if (tol2 >= (px - b.x) * (px - b.x) + (py - b.y) * (py - b.y)) return 1;
        }
        // A vertical edge, or a NaN in px, fails both comparisons and is skipped.
        if (!((a.x < px && px <= b.x) || (b.x < px && px <= a.x))) continue;
        // The crossing height is interpolated from b, in this order of operations.
        const double y = (px - b.x) / (a.x - b.x) * (a.y - b.y) + b.y;
        // A height nearly equal to the point's y puts the point on the outline, which counts as
        // inside.
        if (ktest::orderedNearlyEqual(y, py)) return 1;
        if (y > py) ++crossings;
    }
    return crossings % 2;
}

template <class T>
class PointInPolyRule : public ::testing::Test {};
TYPED_TEST_SUITE(PointInPolyRule, Vertices);

TYPED_TEST(PointInPolyRule, AnswersAsTheLiteralRuleOnRandomGridAndAwkwardInputs) {
    using Coordinate = decltype(TypeParam::x);
    std::mt19937_64 rng(47);
    const double awkward[] = {0.0, -0.0, kNaN, -kNaN, kInf, -kInf, 1e-300, 5e-324, 1e300};
    // The counts surround 64 and 128, the block sizes in which the scan masks vertex sides.
    const int32_t counts[] = {1, 2, 3, 4, 5, 7, 8, 31, 63, 64, 65, 66, 127, 128, 129, 200};
    const double tolerances[] = {0.0, -0.0, 0.5, -1.0, 1e-7, kNaN, kInf, 3.0};
    std::uniform_int_distribution<int> grid(-6, 6), percent(0, 99);
    std::uniform_real_distribution<double> wide(-8.0, 8.0), unit(0.0, 1.0);
    int answers[2] = {0, 0};
    for (int round = 0; round < 3000; ++round) {
        const int32_t count = counts[rng() % std::size(counts)];
        // kind 0 uses grid points, kind 1 a star of random radii, and kind 2 grid points with
        // about 4% awkward values.
        const int kind = round % 3;  // grid, random star, grid with awkward values
        const auto coordinate = [&](bool onGrid) -> double {
            if (kind == 2 && percent(rng) < 4) return awkward[rng() % std::size(awkward)];
            return onGrid ? 0.5 * grid(rng) : wide(rng);
        };
        std::vector<TypeParam> poly;
        while (static_cast<int32_t>(poly.size()) < count) {
            // About 15% of vertices repeat the previous one, and some of the rest return to the
            // first.
            if (!poly.empty() && percent(rng) < 15) {
                poly.push_back(poly.back());  // a repeat
            } else if (!poly.empty() && percent(rng) < 3) {
                poly.push_back(poly.front());
            } else if (kind == 1) {
                const double angle = 6.283185307179586 * double(poly.size()) / double(count);
                const double r = 2.0 + 6.0 * unit(rng);
                poly.push_back({static_cast<Coordinate>(r * std::cos(angle)),
                                static_cast<Coordinate>(r * std::sin(angle))});
            } else {
                poly.push_back({static_cast<Coordinate>(coordinate(true)),
                                static_cast<Coordinate>(coordinate(true))});
            }
        }
        // About 5% of outlines collapse to a single repeated vertex.
        if (percent(rng) < 5) std::fill(poly.begin(), poly.end(), poly[0]);
        for (int q = 0; q < 40; ++q) {
            TypeParam p;
            const int where = percent(rng);
            if (where < 20) {
                p = poly[rng() % poly.size()];  // on a vertex
            } else if (where < 45) {
                // On an edge of the grid: halfway between two neighbours, or a quarter of the way.
                const size_t i = rng() % poly.size();
                const TypeParam& a = poly[i];
                const TypeParam& b = poly[(i + 1) % poly.size()];
                // With coordinates at multiples of 0.5, factors of 0.5 and 0.25 land on multiples
                // of 0.125. These are exact in float and in double.
                const Coordinate t = (rng() & 1) ? Coordinate(0.5) : Coordinate(0.25);
                p = {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
            } else {
                p = {static_cast<Coordinate>(coordinate(kind != 1)),
                     static_cast<Coordinate>(coordinate(kind != 1))};
            }
            const double tolerance = tolerances[rng() % std::size(tolerances)];
            unsigned char answer = 7;
            ASSERT_EQ(K_IsFloatPointInConcavePoly(&p, poly.data(), count, tolerance, &answer), 0);
            ASSERT_EQ(answer, literalRule(p, poly.data(), count, tolerance))
                << "round " << round << ", count " << count << ", point " << p.x << ", " << p.y
                << ", tolerance " << tolerance;
            ++answers[answer];
        }
    }
    // Both answers must be common, so that neither side of the rule goes untested.
    EXPECT_GT(answers[0], 10000);
    EXPECT_GT(answers[1], 10000);
}

// ---------------------------------------------------------------------------------------------
// Against an exact crossing count on integer coordinates.

__extension__ typedef __int128 Wide;

// Coordinates here stay within ±14, so the products taken in Wide are exact.
struct IntPoint {
    int64_t x, y;
};

bool onSegment(IntPoint p, IntPoint a, IntPoint b) {
    // A zero cross product means collinear, and the box check then limits the point to the
    // segment.
    const Wide cross = Wide(b.x - a.x) * (p.y - a.y) - Wide(b.y - a.y) * (p.x - a.x);
    return cross == 0 && std::min(a.x, b.x) <= p.x && p.x <= std::max(a.x, b.x) &&
           std::min(a.y, b.y) <= p.y && p.y <= std::max(a.y, b.y);
}

// Crossings of the ray toward +y over the half-open rule min < px <= max, compared exactly:
// the crossing height lies above p when (px - b.x)(a.y - b.y) / (a.x - b.x) + b.y - py > 0.
// Returns -1 for a point on the outline.
int exactCrossings(const std::vector<IntPoint>& poly, IntPoint p) {
    int crossings = 0;
    for (size_t i = 0; i < poly.size(); ++i) {
        const IntPoint a = poly[i], b = poly[(i + 1) % poly.size()];
        if (onSegment(p, a, b)) return -1;
        // Skips the edge unless exactly one end has x below px. This is the half-open rule min <
        // px <= max.
        if ((a.x < p.x) == (b.x < p.x)) continue;
        // num / den is the height above p. For a = (0, 4), b = (4, 4) and p = (2, 0): num = (2 -
        // 4) * 0 + (4 - 0) * (0 - 4) = -16 and den = -4. The signs agree, which is a crossing at
        // height 4.
        const Wide num = Wide(p.x - b.x) * (a.y - b.y) + Wide(b.y - p.y) * (a.x - b.x);
        const Wide den = a.x - b.x;
        if ((num > 0) == (den > 0)) ++crossings;
    }
    return crossings;
}

// Random outlines of integer vertices on a coarse grid (many collinear, repeated and aligned
// vertices), queried at every integer point of a window around them.
TYPED_TEST(PointInPoly, MatchesAnExactCrossingCount) {
    std::mt19937_64 rng(61);
    std::uniform_int_distribution<int> coord(-6, 6);
    std::uniform_int_distribution<int> size(1, 9);
    std::uniform_int_distribution<int> repeat(0, 5);
    int compared = 0;
    for (int round = 0; round < 400; ++round) {
        std::vector<IntPoint> poly;
        const int n = size(rng);
        for (int i = 0; i < n; ++i) {
            // Even coordinates from -12 to 12, about one in six repeated. The query window from
            // -14 to 14 also reaches points outside.
            poly.push_back({2 * coord(rng), 2 * coord(rng)});
            if (repeat(rng) == 0) poly.push_back(poly.back());
        }
        Outline outline;
        for (const IntPoint& v : poly)
            outline.push_back({double(v.x), double(v.y)});
        for (int64_t y = -14; y <= 14; ++y) {
            for (int64_t x = -14; x <= 14; ++x) {
                const int crossings = exactCrossings(poly, {x, y});
                // Points on the outline are skipped, as the near-equality test makes them inside
                // whatever the count.
                if (crossings < 0) continue;
                ++compared;
                ASSERT_EQ(inside<TypeParam>(outline, {double(x), double(y)}, 0), crossings % 2)
                    << "round " << round << " point " << x << ", " << y;
            }
        }
    }
    EXPECT_GT(compared, 100000);
}

double segmentDistance(XY p, XY a, XY b) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double len2 = dx * dx + dy * dy;
    // A zero-length edge uses t = 0, which gives the distance to a.
    double t = len2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

// With a tolerance, a point clearly farther than it from the outline keeps the crossing answer,
// and a point clearly within it of a vertex is inside.
TYPED_TEST(PointInPoly, ToleranceAddsOnlyTheBandAroundTheOutline) {
    std::mt19937_64 rng(62);
    std::uniform_real_distribution<double> coord(-10, 10);
    std::uniform_real_distribution<double> tol(0.05, 2);
    std::uniform_int_distribution<int> size(3, 8);
    for (int round = 0; round < 3000; ++round) {
        Outline outline(static_cast<size_t>(size(rng)));
        for (XY& v : outline)
            v = {float(coord(rng)), float(coord(rng))};
        const XY p{float(coord(rng)), float(coord(rng))};
        const double t = tol(rng);
        double nearest = kInf, nearestVertex = kInf;
        for (size_t i = 0; i < outline.size(); ++i) {
            nearest = std::min(nearest,
                               segmentDistance(p, outline[i], outline[(i + 1) % outline.size()]));
            nearestVertex =
                std::min(nearestVertex, std::hypot(p.x - outline[i].x, p.y - outline[i].y));
        }
        const unsigned char plain = inside<TypeParam>(outline, p, 0);
        const unsigned char banded = inside<TypeParam>(outline, p, t);
        // The 0.1% margins keep rounding in the band test out of the comparison.
        if (nearest > t * 1.001) {
            EXPECT_EQ(banded, plain) << round;
        }
        if (nearestVertex < t * 0.999) {
            EXPECT_EQ(banded, 1) << round;
        }
        // A tolerance can only turn outside into inside, never the reverse.
        EXPECT_GE(banded, plain) << round;
    }
}

TEST(IsFloatPointInQuad, IsTheDoubleFormWithFourCornersAndNoTolerance) {
    std::mt19937_64 rng(60);
    std::uniform_int_distribution<int> coord(-4, 4);
    for (int round = 0; round < 3000; ++round) {
        double quad[8];
        for (double& c : quad)
            c = coord(rng);
        const double point[2] = {coord(rng) * 0.5, coord(rng) * 0.5};
        K_Vector2d corners[4], p;
        // Eight doubles are copied into four corners, so the quad form must agree with the polygon
        // form on the same values.
        std::memcpy(corners, quad, sizeof corners);
        std::memcpy(&p, point, sizeof p);
        unsigned char expected = 7, answer = 7;
        ASSERT_EQ(K_IsFloatPointInConcavePoly(&p, corners, 4, 0.0, &expected), 0);
        // The quad form must not allocate either.
        const uint64_t before = tAllocations;
        ASSERT_EQ(K_IsFloatPointInQuad(point, quad, &answer), 0);
        EXPECT_EQ(tAllocations, before);
        EXPECT_EQ(answer, expected);
    }
    const double square[8] = {0, 0, 10, 0, 10, 10, 0, 10};
    const double centre[2] = {5, 5};
    unsigned char answer = 7;
    ASSERT_EQ(K_IsFloatPointInQuad(centre, square, &answer), 0);
    EXPECT_EQ(answer, 1);
}

// ---------------------------------------------------------------------------------------------
// Edge-on quads.

K_Matrix4 identity() {
    // Fresh identity matrix for each use, filled by K_IdentityMatrix4.
    K_Matrix4 m;
    K_IdentityMatrix4(&m);
    return m;
}

struct EdgeOnCase {
    const char* what;
    double quad[12];
    // Nonzero requests a parallel view, and zero a perspective view from the origin.
    unsigned char parallelView;
    double tolerance;
    unsigned char edgeOn;
};

// A unit square in the plane z = 0, facing along z.
#define K_QUAD_Z0 \
    { 0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0 }
// A unit square in the plane x = 0.
#define K_QUAD_X0 \
    { 0, 0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1 }
// A square in the plane x = 3, spanning z = 4 to 6.
#define K_QUAD_X3_AT_Z5 \
    { 3, -1, 4, 3, 1, 4, 3, 1, 6, 3, -1, 6 }
// A square in the plane y = 0, spanning z = 4 to 6.
#define K_QUAD_Y0_AT_Z5 \
    { -1, 0, 4, 1, 0, 4, 1, 0, 6, -1, 0, 6 }

// The quad counts as edge-on when the cosine between its normal and the view is below the
// tolerance, strictly. Facing the view has cosine 1: 1 < 1 fails, and 1 < 1.5 holds. Side on has
// cosine 0: 0 < 1e-9 holds, while 0 < 0 and any comparison with NaN fail. Degenerate or NaN
// corners are never edge-on.
const EdgeOnCase kEdgeOnCases[] = {
    {"facing the view", K_QUAD_Z0, 1, 0.5, 0},
    {"facing the view, tolerance 1", K_QUAD_Z0, 1, 1, 0},
    {"facing the view, tolerance above 1", K_QUAD_Z0, 1, 1.5, 1},
    {"side on", K_QUAD_X0, 1, 1e-9, 1},
    {"side on, tolerance 0", K_QUAD_X0, 1, 0, 0},
    {"side on, negative tolerance", K_QUAD_X0, 1, -1, 0},
    {"side on, NaN tolerance", K_QUAD_X0, 1, kNaN, 0},
    {"collinear corners", {0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3}, 1, 1.5, 0},
    {"repeated corner", {1, 2, 3, 1, 2, 3, 1, 2, 3, 1, 2, 3}, 1, 1.5, 0},
    {"NaN corner", {kNaN, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0}, 1, 1.5, 0},
    {"perspective: plane x = 3 off to the side is seen at an angle", K_QUAD_X3_AT_Z5, 0, 0.1, 0},
    {"parallel: plane x = 3 is side on", K_QUAD_X3_AT_Z5, 1, 0.1, 1},
    {"perspective: plane y = 0 through the view is side on", K_QUAD_Y0_AT_Z5, 0, 1e-9, 1},
    {"perspective: centroid at the eye", {-1, -1, 0, 1, -1, 0, 1, 1, 0, -1, 1, 0}, 0, 1.5, 0},
};

TEST(IsQuadEdgeOn, Cases) {
    const K_Matrix4 m = identity();
    for (const auto& c : kEdgeOnCases) {
        SCOPED_TRACE(c.what);
        unsigned char edgeOn = 7;
        // The matrix is passed as 16 contiguous doubles.
        EXPECT_EQ(K_IsQuadEdgeOn(&m.m[0][0], c.quad, c.tolerance, c.parallelView, &edgeOn), 0);
        EXPECT_EQ(edgeOn, c.edgeOn);
    }
}

TEST(IsQuadEdgeOn, TurningTheQuadSideOnThroughTheMatrix) {
    const double quad[12] = K_QUAD_Z0;
    for (double degrees : {0.0, 30.0, 60.0, 89.0, 90.0}) {
        SCOPED_TRACE(degrees);
        K_Matrix4 m = identity();
        // Turned about y by the given degrees and then moved 10 along z. The cosine is taken in
        // double: at 89 degrees about 0.0175, below 0.02. At 60 degrees it is 0.5, so only the 0.6
        // tolerance counts it. At 90 degrees it is nearly zero, so both do.
        ASSERT_EQ(K_RotateMatrix4(0, 1, 0, degrees * 3.141592653589793 / 180, &m), 0);
        ASSERT_EQ(K_TranslateMatrix4(0, 0, 10, &m), 0);
        const double cosine = std::cos(degrees * 3.141592653589793 / 180);
        for (double tolerance : {0.02, 0.6}) {
            unsigned char edgeOn = 7;
            EXPECT_EQ(K_IsQuadEdgeOn(&m.m[0][0], quad, tolerance, 1, &edgeOn), 0);
            EXPECT_EQ(edgeOn, std::fabs(cosine) < tolerance ? 1 : 0) << tolerance;
        }
    }
}

}  // namespace
