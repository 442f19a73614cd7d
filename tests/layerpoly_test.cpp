// Layer outlines in two and three dimensions: placement, near-plane clipping and the queries.
// The cache, its allocations and copying are in layerpoly_cache_test.cpp.
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "K/geometry.h"
#include "K/layerpoly.h"
#include "K/transform.h"
#include "support.h"

namespace {

using Point = K_Vector2T<double>;
using Edge = std::pair<Point, Point>;

// Non-finite values are fed into matrices, corners and query points so the tests can check that
// every query still returns an answer of a defined kind.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Each coordinate is compared with EXPECT_BITS_EQ and no tolerance, so the class must reproduce
// the reference arithmetic exactly.
void ExpectSamePoint(const Point& expected, const Point& actual, const std::string& what) {
    EXPECT_BITS_EQ(expected.x, actual.x) << what;
    EXPECT_BITS_EQ(expected.y, actual.y) << what;
}

// The translation goes in the last row, so a point maps as x' = a·x + c·y + tx and y' = b·x + d·y
// + ty. For example, Affine(1, 0, 0, 1, 3, -2) moves (10, 10) to (13, 8).
K_Matrix3 Affine(double a, double b, double c, double d, double tx, double ty) {
    return K_Matrix3{{{a, b, 0.0}, {c, d, 0.0}, {tx, ty, 1.0}}};
}

// Used as the screen matrix so that screen x and y come out equal to eye x and y.
K_Matrix4 Identity4() {
    return K_Matrix4{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
}

// ---------------------------------------------------------------------------------------------
// K_TransformPoly2D

const Point kSquare[4] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};

// Only the layer points are set and no matrix is applied, so the corners are the raw square and
// the layer counts as visible.
K_TransformPoly2D Square2D() {
    K_TransformPoly2D poly;
    for (int32_t i = 0; i < 4; ++i)
        poly.SetLayerPoint(i, kSquare[i]);
    return poly;
}

// Before any transform, the three ways of reading a corner (GetPoint, GetPolyPoint and the
// GetPolyPoints array) must all report the layer point unchanged.
TEST(TransformPoly2D, NewObjectIsVisibleWithFourPolyPointsAtItsCorners) {
    const K_TransformPoly2D poly = Square2D();
    EXPECT_TRUE(poly.IsVisible());
    EXPECT_EQ(poly.NumPolyPoints(), 4);
    // InitPolyPoints is called on a const object and before the outline array is taken, so the
    // cache can be filled through a const reference.
    poly.InitPolyPoints();
    const Point* outline = poly.GetPolyPoints();
    for (int32_t i = 0; i < 4; ++i) {
        Point corner{-1, -1};
        Point polyPoint{-1, -1};
        EXPECT_TRUE(poly.GetPoint(i, &corner));
        poly.GetPolyPoint(i, &polyPoint);
        ExpectSamePoint(kSquare[i], corner, "GetPoint");
        ExpectSamePoint(kSquare[i], polyPoint, "GetPolyPoint");
        ExpectSamePoint(kSquare[i], outline[i], "GetPolyPoints");
    }
}

// The matrix has a non-trivial third column. The reference corners come from
// K_TransformFloatPoints, which must return 0 here, and the class must match it bit for bit.
TEST(TransformPoly2D, TransformMapsCornersLikeTheFlatTransform) {
    const K_Matrix3 matrix{{{0.5, 2.0, 7.0}, {-1.25, 3.0, 9.0}, {0.1, -0.3, 1.0}}};
    K_TransformPoly2D poly = Square2D();
    poly.TransformPoints(matrix);
    Point expected[4] = {kSquare[0], kSquare[1], kSquare[2], kSquare[3]};
    ASSERT_EQ(K_TransformFloatPoints(&matrix, 4, expected), 0);
    for (int32_t i = 0; i < 4; ++i) {
        Point corner;
        ASSERT_TRUE(poly.GetPoint(i, &corner));
        ExpectSamePoint(expected[i], corner, "corner " + std::to_string(i));
    }
    EXPECT_TRUE(poly.IsVisible());
}

// The second transform acts on the already mapped corners, not on the layer points: (10, 10)
// becomes (13, 8) and then (16, 6).
TEST(TransformPoly2D, SecondTransformMapsTheMappedCornersAgain) {
    K_TransformPoly2D poly = Square2D();
    poly.TransformPoints(Affine(1, 0, 0, 1, 3, -2));
    poly.TransformPoints(Affine(1, 0, 0, 1, 3, -2));
    Point corner;
    ASSERT_TRUE(poly.GetPoint(2, &corner));
    ExpectSamePoint(Point(16, 6), corner, "corner 2 moved twice");
}

// A 3×3 matrix paired with whether applying it should hide the layer.
struct CollapseCase2D {
    const char* what;
    K_Matrix3 matrix;
    bool collapses;
};

// A row counts as zero when all its entries sit inside a small band. The band lies somewhere
// between 5e-7 and 2e-6, and the third column belongs to the row. Non-finite entries never count
// as collapse.
const CollapseCase2D kCollapseCases2D[] = {
    {"first row zero", {{{0, 0, 0}, {0, 1, 0}, {5, 5, 1}}}, true},
    {"second row zero", {{{1, 0, 0}, {0, 0, 0}, {5, 5, 1}}}, true},
    {"first row inside the zero band", {{{5e-7, 5e-7, 5e-7}, {0, 1, 0}, {0, 0, 1}}}, true},
    {"first row a little outside the zero band", {{{2e-6, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, false},
    {"projective column alone keeps the row", {{{0, 0, 1}, {0, 1, 0}, {5, 0, 1}}}, false},
    {"NaN matrix", {{{kNaN, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, false},
    {"infinite matrix", {{{kInf, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, false},
};

// A collapsing matrix hides the layer but leaves the previous corners in place. For non-collapsing
// cases only visibility is checked, since NaN or infinite corners have no fixed value to compare.
TEST(TransformPoly2D, CollapsingMatrixHidesTheLayerAndKeepsItsCorners) {
    for (const CollapseCase2D& c : kCollapseCases2D) {
        K_TransformPoly2D poly = Square2D();
        poly.TransformPoints(c.matrix);
        EXPECT_EQ(poly.IsVisible(), !c.collapses) << c.what;
        if (!c.collapses) continue;
        for (int32_t i = 0; i < 4; ++i) {
            Point corner;
            EXPECT_TRUE(poly.GetPoint(i, &corner)) << c.what;
            ExpectSamePoint(kSquare[i], corner, c.what);
        }
        // The centre of the 10×10 square lies 5 from every edge. The distance of 5 shows that the
        // distance query ignores the hidden flag, while the hit test does not.
        const Point centre{5, 5};
        EXPECT_FALSE(poly.IsPointInside(&centre, 1.0)) << c.what;
        EXPECT_EQ(poly.GetMinimumEdgeDistance(&centre), 5.0) << c.what;  // reads corners anyway

        // Visibility is recomputed by each transform, so the identity clears the hidden state left
        // by the collapsing matrix.
        poly.TransformPoints(Affine(1, 0, 0, 1, 0, 0));
        EXPECT_TRUE(poly.IsVisible()) << c.what << ": a later sound matrix shows it again";
    }
}

TEST(TransformPoly2D, ProjectiveColumnTakesNoPartInTheMapping) {
    // First row (0, 0, 1): r0 = 1, not collapsing, and x' = m20 + y·m10.
    K_TransformPoly2D poly = Square2D();
    // Take corner (10, 10): x' = 5 + 10·2 = 25 and y' = 7 + 10·1 = 17, with no division by the
    // third column.
    poly.TransformPoints(K_Matrix3{{{0, 0, 1}, {2, 1, 0}, {5, 7, 1}}});
    ASSERT_TRUE(poly.IsVisible());
    for (int32_t i = 0; i < 4; ++i) {
        Point corner;
        ASSERT_TRUE(poly.GetPoint(i, &corner));
        EXPECT_EQ(corner.x, 5 + kSquare[i].y * 2);
        EXPECT_EQ(corner.y, 7 + kSquare[i].y * 1);
    }
}

// Edge i runs from corner i to corner (i + 1) mod 4, so edge 3 wraps back to corner 0.
TEST(TransformPoly2D, LastEdgeJoinsCornerThreeToCornerZero) {
    const K_TransformPoly2D poly = Square2D();
    Edge edge;
    ASSERT_TRUE(poly.GetEdge(3, &edge));
    ExpectSamePoint(kSquare[3], edge.first, "first");
    ExpectSamePoint(kSquare[0], edge.second, "second");
}

// Out-of-range indices, including both int32 extremes, make the setter a no-op and the getters
// return false. The getters also leave the caller's output untouched, as the -7 sentinels show.
TEST(TransformPoly2D, IndexOutsideTheCornersIsAnsweredNotFollowed) {
    K_TransformPoly2D poly = Square2D();
    for (int32_t index : {-1, 4, INT32_MIN, INT32_MAX}) {
        poly.SetLayerPoint(index, Point(99, 99));
        Point point{-7, -7};
        Edge edge{{-7, -7}, {-7, -7}};
        EXPECT_FALSE(poly.GetPoint(index, &point)) << index;
        EXPECT_FALSE(poly.GetEdge(index, &edge)) << index;
        poly.GetPolyPoint(index, &point);
        ExpectSamePoint(Point(-7, -7), point, "nothing written");
        ExpectSamePoint(Point(-7, -7), edge.second, "nothing written");
    }
    // None of the bad SetLayerPoint calls may have written into a real corner.
    for (int32_t i = 0; i < 4; ++i) {
        Point corner;
        poly.GetPoint(i, &corner);
        ExpectSamePoint(kSquare[i], corner, "corners untouched");
    }
}

// A query point paired with its expected unsigned distance to the nearest edge.
struct DistanceCase {
    const char* what;
    Point point;
    double distance;
};

// Distances are to edge segments, not infinite lines, and inside points get a positive distance
// too. For example, (13, 14) is nearest corner (10, 10): dx 3 and dy 4 give 5.
const DistanceCase kDistanceCases2D[] = {
    {"corner", {10, 10}, 0.0},
    {"on an edge", {4, 0}, 0.0},
    {"inside, nearest the left edge", {2, 5}, 2.0},
    {"beyond the end of the bottom edge: its nearer end", {13, 14}, 5.0},
    {"outside, alongside the right edge", {12, 5}, 2.0},
};

TEST(TransformPoly2D, MinimumEdgeDistance) {
    const K_TransformPoly2D poly = Square2D();
    for (const DistanceCase& c : kDistanceCases2D) {
        EXPECT_EQ(poly.GetMinimumEdgeDistance(&c.point), c.distance) << c.what;
    }
    // A NaN point yields NaN, not the -1 that the 3D class uses for an empty outline.
    const Point nan{kNaN, 0};
    EXPECT_TRUE(std::isnan(poly.GetMinimumEdgeDistance(&nan)));
}

struct InsideCase {
    const char* what;
    Point point;
    double tolerance;
    bool inside;
};

// Points on the boundary count as inside. The tolerance widens the outline by its size whatever
// its sign, so -0.1 admits 10.05 just as 0.1 does. A NaN point is never inside.
const InsideCase kInsideCases[] = {
    {"centre", {5, 5}, 0.0, true},
    {"beside", {15, 5}, 0.0, false},
    {"on the bottom edge", {5, 0}, 0.0, true},
    {"just outside, no tolerance", {10.05, 5}, 0.0, false},
    {"just outside, within tolerance", {10.05, 5}, 0.1, true},
    {"just outside, within a negative tolerance", {10.05, 5}, -0.1, true},
    {"NaN point", {kNaN, 5}, 0.0, false},
};

TEST(TransformPoly2D, PointInside) {
    const K_TransformPoly2D poly = Square2D();
    for (const InsideCase& c : kInsideCases) {
        EXPECT_EQ(poly.IsPointInside(&c.point, c.tolerance), c.inside) << c.what;
    }
}

// A non-finite corner does not hide the layer, because only the matrix decides visibility. The
// hit-test result is not checked; the call only has to return. The bad value carries through the
// scale-and-shift, and (11, 11) is where (5, 5) lands.
TEST(TransformPoly2D, NonFiniteCornersGiveDefinedAnswers) {
    for (const double bad : {kNaN, kInf, -kInf}) {
        K_TransformPoly2D poly = Square2D();
        poly.SetLayerPoint(2, Point(bad, 10));
        poly.TransformPoints(Affine(2, 0, 0, 2, 1, 1));
        EXPECT_TRUE(poly.IsVisible());
        const Point centre{11, 11};
        poly.IsPointInside(&centre, 0.5);
        const double d = poly.GetMinimumEdgeDistance(&centre);
        EXPECT_TRUE(std::isnan(d) || d >= 0.0) << d;
        Point corner;
        ASSERT_TRUE(poly.GetPoint(2, &corner));
        EXPECT_FALSE(std::isfinite(corner.x));
    }
}

// Affine(0, 0, 0, 1, 0, 0) has a zero first row and so hides the layer. Copies must keep both the
// hidden flag and the untouched corners, and must own their own outline buffer, not share the
// source's pointer.
TEST(TransformPoly2D, CopyAndAssignmentCarryCornersAndVisibility) {
    K_TransformPoly2D hidden = Square2D();
    hidden.TransformPoints(Affine(0, 0, 0, 1, 0, 0));
    const K_TransformPoly2D copy(hidden);
    K_TransformPoly2D assigned;
    assigned = hidden;
    for (const K_TransformPoly2D* p : {&copy, static_cast<const K_TransformPoly2D*>(&assigned)}) {
        EXPECT_FALSE(p->IsVisible());
        Point corner;
        ASSERT_TRUE(p->GetPoint(1, &corner));
        ExpectSamePoint(kSquare[1], corner, "corner 1");
        EXPECT_NE(p->GetPolyPoints(), hidden.GetPolyPoints());
    }
}

// ---------------------------------------------------------------------------------------------
// K_TransformPoly3D. The eye matrix kZFromY maps a layer point (x, y, 0) to eye (x, y, y), so
// a corner's layer y is its eye depth; with the identity as screen matrix the screen x and y are
// the eye x and y, bit for bit.

const K_Matrix4 kZFromY{{{1, 0, 0, 0}, {0, 1, 1, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};

// Corner xs, the layer's ys are the eye depths of each case.
constexpr double kCornerX[4] = {0, 4, 4, 0};

// The steps run in order: layer points, then eye matrix, then screen matrix, then outline cache.
// Each corner's layer y becomes its eye depth.
void Place(K_TransformPoly3D& poly, const std::array<double, 4>& depth) {
    for (int32_t i = 0; i < 4; ++i)
        poly.SetLayerPoint(i, Point(kCornerX[i], depth[i]));
    poly.TransformPointsToEye(kZFromY);
    poly.TransformPointsToScreen(Identity4());
    poly.InitPolyPoints();
}

// Where edge i of the placed layer crosses the near plane, by the segment clip itself.
Point Crossing(const std::array<double, 4>& depth, int32_t edge) {
    // The expected crossing comes from K_Clip3DLine on the same eye points (x, y, z = y). A return
    // of 0 with differing flags means the edge actually crosses, and under the identity screen
    // matrix its x and y are the screen point.
    const int32_t next = (edge + 1) % 4;
    const double p0[3] = {kCornerX[edge], depth[edge], depth[edge]};
    const double p1[3] = {kCornerX[next], depth[next], depth[next]};
    unsigned char flag0 = 0, flag1 = 0;
    double crossing[3] = {};
    EXPECT_EQ(K_Clip3DLine(p0, p1, &flag0, &flag1, crossing), 0);
    EXPECT_NE(flag0, flag1) << "edge " << edge << " crosses";
    return Point(crossing[0], crossing[1]);
}

// Outline entries: corners 0-3 as 0-3, the crossing of edge i as 10 + i.
struct ClipCase {
    const char* what;
    std::array<double, 4> depth;
    std::vector<int> outline;
    std::array<bool, 4> behind;
};

// The outline walks edges 0 to 3. For each edge it emits the start corner if that corner is in
// front, then the crossing if the edge crosses. A depth of exactly 0.1 counts as in front and the
// next double below counts as behind. Two opposite corners behind give six points, the largest
// outline a quad produces.
const ClipCase kClipCases[] = {
    {"no corner behind", {1, 1, 3, 3}, {0, 1, 2, 3}, {false, false, false, false}},
    {"corner 1 behind", {1, -1, 1, 3}, {0, 10, 11, 2, 3}, {false, true, false, false}},
    {"corners 0 and 1 behind", {-1, -1, 1, 1}, {11, 2, 3, 13}, {true, true, false, false}},
    {"corners 1 and 3 behind", {1, -1, 1, -1}, {0, 10, 11, 2, 12, 13}, {false, true, false, true}},
    {"corners 0, 1 and 2 behind", {-1, -1, -1, 1}, {12, 3, 13}, {true, true, true, false}},
    {"all four corners behind", {-1, -1, -1, -1}, {}, {true, true, true, true}},
    {"corners exactly on the near plane are in front",
     {0.1, 1, 1, 0.1},
     {0, 1, 2, 3},
     {false, false, false, false}},
    {"corner on the near plane beside one behind",
     {0.1, -1, 1, 2},
     {0, 10, 11, 2, 3},
     {false, true, false, false}},
    {"corner just behind the near plane",
     {std::nextafter(0.1, 0.0), 1, 1, 1},
     {10, 1, 2, 3, 13},
     {true, false, false, false}},
};

// Codes 0 to 3 give the corner's eye point (x, depth). Codes 10 and up give the clip crossing of
// that edge.
Point Expected(const ClipCase& c, int entry) {
    if (entry >= 10) return Crossing(c.depth, entry - 10);
    return Point(kCornerX[entry], c.depth[static_cast<size_t>(entry)]);
}

// The outline must have the listed length and exact points in that order. The layer stays visible
// unless all four corners are behind.
TEST(TransformPoly3D, OutlineClippedAtTheNearPlaneFollowsTheCornerOrder) {
    for (const ClipCase& c : kClipCases) {
        SCOPED_TRACE(c.what);
        K_TransformPoly3D poly;
        Place(poly, c.depth);
        ASSERT_EQ(poly.NumPolyPoints(), static_cast<int32_t>(c.outline.size()));
        for (size_t k = 0; k < c.outline.size(); ++k) {
            Point point;
            poly.GetPolyPoint(static_cast<int32_t>(k), &point);
            ExpectSamePoint(Expected(c, c.outline[k]), point, "outline point " + std::to_string(k));
        }
        const bool allBehind = c.behind[0] && c.behind[1] && c.behind[2] && c.behind[3];
        EXPECT_EQ(poly.IsVisible(), !allBehind);
    }
}

// A corner that is behind reports false and writes nothing. An edge fails only when both of its
// ends are behind; otherwise a hidden end is replaced by the crossing on that same edge.
TEST(TransformPoly3D, CornersAndEdgesReportOnlyTheirVisibleParts) {
    for (const ClipCase& c : kClipCases) {
        SCOPED_TRACE(c.what);
        K_TransformPoly3D poly;
        Place(poly, c.depth);
        for (int32_t i = 0; i < 4; ++i) {
            const int32_t next = (i + 1) % 4;
            Point corner{-7, -7};
            EXPECT_EQ(poly.GetPoint(i, &corner), !c.behind[static_cast<size_t>(i)]);
            ExpectSamePoint(c.behind[static_cast<size_t>(i)] ? Point(-7, -7) : Expected(c, i),
                            corner, "corner " + std::to_string(i));

            Edge edge{{-7, -7}, {-7, -7}};
            const bool startBehind = c.behind[static_cast<size_t>(i)];
            const bool endBehind = c.behind[static_cast<size_t>(next)];
            ASSERT_EQ(poly.GetEdge(i, &edge), !(startBehind && endBehind)) << "edge " << i;
            if (startBehind && endBehind) continue;
            ExpectSamePoint(startBehind ? Crossing(c.depth, i) : Expected(c, i), edge.first,
                            "edge start " + std::to_string(i));
            ExpectSamePoint(endBehind ? Crossing(c.depth, i) : Expected(c, next), edge.second,
                            "edge end " + std::to_string(i));
        }
    }
}

// Edge 0 runs from depth 1.1 down to -0.9. With the plane at 0.1, t = (1.1 - 0.1) / 2 = 0.5 from
// corner 0, so x = 2 and y ends within rounding of 0.1.
TEST(TransformPoly3D, EdgeFromBehindToFrontCrossesWhereTheDepthIsOneTenth) {
    // Eye depths -0.9 and 1.1: t = 0.5, so the crossing is mid-edge in x.
    K_TransformPoly3D poly;
    Place(poly, {1.1, -0.9, 1.1, 1.1});
    Edge edge;
    ASSERT_TRUE(poly.GetEdge(0, &edge));
    EXPECT_EQ(edge.second.x, 2.0);
    EXPECT_NEAR(edge.second.y, 0.1, 1e-15);
}

// Clipping happens in eye space, and the corners and crossings are then projected. Each
// expectation is run through K_Transform3DFloatPoints, so the class must use identical arithmetic.
TEST(TransformPoly3D, ScreenMatrixCarriesCornersAndCrossings) {
    // A perspective screen matrix: w' = z, so screen x and y are divided by the depth.
    const K_Matrix4 screen{{{2, 0, 0, 0}, {0, 2, 0, 0}, {5, 7, 1, 1}, {0, 0, 0, 0}}};
    const std::array<double, 4> depth{1, -1, 1, 3};
    K_TransformPoly3D poly;
    for (int32_t i = 0; i < 4; ++i)
        poly.SetLayerPoint(i, Point(kCornerX[i], depth[i]));
    poly.TransformPointsToEye(kZFromY);
    poly.TransformPointsToScreen(screen);
    poly.InitPolyPoints();

    // These depths match kClipCases[1] (corner 1 behind), so that case's five-point outline codes
    // are reused.
    const ClipCase& c = kClipCases[1];
    ASSERT_EQ(poly.NumPolyPoints(), 5);
    for (size_t k = 0; k < c.outline.size(); ++k) {
        const Point eye = Expected(c, c.outline[k]);
        // Eye z is y on the corners; the crossings sit on the plane z = y too (up to rounding,
        // which is why the crossing's own z is taken from the segment clip).
        double z = eye.y;
        if (c.outline[k] >= 10) {
            const int32_t e = c.outline[k] - 10;
            const int32_t next = (e + 1) % 4;
            const double p0[3] = {kCornerX[e], depth[e], depth[e]};
            const double p1[3] = {kCornerX[next], depth[next], depth[next]};
            unsigned char f0, f1;
            double crossing[3];
            // Only the crossing's own z is needed here; the return value and flags were already
            // checked in Crossing.
            K_Clip3DLine(p0, p1, &f0, &f1, crossing);
            z = crossing[2];
        }
        K_Vector3d expected{eye.x, eye.y, z};
        ASSERT_EQ(K_Transform3DFloatPoints(&screen, 1, &expected), 0);
        Point point;
        poly.GetPolyPoint(static_cast<int32_t>(k), &point);
        ExpectSamePoint(Point(expected.x, expected.y), point, "outline point " + std::to_string(k));
    }
}

// An empty outline gives the distance sentinel -1, and no point is inside it however large the
// tolerance.
TEST(TransformPoly3D, NothingVisibleMeansNoDistanceAndNoHit) {
    K_TransformPoly3D poly;
    Place(poly, {-1, -1, -1, -1});
    const Point origin{0, 0};
    EXPECT_EQ(poly.GetMinimumEdgeDistance(&origin), -1.0);
    EXPECT_FALSE(poly.IsPointInside(&origin, 100.0));
    EXPECT_EQ(poly.NumPolyPoints(), 0);
}

// Edge 1's crossing is (4, 0.1) and edge 0's is (1.8, 0.1). The hidden tip (4, -1) is therefore
// 1.1 from the clipped outline, where the unclipped edges would give 0.
TEST(TransformPoly3D, DistanceMeasuresOnlyTheVisiblePartOfEachEdge) {
    // Corner 1 behind: (3.5, -0.5) is beside the clipped-off tip, nearest the crossing on edge 1,
    // not the hidden corner 1 at (4, -1).
    K_TransformPoly3D poly;
    Place(poly, {1, -1, 1, 3});
    const Point crossing = Crossing({1, -1, 1, 3}, 1);
    EXPECT_EQ(poly.GetMinimumEdgeDistance(&crossing), 0.0);
    const Point tip{4, -1};
    EXPECT_GT(poly.GetMinimumEdgeDistance(&tip), 1.0);
}

// With nothing clipped and identity matrices, the 3D queries must agree bit for bit with the 2D
// class on 2000 points. The fixed seed keeps the run repeatable, and every other trial uses zero
// tolerance.
TEST(TransformPoly3D, UnclippedLayerAnswersLikeTheTwoDimensionalOne) {
    // All four corners in front and identity matrices: the 3D queries equal the 2D ones.
    const std::array<double, 4> depth{1, 2, 8, 5};
    K_TransformPoly3D poly3;
    Place(poly3, depth);
    K_TransformPoly2D poly2;
    for (int32_t i = 0; i < 4; ++i)
        poly2.SetLayerPoint(i, Point(kCornerX[i], depth[i]));
    std::mt19937_64 rng(5);
    std::uniform_real_distribution<double> coord(-2, 10);
    std::uniform_real_distribution<double> tolerance(0, 0.5);
    for (int trial = 0; trial < 2000; ++trial) {
        const Point point{coord(rng), coord(rng)};
        const double tol = trial % 2 == 0 ? 0.0 : tolerance(rng);
        EXPECT_BITS_EQ(poly2.GetMinimumEdgeDistance(&point), poly3.GetMinimumEdgeDistance(&point));
        EXPECT_EQ(poly2.IsPointInside(&point, tol), poly3.IsPointInside(&point, tol));
    }
}

// The clip edge runs along y = 0.1 from x 0 to 4. The point (2, -0.5) lies 0.6 below it, so it
// misses with no tolerance and hits with 0.7.
TEST(TransformPoly3D, HitTestUsesTheClippedOutline) {
    // Corners 0 and 1 behind: the outline is the part with depth >= 0.1.
    K_TransformPoly3D poly;
    Place(poly, {-1, -1, 1, 1});
    const Point visible{2, 0.5};
    const Point clippedOff{2, -0.5};
    EXPECT_TRUE(poly.IsPointInside(&visible, 0.0));
    EXPECT_FALSE(poly.IsPointInside(&clippedOff, 0.0));
    EXPECT_TRUE(poly.IsPointInside(&clippedOff, 0.7));  // within tolerance of the clip edge
}

// Collapsing matrices. The layer is first placed with corner 1 behind so that the flags have
// something to clear.
struct CollapseCase3D {
    // A 4×4 matrix paired with whether it counts as collapsing.
    const char* what;
    K_Matrix4 matrix;
    bool collapses;
};

// The band also applies to four-entry rows: four entries of 4e-7 collapse. A lone fourth-column
// entry keeps the row.
const CollapseCase3D kCollapseCases3D[] = {
    {"first row zero", {{{0, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}}, true},
    {"second row zero", {{{1, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}}, true},
    {"first row inside the zero band",
     {{{4e-7, 4e-7, 4e-7, 4e-7}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}},
     true},
    {"projective column alone keeps the row",
     {{{0, 0, 0, 1}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}},
     false},
    {"identity", {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}}, false},
};

// A collapsing screen matrix leaves the outline cache initialised and unchanged. It clears every
// behind flag, so corner 1 reads as visible, and the corners keep their eye x and y.
TEST(TransformPoly3D, CollapsingScreenMatrixClearsTheFlagsAndKeepsEverythingElse) {
    for (const CollapseCase3D& c : kCollapseCases3D) {
        if (!c.collapses) continue;
        SCOPED_TRACE(c.what);
        K_TransformPoly3D poly;
        Place(poly, {1, -1, 1, 3});
        // The corner-1-behind placement gives a five-point outline, which is captured so the cache
        // can be compared afterwards.
        Point before[5];
        for (int32_t k = 0; k < 5; ++k)
            poly.GetPolyPoint(k, &before[k]);

        poly.TransformPointsToScreen(c.matrix);
        EXPECT_TRUE(poly.PolyPointsInit()) << "the cache is not invalidated";
        ASSERT_EQ(poly.NumPolyPoints(), 5);
        for (int32_t k = 0; k < 5; ++k) {
            Point after;
            poly.GetPolyPoint(k, &after);
            ExpectSamePoint(before[k], after, "cached point");
        }
        for (int32_t i = 0; i < 4; ++i) {
            Point corner;
            EXPECT_TRUE(poly.GetPoint(i, &corner)) << "every corner reads as visible";
            // Under kZFromY a corner's eye x and y equal its layer x and depth, so this is its eye
            // point.
            ExpectSamePoint(Point(kCornerX[i], std::array<double, 4>{1, -1, 1, 3}[i]), corner,
                            "corner untransformed");
        }
    }
}

// Corners are reset to y = 1 before the eye step. A collapsing eye matrix clears the flags and
// leaves corner 1 reading as its new layer point (4, 1).
TEST(TransformPoly3D, CollapsingEyeMatrixLeavesCornersAtDepthZeroBehindThePlane) {
    for (const CollapseCase3D& c : kCollapseCases3D) {
        SCOPED_TRACE(c.what);
        K_TransformPoly3D poly;
        Place(poly, {1, -1, 1, 3});
        for (int32_t i = 0; i < 4; ++i)
            poly.SetLayerPoint(i, Point(kCornerX[i], 1));
        poly.TransformPointsToEye(c.matrix);
        if (c.collapses) {
            EXPECT_TRUE(poly.IsVisible());
            Point corner;
            EXPECT_TRUE(poly.GetPoint(1, &corner)) << "flags cleared";
            ExpectSamePoint(Point(4, 1), corner, "corner untransformed");
        }
        // Layer corners have z = 0 and these matrices keep z: behind the near plane.
        poly.TransformPointsToScreen(Identity4());
        EXPECT_FALSE(poly.IsVisible());
    }
}

// Whatever the non-finite input, the outline never exceeds the six-point maximum, and the distance
// is NaN, non-negative, or the -1 empty sentinel.
TEST(TransformPoly3D, NonFiniteMatricesAndCornersGiveDefinedAnswers) {
    const K_Matrix4 nanMatrix{{{kNaN, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
    const K_Matrix4 infMatrix{{{1, 0, 0, 0}, {0, kInf, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
    const std::array<double, 4> depths[] = {{1, 1, 3, 3}, {1, -1, 1, 3}, {kNaN, 1, kInf, -kInf}};
    for (const K_Matrix4* eye : {&kZFromY, &nanMatrix, &infMatrix}) {
        for (const auto& depth : depths) {
            K_TransformPoly3D poly;
            for (int32_t i = 0; i < 4; ++i)
                poly.SetLayerPoint(i, Point(kCornerX[i], depth[i]));
            poly.TransformPointsToEye(*eye);
            poly.TransformPointsToScreen(Identity4());
            poly.InitPolyPoints();
            EXPECT_LE(poly.NumPolyPoints(), 6);
            const Point point{1, 2};
            poly.IsPointInside(&point, 0.5);
            const double d = poly.GetMinimumEdgeDistance(&point);
            EXPECT_TRUE(std::isnan(d) || d >= 0.0 || d == -1.0) << d;
        }
    }
}

// Out-of-range indices are ignored by the setter and by ClipEdgeToScreen. The outline has five
// points here, so index 5 is the first one past its end.
TEST(TransformPoly3D, IndexOutsideTheCornersOrTheOutlineIsAnsweredNotFollowed) {
    K_TransformPoly3D poly;
    Place(poly, {1, -1, 1, 3});
    for (int32_t index : {-1, 4, INT32_MIN, INT32_MAX}) {
        poly.SetLayerPoint(index, Point(99, 99));
        poly.ClipEdgeToScreen(index);
        Point point{-7, -7};
        Edge edge{{-7, -7}, {-7, -7}};
        EXPECT_FALSE(poly.GetPoint(index, &point)) << index;
        EXPECT_FALSE(poly.GetEdge(index, &edge)) << index;
        ExpectSamePoint(Point(-7, -7), point, "nothing written");
        ExpectSamePoint(Point(-7, -7), edge.first, "nothing written");
    }
    ASSERT_EQ(poly.NumPolyPoints(), 5);
    for (int32_t index : {-1, 5, INT32_MIN, INT32_MAX}) {
        Point point{-7, -7};
        poly.GetPolyPoint(index, &point);
        ExpectSamePoint(Point(-7, -7), point, "outside the outline: " + std::to_string(index));
    }
    // Corner 1 was placed behind and must stay flagged, so it is only checked for returning false.
    Point point;
    for (int32_t i = 0; i < 4; ++i) {
        Point corner{-7, -7};
        poly.GetPoint(i, &corner);
        if (i != 1) ExpectSamePoint(Expected(kClipCases[1], i), corner, "corners untouched");
    }
    EXPECT_FALSE(poly.GetPoint(1, &point)) << "flags untouched";
}

// No screen transform runs here, so the behind flags come only from the ClipEdgeToScreen calls.
// Clipping edge i marks corners i and i + 1 when they are behind the plane.
TEST(TransformPoly3D, ClipEdgeToScreenSetsTheFlagsOfItsTwoCornersOnly) {
    // Eye depths straight from the layer ys (identity eye matrix keeps z = 0, so place by kZFromY
    // and clip one edge by hand).
    K_TransformPoly3D poly;
    const std::array<double, 4> depth{1, -1, -1, 3};
    for (int32_t i = 0; i < 4; ++i)
        poly.SetLayerPoint(i, Point(kCornerX[i], depth[i]));
    poly.TransformPointsToEye(kZFromY);
    poly.ClipEdgeToScreen(0);
    Point point;
    EXPECT_TRUE(poly.GetPoint(0, &point));
    EXPECT_FALSE(poly.GetPoint(1, &point));
    EXPECT_TRUE(poly.GetPoint(2, &point)) << "corner 2 not clipped until its edge is";
    poly.ClipEdgeToScreen(2);
    EXPECT_FALSE(poly.GetPoint(2, &point));
}

}  // namespace
