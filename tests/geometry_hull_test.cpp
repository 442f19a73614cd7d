// Convex hull (all eight exported instances) and convexity (all three).
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <numeric>
#include <random>
#include <type_traits>
#include <vector>

#include "K/geometry.h"
#include "support.h"

namespace {

// Non-finite coordinates for inputs whose points the hull must leave out. IsConvex also uses kNaN
// as the z of every vertex, so an answer that depended on z would change.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

using FramePoint = framekit::geom::PointT<float>;

// Of the four point types tested here, only K_Vector3d and K_Vector4d have a z. This gates the
// checks that a vertex carries the other fields of the input point it came from.
template <class P>
constexpr bool kHasZ = !std::is_same_v<P, K_Vector2d> && !std::is_same_v<P, FramePoint>;
// Only K_Vector4d has a w among the tested types.
template <class P>
constexpr bool kHasW = std::is_same_v<P, K_Vector4d>;

// A point of type P; z and w where the type has them.
template <class P>
P make(double x, double y, double z = 0, double w = 0) {
    // The branch is picked at compile time by the point type and fills only the fields that type
    // has. The last branch, reached by FramePoint, narrows x and y to float and drops z and w. So
    // a double that float can't hold is rounded here, before the hull sees it.
    if constexpr (std::is_same_v<P, K_Vector2d>) {
        return {x, y};
    } else if constexpr (std::is_same_v<P, K_Vector3d>) {
        return {x, y, z};
    } else if constexpr (std::is_same_v<P, K_Vector4d>) {
        return {x, y, z, w};
    } else {
        return {static_cast<float>(x), static_cast<float>(y)};
    }
}

// A point type of its own, so test inputs can be written once and turned into any P through make.
struct XY {
    double x, y;
};

// An instance: the point type and whether the range is a pair of pointers or of iterators.
template <class P, bool Pointers>
struct Instance {
    using Point = P;

    // Calls K_ComputeConvexHull on `points` into `hull` (which keeps what it held before).
    static void run(const std::vector<P>& points, std::vector<P>& hull) {
        // Pointers picks the raw const P* range from data(); otherwise the const_iterator pair is
        // used. These are the two range forms each point type is tested with.
        if constexpr (Pointers) {
            K_ComputeConvexHull(points.data(), points.data() + points.size(), hull);
        } else {
            K_ComputeConvexHull(points.cbegin(), points.cend(), hull);
        }
    }

    // The same call with the range lying in `hull` itself.
    static void runInPlace(std::vector<P>& hull) {
        // The range and the output vector share storage here. The call has to read every input
        // point before it changes hull; RangeMayLieInTheHull compares the result with the hull of
        // a separate copy.
        if constexpr (Pointers) {
            const P* data = hull.data();
            K_ComputeConvexHull(data, data + hull.size(), hull);
        } else {
            K_ComputeConvexHull(hull.cbegin(), hull.cend(), hull);
        }
    }

    // Runs the hull into a vector that is not empty beforehand, so each test also checks that the
    // call replaces what the vector held.
    static std::vector<P> hullOf(const std::vector<P>& points) {
        // Three sentinel points at 99 sit in hull before the call. An output that kept or appended
        // to them would fail the size checks in every test that uses hullOf.
        std::vector<P> hull(3, make<P>(99, 99, 99, 99));
        run(points, hull);
        return hull;
    }
};

// Gives the point at index i the z 100 + i and the w 200 + i. A vertex's z or w then tells which
// input it was copied from: the third point, for example, has z 102 and w 202.
template <class P>
std::vector<P> points(std::initializer_list<XY> xy) {
    std::vector<P> v;
    for (const XY& p : xy)
        v.push_back(make<P>(p.x, p.y, 100.0 + double(v.size()), 200.0 + double(v.size())));
    return v;
}

// Only x and y are compared. Each expected value is cast to the point's own coordinate type, so
// float points are compared with the float-rounded value. The size assertion stops the test before
// it indexes past the hull.
template <class P>
void expectXY(const std::vector<P>& hull, std::initializer_list<XY> expected) {
    ASSERT_EQ(hull.size(), expected.size());
    size_t i = 0;
    for (const XY& e : expected) {
        EXPECT_EQ(hull[i].x, static_cast<decltype(hull[i].x)>(e.x)) << "vertex " << i;
        EXPECT_EQ(hull[i].y, static_cast<decltype(hull[i].y)>(e.y)) << "vertex " << i;
        ++i;
    }
}

// Eight instances: the four point types, each once with pointer ranges and once with const
// iterators.
template <class T>
class ConvexHull : public ::testing::Test {};
using Instances = ::testing::Types<Instance<K_Vector2d, true>, Instance<K_Vector3d, true>,
                                   Instance<K_Vector4d, true>, Instance<FramePoint, true>,
                                   Instance<K_Vector2d, false>, Instance<K_Vector3d, false>,
                                   Instance<K_Vector4d, false>, Instance<FramePoint, false>>;
TYPED_TEST_SUITE(ConvexHull, Instances);

TYPED_TEST(ConvexHull, EmptyRangeEmptiesTheHull) {
    using P = typename TypeParam::Point;
    // Both an empty range and a range with no finite point must clear the three sentinel points
    // that hullOf puts in hull first.
    EXPECT_TRUE(TypeParam::hullOf({}).empty());
    EXPECT_TRUE(TypeParam::hullOf(points<P>({{kNaN, 0}, {0, kInf}, {-kInf, kNaN}})).empty());
}

TYPED_TEST(ConvexHull, RangeWithLastBeforeFirstIsEmpty) {
    using P = typename TypeParam::Point;
    const std::vector<P> square = points<P>({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    // hull starts with two default points. It must be empty after a range whose end comes before
    // its start, so such a range is treated like an empty one rather than leaving hull as it was.
    std::vector<P> hull(2);
    K_ComputeConvexHull(square.data() + 4, square.data(), hull);
    EXPECT_TRUE(hull.empty());
    // Refilled to two points so the iterator form is checked from the same non-empty state.
    hull.resize(2);
    K_ComputeConvexHull(square.cend(), square.cbegin(), hull);
    EXPECT_TRUE(hull.empty());
}

// Mutable pointers and iterators name no exported instance: the header forwards them to the
// const ones, so these link and give the same hull.
TYPED_TEST(ConvexHull, MutableRangesGiveTheSameHull) {
    using P = typename TypeParam::Point;
    // (5, 2) lies inside the square, so the expected hull is the four corners as produced by the
    // const-range instance.
    std::vector<P> pentagon = points<P>({{0, 0}, {10, 0}, {5, 2}, {10, 10}, {0, 10}});
    const std::vector<P> expected = TypeParam::hullOf(pentagon);
    std::vector<P> hull;
    K_ComputeConvexHull(pentagon.data(), pentagon.data() + pentagon.size(), hull);
    EXPECT_EQ(hull.size(), expected.size());
    // memcmp compares all sizeof(P) bytes of each vertex, so z, w and everything else in the
    // object must match the const-range result, not just x and y.
    EXPECT_EQ(std::memcmp(hull.data(), expected.data(), expected.size() * sizeof(P)), 0);
    // Cleared so the mutable-iterator call also starts from an empty vector.
    hull.clear();
    K_ComputeConvexHull(pentagon.begin(), pentagon.end(), hull);
    EXPECT_EQ(hull.size(), expected.size());
    EXPECT_EQ(std::memcmp(hull.data(), expected.data(), expected.size() * sizeof(P)), 0);
}

// With fewer than four points nothing is reordered, deduplicated or dropped. A clockwise triangle
// stays clockwise, and repeated and collinear points all come back.
TYPED_TEST(ConvexHull, FewerThanFourPointsAreTheInputAsItIs) {
    using P = typename TypeParam::Point;
    const std::vector<std::vector<P>> inputs = {
        points<P>({{3, 4}}),
        points<P>({{3, 4}, {3, 4}}),
        points<P>({{0, 0}, {0, 10}, {10, 0}}),  // clockwise
        points<P>({{0, 0}, {1, 1}, {2, 2}}),
        points<P>({{5, 5}, {1, 2}, {5, 5}}),
    };
    for (const auto& input : inputs) {
        const auto hull = TypeParam::hullOf(input);
        ASSERT_EQ(hull.size(), input.size());
        for (size_t i = 0; i < hull.size(); ++i)
            EXPECT_TRUE(ktest::sameBytes(hull[i], input[i])) << i;
    }
}

TYPED_TEST(ConvexHull, NonFiniteCoordinatesAreLeftOut) {
    using P = typename TypeParam::Point;
    // Three finite points are kept as they are, in order.
    const auto three = points<P>({{1, 1}, {kNaN, 2}, {5, 1}, {2, kInf}, {3, 3}});
    // Once the NaN and infinite rows are gone, three finite points remain. They come back
    // unchanged under the fewer-than-four rule, so the inputs at indices 0, 2 and 4 appear in that
    // order.
    const auto hull = TypeParam::hullOf(three);
    ASSERT_EQ(hull.size(), 3u);
    EXPECT_TRUE(ktest::sameBytes(hull[0], three[0]));
    EXPECT_TRUE(ktest::sameBytes(hull[1], three[2]));
    EXPECT_TRUE(ktest::sameBytes(hull[2], three[4]));

    // Four of the eight points have a non-finite coordinate; the five finite ones are the square
    // and its centre, so the hull is the four corners.
    expectXY(
        TypeParam::hullOf(points<P>(
            {{-kInf, 5}, {10, 10}, {0, 0}, {kNaN, kNaN}, {5, 5}, {10, 0}, {0, 10}, {1e300, kInf}})),
        {{0, 0}, {10, 0}, {10, 10}, {0, 10}});
}

// All 120 orders of the four corners and the centre are tried. The hull always starts at (0, 0)
// and goes counterclockwise, whatever the input order.
TYPED_TEST(ConvexHull, SquareWithItsCentreInEveryOrder) {
    using P = typename TypeParam::Point;
    const XY corners[5] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {5, 5}};
    std::vector<int> order = {0, 1, 2, 3, 4};
    do {
        std::vector<P> input;
        for (int i : order)
            input.push_back(make<P>(corners[i].x, corners[i].y, i, -i));
        const auto hull = TypeParam::hullOf(input);
        expectXY(hull, {{0, 0}, {10, 0}, {10, 10}, {0, 10}});
        if constexpr (kHasZ<P>) {
            for (int k = 0; k < 4; ++k)
                EXPECT_EQ(hull[size_t(k)].z, double(k)) << "z comes from the input corner";
        }
        if constexpr (kHasW<P>) {
            for (int k = 0; k < 4; ++k)
                EXPECT_EQ(hull[size_t(k)].w, double(-k));
        }
    } while (std::next_permutation(order.begin(), order.end()));
}

// Midpoints of all four sides and the centre are given along with the corners. Only the corners
// are vertices, so points on an edge are dropped like points inside.
TYPED_TEST(ConvexHull, PointsOnTheEdgesAreNotVertices) {
    using P = typename TypeParam::Point;
    expectXY(TypeParam::hullOf(points<P>(
                 {{5, 0}, {0, 0}, {10, 5}, {10, 0}, {10, 10}, {0, 10}, {0, 5}, {5, 10}, {5, 5}})),
             {{0, 0}, {10, 0}, {10, 10}, {0, 10}});
}

// Points all on one line give two vertices: the lowest, then leftmost, end first, then the other
// end. Repeated inputs such as (0, 2) and (7, -1) do not add vertices.
TYPED_TEST(ConvexHull, CollinearPointsGiveBothEnds) {
    using P = typename TypeParam::Point;
    expectXY(TypeParam::hullOf(points<P>({{3, 3}, {1, 1}, {4, 4}, {2, 2}})), {{1, 1}, {4, 4}});
    expectXY(TypeParam::hullOf(points<P>({{0, 5}, {0, 2}, {0, 9}, {0, 0}, {0, 2}})),
             {{0, 0}, {0, 9}});
    expectXY(TypeParam::hullOf(points<P>({{7, -1}, {-2, -1}, {3, -1}, {7, -1}})),
             {{-2, -1}, {7, -1}});
}

TYPED_TEST(ConvexHull, IdenticalPointsGiveThePointTwice) {
    using P = typename TypeParam::Point;
    // Five copies of one position give two vertices. z shows they are the first two inputs: index
    // 0 with z 100, then index 1 with z 101.
    const auto hull = TypeParam::hullOf(
        points<P>({{2.5, -1.25}, {2.5, -1.25}, {2.5, -1.25}, {2.5, -1.25}, {2.5, -1.25}}));
    expectXY(hull, {{2.5, -1.25}, {2.5, -1.25}});
    if constexpr (kHasZ<P>) {
        EXPECT_EQ(hull[0].z, 100.0) << "the pivot is the earliest point";
        EXPECT_EQ(hull[1].z, 101.0) << "the second vertex is the next one on that position";
    }
}

// Within half a grid step of (1, 1), the point before it in input order stands for both; the
// hull shows the grid position.
TYPED_TEST(ConvexHull, PointsWithinHalfAStepShareAVertexAtTheGridPosition) {
    using P = typename TypeParam::Point;
    // For doubles, (1, below) and (1, 1) land on the same grid position, since the box spans 1 and
    // the grid step is 2^-29. In the reference Axis below, q is 2^29 + 0.375 and is capped at
    // 2^29.
    const double below = 1 - 0x1p-32;  // a quarter step below 1 in a box of extent 1
    // For float points, below rounds to 1.0f in make, so the two points are already equal.
    const auto hull = TypeParam::hullOf(points<P>({{0, 0}, {1, 0}, {1, below}, {1, 1}, {0, 1}}));
    expectXY(hull, {{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    if constexpr (kHasZ<P>) {
        // Vertex 2 is the input at index 2, (1, below), the earlier of the two points on that
        // position. Its y is reported as the grid position 1.
        EXPECT_EQ(hull[2].z, 102.0);
    }
}

TYPED_TEST(ConvexHull, OutputIsTheGridPositionNotTheInput) {
    using P = typename TypeParam::Point;
    const auto input = points<P>({{0, 0}, {1, 0}, {0.3, 1}, {0, 1}});
    // Read back from the point so the expected value starts from the same rounded 0.3 the hull
    // sees.
    const double x = static_cast<double>(input[2].x);  // 0.3 in the point's precision
    const auto hull = TypeParam::hullOf(input);
    ASSERT_EQ(hull.size(), 4u);
    // The box is [0, 1] on both axes: a step of 2^-29.
    const double onGrid = std::trunc(x * 0x1p29 + 0.5) * 0x1p-29;
    EXPECT_EQ(hull[2].x, static_cast<decltype(hull[2].x)>(onGrid));
    EXPECT_EQ(hull[2].y, 1);
    if constexpr (std::is_same_v<P, K_Vector2d>) {
        // For K_Vector2d, the double nearest 0.3 is not a multiple of 2^-29, so the output differs
        // from the input.
        EXPECT_NE(hull[2].x, 0.3);
    }
}

TYPED_TEST(ConvexHull, RangeMayLieInTheHull) {
    using P = typename TypeParam::Point;
    // A triangle, which comes back as given, and a square with points on its edges, which loses
    // points, are both run in place.
    for (const auto& input : {points<P>({{4, 4}, {0, 9}, {-3, 1}}),
                              points<P>({{5, 0}, {0, 0}, {10, 5}, {10, 0}, {10, 10}, {0, 10}})}) {
        const auto expected = TypeParam::hullOf(input);
        std::vector<P> hull = input;
        TypeParam::runInPlace(hull);
        ASSERT_EQ(hull.size(), expected.size());
        for (size_t i = 0; i < hull.size(); ++i)
            EXPECT_TRUE(ktest::sameBytes(hull[i], expected[i])) << i;
    }
}

// ---------------------------------------------------------------------------------------------
// Boxes at the ends of the double range.

template <class T>
class ConvexHullOfDoubles : public ::testing::Test {};
using DoubleInstances = ::testing::Types<Instance<K_Vector2d, true>, Instance<K_Vector3d, true>,
                                         Instance<K_Vector4d, true>, Instance<K_Vector2d, false>,
                                         Instance<K_Vector3d, false>, Instance<K_Vector4d, false>>;
// FramePoint is left out because float cannot hold DBL_MAX, 1e308 or the subnormal extents these
// tests use.
TYPED_TEST_SUITE(ConvexHullOfDoubles, DoubleInstances);

// max - min is 2·DBL_MAX, which overflows. In the reference Axis the ends are then halved before
// the step is taken, then divided back and clamped, so ±DBL_MAX come out exactly.
TYPED_TEST(ConvexHullOfDoubles, BoxWiderThanTheLargestDoubleStaysFinite) {
    using P = typename TypeParam::Point;
    // (3, 0) lies inside the diamond, and the output starts at the lowest point (0, -1).
    expectXY(TypeParam::hullOf(points<P>({{-DBL_MAX, 0}, {0, 1}, {DBL_MAX, 0}, {0, -1}, {3, 0}})),
             {{0, -1}, {DBL_MAX, 0}, {0, 1}, {-DBL_MAX, 0}});
    // The y extent is 2e308, also past DBL_MAX; (±5, 0) are the left and right vertices.
    expectXY(TypeParam::hullOf(points<P>({{0, -1e308}, {0, 1e308}, {5, 0}, {-5, 0}})),
             {{0, -1e308}, {5, 0}, {0, 1e308}, {-5, 0}});
}

TYPED_TEST(ConvexHullOfDoubles, StepThatUnderflowsToZeroCollapsesTheAxis) {
    using P = typename TypeParam::Point;
    // The x extent is denorm_min, so the step, 2^-29 of it, underflows to zero. Every x then has
    // grid position 0 and is placed at the box minimum 0. The four points fall onto two positions,
    // which are collinear, so the hull is two vertices.
    const double tiny = std::numeric_limits<double>::denorm_min();
    expectXY(TypeParam::hullOf(points<P>({{0, 0}, {tiny, 0}, {tiny, 1}, {0, 1}})),
             {{0, 0}, {0, 1}});
}

TYPED_TEST(ConvexHullOfDoubles, SubnormalStepKeepsTheHullInTheBox) {
    using P = typename TypeParam::Point;
    // An extent whose step, 2^-29 of it, is subnormal and rounds down.
    const double extent = 0x1.0000003ffffffp-1020;
    const auto hull = TypeParam::hullOf(points<P>({{0, 0}, {extent, 0}, {extent, 1}, {0, 1}}));
    ASSERT_EQ(hull.size(), 4u);
    for (const P& p : hull) {
        EXPECT_GE(p.x, 0.0);
        EXPECT_LE(p.x, extent);
    }
    EXPECT_EQ(hull[0].x, 0.0);
    EXPECT_EQ(hull[3].x, 0.0);
    EXPECT_GT(hull[1].x, 0.0);
}

// ---------------------------------------------------------------------------------------------
// Against an exact monotone chain on grid points.

__extension__ typedef __int128 Wide;

// A grid position (k on each axis) with the input index it was made from, so the reference hull
// can name which input point each vertex is.
struct GridPoint {
    int64_t x, y;
    size_t index;
};

// Cross product of the edge a→b with the edge b→c: positive for a counterclockwise turn, zero when
// the three points are collinear.
Wide turn(const GridPoint& a, const GridPoint& b, const GridPoint& c) {
    return Wide(b.x - a.x) * (c.y - b.y) - Wide(b.y - a.y) * (c.x - b.x);
}

// The strictly convex hull counterclockwise from the lowest, then leftmost point; each vertex
// is the earliest input point at its position; identical points give the point twice.
std::vector<GridPoint> exactHull(std::vector<GridPoint> pts) {
    // Ties on position are broken by index, so the first point of each position in sorted order is
    // the earliest input.
    std::sort(pts.begin(), pts.end(), [](const GridPoint& a, const GridPoint& b) {
        return a.x != b.x ? a.x < b.x : a.y != b.y ? a.y < b.y : a.index < b.index;
    });
    std::vector<GridPoint> unique;
    for (const GridPoint& p : pts) {
        // Keeps one point per position, the earliest input, so a vertex's index is the earliest
        // point there.
        if (unique.empty() || unique.back().x != p.x || unique.back().y != p.y) unique.push_back(p);
    }
    // Only one position: the two earliest inputs, which sort first by index. Callers pass at least
    // four points, so pts[1] exists.
    if (unique.size() == 1) return {pts[0], pts[1]};
    std::vector<GridPoint> chain;
    // Two passes of a monotone chain: the lower chain over sorted points, then the upper chain
    // over the reversed list. start keeps the pops of the second pass from reaching into the first
    // chain.
    for (int pass = 0; pass < 2; ++pass) {
        const size_t start = chain.size();
        for (const GridPoint& p : unique) {
            // <= 0 drops collinear middle points as well as right turns, so only strict corners
            // stay.
            while (chain.size() >= start + 2 && turn(chain[chain.size() - 2], chain.back(), p) <= 0)
                chain.pop_back();
            chain.push_back(p);
        }
        // The last point of each chain is the first of the next. For two distinct positions a < b,
        // the passes give [a, b, a] and then [a, b].
        chain.pop_back();
        std::reverse(unique.begin(), unique.end());
    }
    // Rotates the result to start at the lowest, then leftmost, vertex, the order the library
    // reports.
    const auto lowest = std::min_element(chain.begin(), chain.end(), [](auto& a, auto& b) {
        return a.y != b.y ? a.y < b.y : a.x < b.x;
    });
    std::rotate(chain.begin(), lowest, chain.end());
    return chain;
}

// Inputs lying exactly on the grid: x = offset + k·2^e with k in [0, 2^29] and both ends of k
// present on each axis, so that the grid coordinate is k and the output is the input position.
// Float points use every 64th k, which floats hold exactly.
TYPED_TEST(ConvexHull, MatchesAnExactHullOfTheSameGridPoints) {
    using P = typename TypeParam::Point;
    constexpr bool kFloat = std::is_same_v<P, FramePoint>;
    constexpr int64_t kTop = int64_t{1} << 29;
    std::mt19937_64 rng(62);
    std::uniform_int_distribution<int> sizes(4, 300);
    // Float points draw k as a multiple of 64. With the offsets also multiples of 64 units, every
    // coordinate is at most 2^24 units, which a float holds exactly.
    std::uniform_int_distribution<int64_t> fine(0, kFloat ? kTop / 64 : kTop);
    std::uniform_int_distribution<int> coarse(0, 4);
    std::uniform_int_distribution<int> exponents(-30, 20);
    std::uniform_int_distribution<int64_t> offsets(-(1 << 19), 1 << 19);
    for (int round = 0; round < 300; ++round) {
        // Coarse rounds use only k in {0, 2^27, 2^28, 3·2^27, 2^29}, five positions per axis,
        // which gives many repeated and collinear points.
        const bool isCoarse = round % 3 == 0;  // few positions: collinear and repeated points
        const int e = exponents(rng);
        const double unit = std::ldexp(1.0, e);
        const double xOffset = double(offsets(rng)) * unit * (kFloat ? 64 : 1);
        const double yOffset = double(offsets(rng)) * unit * (kFloat ? 64 : 1);
        const auto k = [&] {
            return isCoarse ? coarse(rng) * (kTop / 4) : fine(rng) * (kFloat ? 64 : 1);
        };
        std::vector<GridPoint> grid(static_cast<size_t>(sizes(rng)));
        for (auto& g : grid)
            g = {k(), k(), 0};
        // Forcing k = 0 and k = 2^29 on both axes makes the box exactly offset to offset +
        // 2^29·unit. The grid step is then unit and each grid coordinate equals k. Sizes start at
        // 4, so these four indices exist.
        grid[0].x = 0;
        grid[1].x = kTop;
        grid[2].y = 0;
        grid[3].y = kTop;
        // Shuffled so the forced extremes are not at the front, and indices are set afterwards to
        // match input order.
        std::shuffle(grid.begin(), grid.end(), rng);
        std::vector<P> input;
        for (size_t i = 0; i < grid.size(); ++i) {
            grid[i].index = i;
            // z = i and w = -i, so comparing a vertex with input[index] also checks that the right
            // input was copied.
            input.push_back(make<P>(xOffset + double(grid[i].x) * unit,
                                    yOffset + double(grid[i].y) * unit, double(i), -double(i)));
        }
        const auto expected = exactHull(grid);
        const auto hull = TypeParam::hullOf(input);
        ASSERT_EQ(hull.size(), expected.size()) << "round " << round;
        for (size_t i = 0; i < hull.size(); ++i) {
            const P& want = input[expected[i].index];
            EXPECT_TRUE(ktest::sameBytes(hull[i], want)) << "round " << round << " vertex " << i;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Reference: a Graham scan on the same grid, which sorts every grid point by angle around the
// pivot. The library drops the points inside a polygon of extreme points and sorts the rest by
// position, so the two share no step but the grid, and must give the same bytes.

namespace graham {

// A grid position and the offset in the range of the input point it came from.
struct Snapped {
    int32_t x, y;
    size_t source;
};

// Maps one axis of the box of finite inputs onto the integers 0 to 2^29, and maps grid positions
// back to coordinates.
class Axis {
public:
    Axis(double min, double max) : min_(min), max_(max) {
        // When max - min overflows, both ends are halved first so the span is finite; place undoes
        // the halving.
        scale_ = std::isfinite(max - min) ? 1.0 : 0.5;
        origin_ = min * scale_;
        // For a box [0, 10] the step is 10·2^-29, so v = 5 gives q = 2^28 + 0.5 and grid position
        // 2^28.
        step_ = (max * scale_ - origin_) * 0x1p-29;
    }
    int32_t snap(double v) const {
        // A zero step (all values equal, or a step that underflowed) sends every value to 0. The
        // negated test also catches a NaN step.
        if (!(step_ > 0)) return 0;
        // Adding 0.5 before the integer cast rounds non-negative q to the nearest position, halves
        // up.
        const double q = (v * scale_ - origin_) / step_ + 0.5;
        // Caps at the top position; a value at max can land slightly past it through rounding.
        if (!(q < (1 << 29))) return 1 << 29;
        if (!(q >= 0)) return 0;
        return static_cast<int32_t>(q);
    }
    double place(int32_t g) const {
        const double v = g * step_ + origin_;
        // When nothing was halved, the grid value is returned as computed.
        if (scale_ == 1.0) return v;
        // Divides the halving back out and keeps the result within the box of the inputs.
        return std::clamp(v / scale_, min_, max_);
    }

private:
    double min_, max_, scale_, origin_, step_;
};

// Grid positions are at most 2^29, so each product is at most 2^58 in size and the difference fits
// in int64.
int64_t cross(int64_t ax, int64_t ay, int64_t bx, int64_t by) {
    return ax * by - ay * bx;
}

int64_t turn(const Snapped& a, const Snapped& b, const Snapped& c) {
    return cross(int64_t{b.x} - a.x, int64_t{b.y} - a.y, int64_t{c.x} - b.x, int64_t{c.y} - b.y);
}

std::vector<Snapped> scan(std::vector<Snapped>& grid) {
    // The pivot, the lowest then leftmost point, moves to the front. min_element returns the first
    // such point in range order, so it is the earliest input at that position.
    std::iter_swap(grid.begin(), std::min_element(grid.begin(), grid.end(), [](auto& a, auto& b) {
                       return a.y != b.y ? a.y < b.y : a.x < b.x;
                   }));
    const Snapped p = grid.front();
    const auto collinear = [&](const Snapped& a, const Snapped& b) {
        return cross(int64_t{a.x} - p.x, int64_t{a.y} - p.y, int64_t{b.x} - p.x,
                     int64_t{b.y} - p.y) == 0;
    };
    std::sort(grid.begin() + 1, grid.end(), [&](const Snapped& a, const Snapped& b) {
        const int64_t ax = int64_t{a.x} - p.x, ay = int64_t{a.y} - p.y;
        const int64_t bx = int64_t{b.x} - p.x, by = int64_t{b.y} - p.y;
        const bool aOnPivot = ax == 0 && ay == 0;
        const bool bOnPivot = bx == 0 && by == 0;
        // Other copies of the pivot's position sort after every other point.
        if (aOnPivot != bOnPivot) return bOnPivot;
        if (!aOnPivot) {
            const int64_t c = cross(ax, ay, bx, by);
            // Counterclockwise angle order around the pivot. On one ray the farther point comes
            // first, and equal positions go by source order.
            if (c != 0) return c > 0;
            const int64_t da = ax * ax + ay * ay, db = bx * bx + by * by;
            if (da != db) return da > db;
        }
        return a.source < b.source;
    });
    std::vector<Snapped> rays;
    for (auto it = grid.begin() + 1; it != grid.end(); ++it) {
        // Keeps the first point of each ray, the farthest and earliest, and drops the rest as not
        // vertices. Pivot copies at the end are collinear with anything and are skipped, unless
        // every point sits on the pivot. Then one copy is kept and the hull is the point twice.
        if (rays.empty() || !collinear(rays.back(), *it)) rays.push_back(*it);
    }
    std::vector<Snapped> stack{p};
    for (const Snapped& s : rays) {
        // The pivot and the first ray's point are both on the hull, so the stack never pops below
        // two; <= 0 removes collinear and right-turning points.
        while (stack.size() > 2 && turn(stack[stack.size() - 2], stack.back(), s) <= 0)
            stack.pop_back();
        stack.push_back(s);
    }
    return stack;
}

// Follows the contract the tests above check: non-finite points dropped, fewer than four finite
// points returned unchanged, otherwise the box is gridded, scanned, and output points are copies
// of inputs with x and y set to their grid positions.
template <class Range, class P>
std::vector<P> hull(Range first, Range last) {
    const auto x = [](const P& p) { return static_cast<double>(p.x); };
    const auto y = [](const P& p) { return static_cast<double>(p.y); };
    const auto finite = [&](const P& p) { return std::isfinite(x(p)) && std::isfinite(y(p)); };
    std::vector<P> kept;
    double xmin = 0, xmax = 0, ymin = 0, ymax = 0;
    // Compared with < so a range whose end comes before its start yields nothing.
    for (Range it = first; it < last; ++it) {
        if (!finite(*it)) continue;
        if (kept.empty()) {
            xmin = xmax = x(*it);
            ymin = ymax = y(*it);
        } else {
            xmin = x(*it) > xmin ? xmin : x(*it);
            xmax = xmax > x(*it) ? xmax : x(*it);
            ymin = y(*it) > ymin ? ymin : y(*it);
            ymax = ymax > y(*it) ? ymax : y(*it);
        }
        kept.push_back(*it);
    }
    // Fewer than four finite points are returned as they are, with no snapping.
    if (kept.size() < 4) return kept;
    const Axis gx(xmin, xmax), gy(ymin, ymax);
    std::vector<Snapped> grid;
    // A second pass over the whole range, so source is the offset in the range, counting the
    // skipped non-finite points.
    for (Range it = first; it < last; ++it) {
        if (finite(*it))
            grid.push_back({gx.snap(x(*it)), gy.snap(y(*it)), static_cast<size_t>(it - first)});
    }
    std::vector<P> out;
    for (const Snapped& v : scan(grid)) {
        // The whole source point is copied so z and w come with it; only x and y are replaced.
        P p = first[static_cast<ptrdiff_t>(v.source)];
        p.x = static_cast<decltype(p.x)>(gx.place(v.x));
        p.y = static_cast<decltype(p.y)>(gy.place(v.y));
        out.push_back(p);
    }
    return out;
}

}  // namespace graham

// Point clouds of the shapes that stress the drop and the sort: spread, clustered, on an integer
// lattice (repeated and collinear points), few positions, on a line, on a circle (nothing to
// drop), on a square's outline, flat boxes, tiny and huge extents, sums past the largest double,
// with non-finite points mixed in.
enum Cloud {
    kSpread,
    kClusters,
    kLattice,
    kFewPositions,
    kLine,
    kCircle,
    kSquareOutline,
    kFlatBox,
    kTinyExtent,
    kHugeExtent,
    kWiderThanDoubles,
    kSumsOverflow,
    kSpreadWithNonFinite,
    // The number of kinds, used as the loop bound in the test below.
    kClouds
};

std::vector<XY> cloud(Cloud kind, size_t n, std::mt19937_64& rng) {
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    std::normal_distribution<double> normal;
    std::vector<XY> xy(n);
    // Drawn on every call, so most kinds sit in boxes away from the origin.
    const double shift = unit(rng) * 1000;
    switch (kind) {
        case kSpread:
            for (XY& p : xy)
                p = {shift + 500 * unit(rng), 500 * unit(rng)};
            break;
        case kClusters: {
            XY centres[5];
            for (XY& c : centres)
                c = {100 * unit(rng), 100 * unit(rng)};
            for (XY& p : xy) {
                const XY& c = centres[rng() % 5];
                p = {c.x + normal(rng), c.y + 3 * normal(rng)};
            }
            break;
        }
        case kLattice:
            for (XY& p : xy)
                p = {double(rng() % 21) - 10, double(rng() % 13)};
            break;
        case kFewPositions:
            for (XY& p : xy)
                p = {double(rng() % 3) * 0.5, double(rng() % 2) * 0.25 - 7};
            break;
        case kLine: {
            const double a = unit(rng), b = unit(rng);
            for (XY& p : xy) {
                // Points on the line through (shift, 0) with direction (a, b), at integer t from 0
                // to 999.
                const double t = double(rng() % 1000);
                p = {a * t + shift, b * t};
            }
            break;
        }
        case kCircle:
            for (XY& p : xy) {
                // Every point lies on the circle, so almost all are vertices and few can be
                // dropped as inside.
                const double angle = 3.141592653589793 * unit(rng);
                p = {shift + 1000 * std::cos(angle), 1000 * std::sin(angle)};
            }
            break;
        case kSquareOutline:
            for (XY& p : xy) {
                // t is a multiple of 1/64. Each point lands on one side of the unit square, except
                // for about a quarter that are moved onto the inside segment y = 0.5, x in [0.25,
                // 0.75].
                const double t = double(rng() % 64) / 64;
                const XY onSide[4] = {{t, 0}, {1, t}, {1 - t, 1}, {0, 1 - t}};
                p = onSide[rng() % 4];
                if (rng() % 4 == 0) p = {0.25 + 0.5 * t, 0.5};  // and some inside
            }
            break;
        case kFlatBox:
            for (XY& p : xy)
                p = {1e6 * unit(rng), 1e-3 * unit(rng)};
            break;
        case kTinyExtent:
            for (XY& p : xy)
                p = {1 + 1e-12 * unit(rng), -3 + 0x1p-60 * double(rng() % 1024)};
            break;
        case kHugeExtent:
            for (XY& p : xy)
                p = {1e300 * unit(rng), 1e-300 * unit(rng)};
            break;
        case kWiderThanDoubles:
            for (XY& p : xy)
                p = {DBL_MAX * unit(rng), DBL_MAX * unit(rng)};
            break;
        case kSumsOverflow:  // x + y is +inf for every point; the first is not finite
            for (XY& p : xy)
                p = {DBL_MAX * (0.75 + 0.25 * unit(rng)), DBL_MAX * (0.75 + 0.25 * unit(rng))};
            xy[0] = {kNaN, 1};
            break;
        case kSpreadWithNonFinite:
            for (XY& p : xy) {
                p = {500 * unit(rng), 500 * unit(rng)};
                // Each coordinate is made non-finite with a chance of one in fifty.
                if (rng() % 50 == 0) p.x = kNaN;
                if (rng() % 50 == 0) p.y = rng() % 2 ? kInf : -kInf;
            }
            break;
        case kClouds:
            break;
    }
    return xy;
}

TYPED_TEST(ConvexHull, SameBytesAsTheGrahamScanOnManyClouds) {
    using P = typename TypeParam::Point;
    std::mt19937_64 rng(171);
    // Sizes from 4, the smallest hull input that is not returned as it is, up to 20000.
    const size_t sizes[] = {4, 5, 9, 40, 255, 256, 700, 3000, 20000};
    for (int kind = 0; kind < kClouds; ++kind) {
        for (size_t n : sizes) {
            std::vector<P> input;
            // The rng is shared, so each kind and size gets a different cloud. Input index i is
            // stored in z and -i in w.
            for (const XY& p : cloud(Cloud(kind), n, rng))
                input.push_back(make<P>(p.x, p.y, double(input.size()), -double(input.size())));
            // The reference always reads through a pointer range; the instance under test may use
            // iterators.
            const std::vector<P> expected =
                graham::hull<const P*, P>(input.data(), input.data() + input.size());
            const std::vector<P> hull = TypeParam::hullOf(input);
            ASSERT_EQ(hull.size(), expected.size()) << "cloud " << kind << ", " << n << " points";
            for (size_t i = 0; i < hull.size(); ++i) {
                // ASSERT stops at the first mismatch, so one bad cloud does not flood the log.
                ASSERT_TRUE(ktest::sameBytes(hull[i], expected[i]))
                    << "cloud " << kind << ", " << n << " points, vertex " << i;
            }
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Convexity.

template <class P>
bool isConvex(const std::vector<P>& polygon) {
    // Always through const iterators; the mutable form is checked separately.
    return K_IsConvex(polygon.cbegin(), polygon.cend());
}

template <class T>
class IsConvex : public ::testing::Test {};
using ConvexPoints = ::testing::Types<K_Vector2d, K_Vector3d, K_Vector4d>;
TYPED_TEST_SUITE(IsConvex, ConvexPoints);

struct ConvexCase {
    const char* what;
    std::vector<XY> polygon;
    bool convex;
};

// Fewer than three points, collinear points, repeated vertices, points on an edge, NaN vertices
// and all-identical points all count as convex. Every vertex of the star turns right, while the
// bow tie turns right twice and left twice.
const ConvexCase kConvexCases[] = {
    {"empty", {}, true},
    {"one point", {{1, 2}}, true},
    {"two points", {{1, 2}, {3, 4}}, true},
    {"three points", {{0, 0}, {10, 0}, {0, 10}}, true},
    {"three collinear points", {{0, 0}, {1, 1}, {2, 2}}, true},
    {"square counterclockwise", {{0, 0}, {10, 0}, {10, 10}, {0, 10}}, true},
    {"square clockwise", {{0, 0}, {0, 10}, {10, 10}, {10, 0}}, true},
    {"square with a repeated vertex", {{0, 0}, {10, 0}, {10, 0}, {10, 10}, {0, 10}}, true},
    {"square with a point on an edge", {{0, 0}, {5, 0}, {10, 0}, {10, 10}, {0, 10}}, true},
    {"L outline", {{0, 0}, {10, 0}, {10, 4}, {4, 4}, {4, 10}, {0, 10}}, false},
    {"dent at the first vertex", {{5, 3}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}, false},
    {"dent at the last vertex", {{10, 0}, {10, 10}, {0, 10}, {0, 0}, {5, 3}}, false},
    {"five-pointed star through every second vertex",
     {{0, 10}, {5.878, -8.09}, {-9.511, 3.09}, {9.511, 3.09}, {-5.878, -8.09}},
     true},
    {"square with a NaN vertex", {{0, 0}, {10, 0}, {kNaN, kNaN}, {10, 10}, {0, 10}}, true},
    {"all points identical", {{3, 3}, {3, 3}, {3, 3}, {3, 3}}, true},
    {"bow tie", {{0, 0}, {10, 10}, {10, 0}, {0, 10}}, false},
};

TYPED_TEST(IsConvex, Cases) {
    for (const auto& c : kConvexCases) {
        SCOPED_TRACE(c.what);
        std::vector<TypeParam> polygon;
        for (const XY& p : c.polygon)
            polygon.push_back(make<TypeParam>(p.x, p.y, kNaN, -1e300));
        EXPECT_EQ(isConvex(polygon), c.convex);
    }
}

TYPED_TEST(IsConvex, MutableIteratorsAnswerAsConstOnes) {
    for (const auto& c : kConvexCases) {
        SCOPED_TRACE(c.what);
        std::vector<TypeParam> polygon;
        for (const XY& p : c.polygon)
            polygon.push_back(make<TypeParam>(p.x, p.y));
        // Mutable iterators, with z and w left at zero.
        EXPECT_EQ(K_IsConvex(polygon.begin(), polygon.end()), c.convex);
    }
}

// A vertex a few units in the last place inside the line of its neighbours turns the wrong way
// by less than the rounding of the turn's products: not a turn.
TYPED_TEST(IsConvex, TurnWithinRoundingIsNotATurn) {
    // The double just above the one nearest 1/3, so (1, inside) lies a step off the line from (0,
    // 0) to (3, 1).
    const double inside = std::nextafter(1.0 / 3.0, 1.0);
    const std::vector<TypeParam> polygon = {make<TypeParam>(0, 0), make<TypeParam>(1, inside),
                                            make<TypeParam>(3, 1), make<TypeParam>(0, 3)};
    // d1 is the edge into the vertex (1, inside) and d2 the edge out of it.
    const double d1x = 1, d1y = inside, d2x = 2, d2y = 1 - inside;
    // The plain product difference is negative, so a bare sign test would see a right turn in an
    // otherwise counterclockwise polygon.
    ASSERT_LT(d2y * d1x - d2x * d1y, 0.0) << "the straight vertex turns right by rounding";
    EXPECT_TRUE(isConvex(polygon));
}

// Points on a circle in angle order are convex in either direction and from any start; pulling
// one vertex to the centre makes it reflex.
TYPED_TEST(IsConvex, PolygonsBuiltConvexAndBuiltDented) {
    std::mt19937_64 rng(68);
    std::uniform_int_distribution<int> sizes(8, 40);
    std::uniform_real_distribution<double> jitter(-0.25, 0.25);
    for (int round = 0; round < 500; ++round) {
        const int n = sizes(rng);
        std::vector<TypeParam> polygon;
        for (int i = 0; i < n; ++i) {
            // Jitter of at most a quarter step keeps the angles increasing, since neighbours stay
            // at least half a step apart, so the vertices stay in order around the circle. z and w
            // are jittered too.
            const double angle = (i + jitter(rng)) * 2 * 3.141592653589793 / n;
            polygon.push_back(make<TypeParam>(100 * std::cos(angle), 100 * std::sin(angle),
                                              jitter(rng), jitter(rng)));
        }
        // round % n picks a different starting vertex each round.
        std::rotate(polygon.begin(), polygon.begin() + round % n, polygon.end());
        EXPECT_TRUE(isConvex(polygon)) << round;
        // Reversing checks the clockwise direction as well.
        std::reverse(polygon.begin(), polygon.end());
        EXPECT_TRUE(isConvex(polygon)) << round;
        // With n at least 8, a vertex's two neighbours are at most 2.5·2π/8, about 0.63π, apart.
        // The centre lies on the far side of the line joining them, so the moved vertex is reflex.
        polygon[size_t(round) % polygon.size()] = make<TypeParam>(0, 0);
        EXPECT_FALSE(isConvex(polygon)) << round;
    }
}

}  // namespace
