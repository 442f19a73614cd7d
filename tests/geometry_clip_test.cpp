// Segment clipping to rectangles and to the near plane, and the distance to a line.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>
#include <random>

#include "K/geometry.h"
#include "support.h"

namespace {

// Non-finite values probe how each clipper treats NaN and infinite coordinates and bounds.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

struct Segment {
    double x0, y0, x1, y1;
};

// visible is the expected flag. out is compared bit for bit, so a refused segment can keep ends
// that a partial clip has already moved.
struct RectClipCase {
    const char* what;
    K_FloatRect rect;
    Segment in;
    unsigned char visible;
    Segment out;  // the points afterwards
};

constexpr K_FloatRect kSquare{0, 0, 10, 10};

// Diagonal trace: the end (-5, 0) moves to x 0 with t = -5 / -20 = 0.25, so y = 10 * 0.25 = 2.5.
// The end (15, 10) then uses that moved end: t = 5 / 15, so y = (2.5 - 10) / 3 + 10 = 7.5.
// Segments parallel to an axis, or whose box only touches the rectangle, are refused before any
// clipping.
const RectClipCase kRectClipCases[] = {
    {"inside stays", kSquare, {2, 2, 8, 8}, 1, {2, 2, 8, 8}},
    {"on the edges is inside", kSquare, {0, 10, 10, 0}, 1, {0, 10, 10, 0}},
    {"diagonal crossing is clipped at both ends", kSquare, {-5, 0, 15, 10}, 1, {0, 2.5, 10, 7.5}},
    {"one end outside", kSquare, {5, 5, 15, 10}, 1, {5, 5, 10, 7.5}},
    {"horizontal crossing is refused", kSquare, {-5, 5, 15, 5}, 0, {-5, 5, 15, 5}},
    {"vertical crossing is refused", kSquare, {5, -5, 5, 15}, 0, {5, -5, 5, 15}},
    {"touching the right edge is refused", kSquare, {10, 5, 15, 8}, 0, {10, 5, 15, 8}},
    {"missing a corner leaves the partly clipped ends",
     kSquare,
     {-5, 8, 8, 21},
     0,
     {-3, 10, -3, 10}},
    {"far away", kSquare, {20, 20, 30, 40}, 0, {20, 20, 30, 40}},
    {"zero length outside", kSquare, {15, 15, 15, 15}, 0, {15, 15, 15, 15}},
    {"zero length inside", kSquare, {5, 5, 5, 5}, 1, {5, 5, 5, 5}},
    {"degenerate rect holds a segment on it", {5, 0, 5, 10}, {5, 2, 5, 8}, 1, {5, 2, 5, 8}},
    {"degenerate rect refuses a crossing", {5, 0, 5, 10}, {4, 2, 6, 8}, 0, {4, 2, 6, 8}},
    {"inverted rect", {10, 0, 0, 10}, {2, 2, 8, 8}, 0, {2, 2, 8, 8}},
    {"NaN rect", {kNaN, 0, 10, 10}, {2, 2, 8, 8}, 0, {2, 2, 8, 8}},
    {"NaN end", kSquare, {kNaN, 2, 8, 8}, 0, {kNaN, 2, 8, 8}},
    {"infinite end", kSquare, {-kInf, 2, 8, 8}, 0, {-kInf, 2, 8, 8}},
    {"infinite rect holds infinite ends",
     {-kInf, -kInf, kInf, kInf},
     {-kInf, 2, 8, kInf},
     1,
     {-kInf, 2, 8, kInf}},
};

// visible starts at 7 so each case shows that the flag is written. The rectangle is passed as four
// consecutive doubles starting at left, in the order the reference reads them.
TEST(ClipLine2Rect, Cases) {
    for (const auto& c : kRectClipCases) {
        SCOPED_TRACE(c.what);
        double p0[2] = {c.in.x0, c.in.y0};
        double p1[2] = {c.in.x1, c.in.y1};
        unsigned char visible = 7;
        EXPECT_EQ(K_ClipLine2Rect(&c.rect.left, p0, p1, &visible), 0);
        EXPECT_EQ(visible, c.visible);
        EXPECT_BITS_EQ(c.out.x0, p0[0]);
        EXPECT_BITS_EQ(c.out.y0, p0[1]);
        EXPECT_BITS_EQ(c.out.x1, p1[0]);
        EXPECT_BITS_EQ(c.out.y1, p1[1]);
    }
}

// The x pass, then the y pass on its result, each in the order t = (end - bound) / (end -
// other), coordinate = (other - end) * t + end.
// Reference: the clip of one end after the other in a loop over both, the plain form of the
// library's unrolled one; both must give the same bits of both ends and the same answer.
namespace reference {

struct Point2 {
    double x, y;
};

struct Bounds {
    double left, top, right, bottom;
};

// The bounds are closed, so ends on an edge count as inside. Any NaN comparison is false, so an
// end with NaN reads as outside.
bool isInsideClosed(const Bounds& r, const Point2& p) {
    return r.left <= p.x && p.x <= r.right && r.top <= p.y && p.y <= r.bottom;
}

// Refuses a rectangle with no area, including inverted or NaN bounds, a segment with no extent on
// either axis, and non-finite ends. Otherwise the segment's bounding box must overlap the
// rectangle with positive width and height; touching the right edge gives left = right = 10 and is
// refused.
bool mayCross(const Bounds& r, const Point2& a, const Point2& b) {
    if (!(r.left < r.right) || !(r.top < r.bottom)) return false;
    if (!(a.x < b.x || b.x < a.x) || !(a.y < b.y || b.y < a.y)) return false;
    if (!std::isfinite(a.x) || !std::isfinite(a.y) || !std::isfinite(b.x) || !std::isfinite(b.y))
        return false;
    const double boxLeft = a.x < b.x ? a.x : b.x, boxRight = a.x < b.x ? b.x : a.x;
    const double boxTop = a.y < b.y ? a.y : b.y, boxBottom = a.y < b.y ? b.y : a.y;
    const double left = r.left > boxLeft ? r.left : boxLeft;
    const double right = r.right < boxRight ? r.right : boxRight;
    const double top = r.top > boxTop ? r.top : boxTop;
    const double bottom = r.bottom < boxBottom ? r.bottom : boxBottom;
    return top < bottom && left < right;
}

// u is the end's coordinate on this axis and v its other one; ou and ov belong to the other end.
// An end already within [lo, hi], or one with NaN, passes unchanged. A zero span gives up and
// returns false.
bool clipAxis(double& u, double& v, double ou, double ov, double lo, double hi) {
    if (!(u < lo || u > hi)) return true;
    const double bound = u < lo ? lo : hi;
    const double span = u - ou;
    if (span == 0) return false;
    const double t = (u - bound) / span;
    u = bound;
    v = (ov - v) * t + v;
    return true;
}

unsigned char clip(const double* rect, double* p0, double* p1) {
    const Bounds r{rect[0], rect[1], rect[2], rect[3]};
    Point2 w[2] = {{p0[0], p0[1]}, {p1[0], p1[1]}};
    const bool outside[2] = {!isInsideClosed(r, w[0]), !isInsideClosed(r, w[1])};
    if (!outside[0] && !outside[1]) return 1;
    if (!mayCross(r, w[0], w[1])) return 0;
    // The loop stops once an end fails. The second end is clipped against the first end as already
    // moved, which is why the corner miss leaves both ends at (-3, 10): (-5, 8) goes to (0, 13)
    // and then (-3, 10), and (8, 21) with t = 1 also lands on (-3, 10).
    bool seen = true;
    for (int k = 0; k < 2 && seen; ++k) {
        if (outside[k]) {
            Point2& e = w[k];
            const Point2& o = w[1 - k];
            seen = clipAxis(e.x, e.y, o.x, o.y, r.left, r.right) &&
                   clipAxis(e.y, e.x, o.y, o.x, r.top, r.bottom);
        }
    }
    // Both ends still outside the rectangle after clipping means the line missed it.
    if (!isInsideClosed(r, w[0]) && !isInsideClosed(r, w[1])) seen = false;
    for (const Point2& end : w) {
        // Overflow in the pass, such as inf - inf, leaves NaN, which is never reported as visible.
        if (std::isnan(end.x) || std::isnan(end.y)) seen = false;
    }
    // Only a visible result is clamped, pulling ends that rounding left just outside onto the
    // edge. Refused results keep their unclamped, partly clipped values.
    if (seen) {
        for (Point2& end : w) {
            end.x = std::clamp(end.x, r.left, r.right);
            end.y = std::clamp(end.y, r.top, r.bottom);
        }
    }
    // The ends are written back even when refused, matching the library's behavior.
    p0[0] = w[0].x;
    p0[1] = w[0].y;
    p1[0] = w[1].x;
    p1[1] = w[1].y;
    return seen ? 1 : 0;
}

}  // namespace reference

// The seed is fixed, so every run replays the same 400000 cases.
TEST(ClipLine2Rect, AnswersAsTheReferenceOnRandomGridAndAwkwardInputs) {
    std::mt19937_64 rng(59);
    const double awkward[] = {
        0.0, -0.0, kNaN, kInf, -kInf, 5e-324, 1e300, -1e300, std::numeric_limits<double>::max()};
    std::uniform_real_distribution<double> wide(-30.0, 30.0);
    std::uniform_int_distribution<int> grid(-3, 13), percent(0, 99);
    int answers[2] = {0, 0};
    for (int n = 0; n < 400000; ++n) {
        // Kind 0 draws ends uniformly from [-30, 30). The other kinds use multiples of 0.5 from
        // -1.5 to 6.5, so ends often sit on the edge at 0 or share coordinates. Kind 2 swaps in an
        // awkward value 8% of the time.
        const int kind = n % 3;  // random, on a grid with the rectangle's edges, awkward
        const auto value = [&](bool forRect) -> double {
            if (kind == 2 && percent(rng) < 8) return awkward[rng() % std::size(awkward)];
            if (kind == 0 && !forRect) return wide(rng);
            return 0.5 * grid(rng);
        };
        double rect[4] = {0.0, 0.0, 10.0, 10.0};
        // One case in five replaces the rectangle, which may then be inverted, degenerate or
        // non-finite.
        if (percent(rng) < 20) {
            for (double& v : rect)
                v = value(true);
        }
        double p0[2] = {value(false), value(false)}, p1[2] = {value(false), value(false)};
        double q0[2] = {p0[0], p0[1]}, q1[2] = {p1[0], p1[1]};
        const unsigned char expected = reference::clip(rect, q0, q1);
        unsigned char visible = 7;
        ASSERT_EQ(K_ClipLine2Rect(rect, p0, p1, &visible), 0);
        ASSERT_EQ(visible, expected) << n;
        ASSERT_TRUE(ktest::sameBytes(p0, q0) && ktest::sameBytes(p1, q1))
            << n << ": " << p0[0] << ", " << p0[1] << " - " << p1[0] << ", " << p1[1];
        ++answers[visible];
    }
    // Both answers must be common, so neither branch goes untested.
    EXPECT_GT(answers[0], 50000);
    EXPECT_GT(answers[1], 50000);
}

// The steps are spelled out in the library's order, because other orders round differently. The
// first end is past the left edge; its new y, about 10.6, is still past the bottom at 9.1, so a y
// pass follows. The second end is only above the top.
TEST(ClipLine2Rect, ClippedEndsFollowTheirSumsBitForBit) {
    const K_FloatRect r{-1.25, 0.3, 7.7, 9.1};
    double p0[2] = {-3.3, 14.9};
    double p1[2] = {5.1, -2.7};
    unsigned char visible = 0;
    ASSERT_EQ(K_ClipLine2Rect(&r.left, p0, p1, &visible), 0);
    EXPECT_EQ(visible, 1);

    double x0 = -3.3, y0 = 14.9, x1 = 5.1, y1 = -2.7;
    double t = (x0 - r.left) / (x0 - x1);
    x0 = r.left;
    y0 = (y1 - y0) * t + y0;
    t = (y0 - r.bottom) / (y0 - y1);
    y0 = r.bottom;
    x0 = (x1 - x0) * t + x0;
    t = (y1 - r.top) / (y1 - y0);
    y1 = r.top;
    x1 = (x0 - x1) * t + x1;
    EXPECT_BITS_EQ(x0, p0[0]);
    EXPECT_BITS_EQ(y0, p0[1]);
    EXPECT_BITS_EQ(x1, p1[0]);
    EXPECT_BITS_EQ(y1, p1[1]);
}

// &r.right makes the first end the corner (10, 10) inside r itself. Since that end lies on the
// closed rectangle it is never written, r stays equal to its copy, and the other end clips as it
// does with separate storage.
TEST(ClipLine2Rect, EndPointMayBeTheRectsOwnCorner) {
    K_FloatRect r{0, 0, 10, 10};
    double p1[2] = {-5, 0};
    unsigned char visible = 0;
    ASSERT_EQ(K_ClipLine2Rect(&r.left, &r.right, p1, &visible), 0);

    const K_FloatRect copy{0, 0, 10, 10};
    double q0[2] = {10, 10};
    double q1[2] = {-5, 0};
    unsigned char expectedVisible = 0;
    ASSERT_EQ(K_ClipLine2Rect(&copy.left, q0, q1, &expectedVisible), 0);
    EXPECT_EQ(visible, expectedVisible);
    EXPECT_TRUE(ktest::sameBytes(r, copy));
    EXPECT_BITS_EQ(q1[0], p1[0]);
    EXPECT_BITS_EQ(q1[1], p1[1]);
}

// A segment drawn between two random points of a rectangle's interior, extended beyond it: the
// clipped ends lie on the rectangle and on the original line.
TEST(ClipLine2Rect, ClippedEndsLieOnTheRectAndTheLine) {
    std::mt19937_64 rng(1406);
    std::uniform_real_distribution<double> inside(0.5, 9.5);
    std::uniform_real_distribution<double> stretch(1.5, 4.0);
    for (int i = 0; i < 2000; ++i) {
        // The segment runs through two interior points, so it must be visible; a zero cross
        // product puts each clipped end on the line through them.
        const double ax = inside(rng), ay = inside(rng), bx = inside(rng), by = inside(rng);
        const double s = stretch(rng);
        double p0[2] = {ax + (ax - bx) * s, ay + (ay - by) * s};
        double p1[2] = {bx + (bx - ax) * s, by + (by - ay) * s};
        unsigned char visible = 0;
        ASSERT_EQ(K_ClipLine2Rect(&kSquare.left, p0, p1, &visible), 0);
        ASSERT_EQ(visible, 1);
        for (const double* p : {p0, p1}) {
            EXPECT_GE(p[0], -1e-9);
            EXPECT_LE(p[0], 10 + 1e-9);
            EXPECT_GE(p[1], -1e-9);
            EXPECT_LE(p[1], 10 + 1e-9);
            const double cross = (bx - ax) * (p[1] - ay) - (by - ay) * (p[0] - ax);
            EXPECT_NEAR(cross, 0.0, 1e-9);
        }
    }
}

// Found by fuzzing: the first end's y pass moves its x along a line 1e97 long, and rounding left
// it at 1.7e-114, beyond a right edge at the least normal double, while the second end rounded
// onto the edge. The visible segment is brought into the rectangle.
TEST(ClipLine2Rect, VisibleEndThatRoundingLeftOutsideIsClampedOntoTheEdge) {
    const K_FloatRect r{0, 0, 0x1p-1022, 0x1.19799812dea11p-40};
    double p0[2] = {-0.0, 0x1.b5b4p+11};
    double p1[2] = {0x1.79ca10c924223p-67, -0x1.cd6ff03ffef15p+323};
    unsigned char visible = 7;
    ASSERT_EQ(K_ClipLine2Rect(&r.left, p0, p1, &visible), 0);
    EXPECT_EQ(visible, 1);
    // Both ends finish on the right edge, the first one at the bottom-right corner.
    EXPECT_BITS_EQ(r.right, p0[0]);
    EXPECT_BITS_EQ(r.bottom, p0[1]);
    EXPECT_BITS_EQ(r.right, p1[0]);
    EXPECT_BITS_EQ(0.0, p1[1]);
}

// Found by fuzzing: finite ends at the largest doubles overflow in the y pass ((other - end)·t
// is -inf, then inf - inf), and the NaN end beside an untouched inside end read as visible.
TEST(ClipLine2Rect, EndThatOverflowsToNaNIsNotVisible) {
    constexpr double kMax = std::numeric_limits<double>::max();
    const K_FloatRect r{0x1.01f35301f0a1p-172, -kMax, kMax, 0x1.19799812dea11p-40};
    double p0[2] = {-kMax, kMax};
    double p1[2] = {0x1.19799812dea11p-40, -kMax};
    unsigned char visible = 7;
    ASSERT_EQ(K_ClipLine2Rect(&r.left, p0, p1, &visible), 0);
    // The second end already lies on the rectangle, so its bits stay as given.
    EXPECT_EQ(visible, 0);
    EXPECT_TRUE(std::isnan(p0[0]));
    EXPECT_BITS_EQ(0x1.19799812dea11p-40, p1[0]);
    EXPECT_BITS_EQ(-kMax, p1[1]);
}

struct NearClipCase {
    const char* what;
    double p0[3];
    double p1[3];
    unsigned char p0Clipped;
    unsigned char p1Clipped;
};

const NearClipCase kNearClipCases[] = {
    {"second end behind", {0, 0, 1}, {0, 10, -1}, 0, 1},
    {"first end behind", {3, -2, -4}, {1, 1, 7}, 1, 0},
    {"near plane itself is in front", {0, 0, 0.1}, {0, 0, 5}, 0, 0},
    {"both in front", {1, 2, 3}, {4, 5, 6}, 0, 0},
    {"both behind", {0, 0, 0}, {1, 1, -3}, 1, 1},
    {"NaN end is not behind", {0, 0, kNaN}, {0, 0, 5}, 0, 0},
    {"NaN ends are not behind", {0, 0, kNaN}, {0, 0, kNaN}, 0, 0},
};

// The crossing as documented: from the end behind (a) toward the other (b).
void nearCrossing(const double* a, const double* b, double* out) {
    // a is behind and b in front, so fabs gives the same divisor as b[2] - a[2]. Worked example: a
    // = (0, 10, -1) and b = (0, 0, 1) give t = 1.1 / 2 = 0.55, y = 10 - 10 * 0.55 = 4.5 and z =
    // 0.1.
    const double t = (0.1 - a[2]) / std::fabs(b[2] - a[2]);
    for (int i = 0; i < 3; ++i)
        out[i] = a[i] + (b[i] - a[i]) * t;
}

// Unless exactly one end is behind, clipped must be overwritten with +0 bits, since expected stays
// zero and the 9s preset there would fail.
TEST(Clip3DLine, Cases) {
    for (const auto& c : kNearClipCases) {
        SCOPED_TRACE(c.what);
        unsigned char f0 = 7, f1 = 7;
        double clipped[3] = {9, 9, 9};
        EXPECT_EQ(K_Clip3DLine(c.p0, c.p1, &f0, &f1, clipped), 0);
        EXPECT_EQ(f0, c.p0Clipped);
        EXPECT_EQ(f1, c.p1Clipped);
        double expected[3] = {0, 0, 0};
        if (c.p0Clipped != c.p1Clipped) {
            nearCrossing(c.p0Clipped ? c.p0 : c.p1, c.p0Clipped ? c.p1 : c.p0, expected);
            // This checks the reference crossing itself, which lands on the plane to within
            // rounding.
            EXPECT_NEAR(expected[2], 0.1, 1e-15);
        }
        for (int i = 0; i < 3; ++i)
            EXPECT_BITS_EQ(expected[i], clipped[i]);
    }
}

TEST(Clip3DLine, CrossingOfTheWorkedExample) {
    const double p0[3] = {0, 0, 1};
    const double p1[3] = {0, 10, -1};
    unsigned char f0 = 0, f1 = 0;
    double clipped[3];
    ASSERT_EQ(K_Clip3DLine(p0, p1, &f0, &f1, clipped), 0);
    EXPECT_EQ(clipped[0], 0.0);
    EXPECT_NEAR(clipped[1], 4.5, 1e-14);
    EXPECT_NEAR(clipped[2], 0.1, 1e-15);
}

// The NaN end counts as in front, so only p1 is flagged, and the crossing taken toward the NaN end
// carries NaN in z.
TEST(Clip3DLine, NaNEndBesideAnEndBehindFlagsTheEndBehind) {
    const double p0[3] = {0, 0, kNaN};
    const double p1[3] = {0, 0, -5};
    unsigned char f0 = 7, f1 = 7;
    double clipped[3];
    ASSERT_EQ(K_Clip3DLine(p0, p1, &f0, &f1, clipped), 0);
    EXPECT_EQ(f0, 0);
    EXPECT_EQ(f1, 1);
    EXPECT_TRUE(std::isnan(clipped[2]));
}

// Passing p1 as the output means the function must read p1 in full before writing; here t = 2.1 /
// 6 = 0.35 from p1 toward p0.
TEST(Clip3DLine, CrossingMayReplaceTheEndInPlace) {
    double p0[3] = {2, 3, 4};
    double p1[3] = {-1, 5, -2};
    double expected[3];
    nearCrossing(p1, p0, expected);
    unsigned char f0 = 0, f1 = 0;
    ASSERT_EQ(K_Clip3DLine(p0, p1, &f0, &f1, p1), 0);
    EXPECT_EQ(f1, 1);
    for (int i = 0; i < 3; ++i)
        EXPECT_BITS_EQ(expected[i], p1[i]);
}

// alongside is 1 when the point lies forward of a and nearer to a than b is; the cases on a and on
// b show that both ends count.
struct DistanceCase {
    const char* what;
    double point[2];
    double a[2];
    double b[2];
    double distance;
    unsigned char alongside;
};

// A zero-length segment, one of 1e-13 or of 2e12, or one with a NaN end, falls back to the plain
// distance to a, here sqrt(9 + 16) = 5, with alongside 0.
const DistanceCase kDistanceCases[] = {
    {"above the middle", {5, 3}, {0, 0}, {10, 0}, 3, 1},
    {"before a", {-1, 3}, {0, 0}, {10, 0}, 3, 0},
    {"farther from a than b is", {9, 5}, {0, 0}, {10, 0}, 5, 0},
    {"beyond b on the line", {12, 0}, {0, 0}, {10, 0}, 0, 0},
    {"on a", {0, 0}, {0, 0}, {10, 0}, 0, 1},
    {"on b", {10, 0}, {0, 0}, {10, 0}, 0, 1},
    {"reversed segment", {5, -4}, {10, 0}, {0, 0}, 4, 1},
    {"zero length: distance to a", {3, 4}, {0, 0}, {0, 0}, 5, 0},
    {"below the zero band: distance to a", {3, 4}, {0, 0}, {1e-13, 0}, 5, 0},
    {"longer than 1e12: distance to a", {3, 4}, {0, 0}, {2e12, 0}, 5, 0},
    {"NaN end: distance to a", {3, 4}, {0, 0}, {kNaN, 0}, 5, 0},
    {"NaN point", {kNaN, 4}, {0, 0}, {10, 0}, kNaN, 0},
};

TEST(PerpDistTo2DLine, Cases) {
    for (const auto& c : kDistanceCases) {
        SCOPED_TRACE(c.what);
        unsigned char alongside = 7;
        double distance = -1;
        EXPECT_EQ(K_PerpDistTo2DLine(c.point, c.a, c.b, &alongside, &distance), 0);
        if (std::isnan(c.distance)) {
            EXPECT_TRUE(std::isnan(distance));
        } else {
            EXPECT_BITS_EQ(c.distance, distance);
        }
        EXPECT_EQ(alongside, c.alongside);

        double again = -1;
        // A null alongside pointer is allowed and must not change the distance bits.
        EXPECT_EQ(K_PerpDistTo2DLine(c.point, c.a, c.b, nullptr, &again), 0);
        EXPECT_EQ(ktest::bits(distance), ktest::bits(again));
    }
}

// Against the cross-product form |d × v| / |d| and the documented alongside rule.
TEST(PerpDistTo2DLine, AgreesWithTheCrossProductOnRandomSegments) {
    std::mt19937_64 rng(63);
    std::uniform_real_distribution<double> coord(-100, 100);
    for (int i = 0; i < 5000; ++i) {
        const double p[2] = {coord(rng), coord(rng)};
        const double a[2] = {coord(rng), coord(rng)};
        const double b[2] = {coord(rng), coord(rng)};
        unsigned char alongside = 7;
        double distance = -1;
        ASSERT_EQ(K_PerpDistTo2DLine(p, a, b, &alongside, &distance), 0);
        const double dx = b[0] - a[0], dy = b[1] - a[1], vx = p[0] - a[0], vy = p[1] - a[1];
        const double len = std::hypot(dx, dy);
        EXPECT_NEAR(distance, std::fabs(dx * vy - dy * vx) / len, 1e-9);
        const double dot = dx * vx + dy * vy;
        const double vlen = std::hypot(vx, vy);
        // The alongside rule is checked only away from its boundaries, where rounding could flip
        // the answer: a dot product near zero or |v| near |d|.
        if (std::fabs(dot) > 1e-9 && std::fabs(vlen - len) > 1e-9) {
            EXPECT_EQ(alongside, dot > 0 && vlen < len ? 1 : 0);
        }
    }
}

TEST(PerpDistTo2DLine, DistanceMayOverwriteThePoint) {
    double point[2] = {5, 3};
    const double a[2] = {0, 0};
    const double b[2] = {10, 0};
    unsigned char alongside = 0;
    // Getting 3 back in point[0] shows the point is read before the distance is written.
    ASSERT_EQ(K_PerpDistTo2DLine(point, a, b, &alongside, &point[0]), 0);
    EXPECT_EQ(point[0], 3.0);
    EXPECT_EQ(alongside, 1);
}

}  // namespace
