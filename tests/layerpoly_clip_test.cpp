// Polygon clipping against convex polygons, and signed area.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <random>
#include <vector>

#include "K/layerpoly.h"
#include "scalar/elementary.h"
#include "support.h"

namespace {

using Vertex = K_Vector4T<double>;
using Polygon = std::vector<Vertex>;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

Polygon Clip(const Polygon& clip, const Polygon& subject) {
    Polygon result{Vertex(9, 9, 9, 9)};  // former contents must go
    K_PolyPolyClip2D(&clip, &subject, &result);
    return result;
}

// Vertices given as x, y; z and w tag each vertex by its index so that a kept vertex is told
// from a new one at the same place.
Polygon Tagged(std::initializer_list<K_Vector2d> points, double tagBase) {
    Polygon polygon;
    for (const K_Vector2d& p : points) {
        const double tag = tagBase + static_cast<double>(polygon.size());
        polygon.push_back(Vertex(p.x, p.y, tag, -tag));
    }
    return polygon;
}

Polygon Reversed(Polygon polygon) {
    std::reverse(polygon.begin(), polygon.end());
    return polygon;
}

void ExpectSameVertices(const Polygon& expected, const Polygon& actual) {
    ASSERT_EQ(expected.size(), actual.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_TRUE(ktest::sameBytes(expected[i], actual[i]))
            << "vertex " << i << ": (" << actual[i].x << ", " << actual[i].y << ", " << actual[i].z
            << ", " << actual[i].w << ")";
    }
}

const Polygon kClipSquare = Tagged({{1, -1}, {3, -1}, {3, 3}, {1, 3}}, 100);

// ---------------------------------------------------------------------------------------------
// Clipping: exact cases.

TEST(PolyPolyClip2D, SquareAcrossTheClipKeepsItsInsideCornersAndGainsTwoCrossings) {
    // Subject z = 10 + index, w = -z. The crossings at (1, 0) and (1, 2) lie halfway along the
    // subject edges 0→1 and 2→3, so their z and w are the midpoints of those vertices' tags.
    const Polygon subject = Tagged({{0, 0}, {2, 0}, {2, 2}, {0, 2}}, 10);
    const Polygon expected{Vertex(1, 0, 10.5, -10.5), subject[1], subject[2],
                           Vertex(1, 2, 12.5, -12.5)};
    ExpectSameVertices(expected, Clip(kClipSquare, subject));
    ExpectSameVertices(expected, Clip(Reversed(kClipSquare), subject));
}

TEST(PolyPolyClip2D, VertexOnAClipLineIsReplacedByACrossingAtTheSamePlace) {
    // (1, 0) and (1, 1) lie on the clip line x = 1: they count as outside and come back as new
    // vertices. Each is the crossing of an edge that starts at it (t = 0), so it keeps the z and w
    // of the vertex it replaces, while the outline is the same.
    const Polygon subject = Tagged({{1, 0}, {2, 0}, {2, 1}, {1, 1}}, 10);
    const Polygon result = Clip(kClipSquare, subject);
    ASSERT_EQ(result.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(result[i].x, subject[i].x) << i;
        EXPECT_EQ(result[i].y, subject[i].y) << i;
        EXPECT_EQ(result[i].z, subject[i].z) << i;
        EXPECT_EQ(result[i].w, subject[i].w) << i;
    }
}

// Found by fuzzing: a vertex outside but on the inner side of a clip line, within the margin,
// next to one just inside it. The lines through them met the clip line at (105, 0), far outside
// the clip square; the vertex itself is now the crossing.
TEST(PolyPolyClip2D, VertexWithinTheMarginIsTheCrossingRatherThanAFarAwayPointOnItsLine) {
    // The bottom edge's cross product at (x, y) has magnitude 10·y: 1.01e-6 is inside, 0.99e-6
    // within the margin.
    const Polygon square = Tagged({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, 100);
    const Polygon subject = Tagged({{4, 1.01e-7}, {6, 0.99e-7}, {5, 5}}, 10);
    ExpectSameVertices({subject[0], subject[1], subject[1], subject[2]}, Clip(square, subject));
}

TEST(PolyPolyClip2D, CrossingInterpolatesZAndWAlongTheSubjectEdge) {
    // A triangle cut by three sides of the clip square: every crossing's z and w follow the
    // edge's parameter, so a subject whose z is x and w is 1 + y keeps that relation.
    const Polygon subject{Vertex(0, -2, 0, -1), Vertex(5, 0, 5, 1), Vertex(0, 5, 0, 6)};
    const Polygon result = Clip(kClipSquare, subject);
    ASSERT_GE(result.size(), 5u);
    for (const Vertex& v : result) {
        EXPECT_NEAR(v.z, v.x, 1e-12);
        EXPECT_NEAR(v.w, 1 + v.y, 1e-12);
    }
}

TEST(PolyPolyClip2D, SubjectInsideComesBackVertexForVertex) {
    const Polygon subject{Vertex(1.5, 0, kNaN, 7), Vertex(2.5, 0.5, -0.0, kInf),
                          Vertex(2, 2.5, 1e300, -1)};
    ExpectSameVertices(subject, Clip(kClipSquare, subject));
    ExpectSameVertices(subject, Clip(Reversed(kClipSquare), subject));
}

// Each case yields an empty result.
struct EmptyCase {
    const char* what;
    Polygon clip;
    Polygon subject;
};

const Polygon kSubjectInside = Tagged({{1.5, 0}, {2.5, 0.5}, {2, 2.5}}, 10);

const EmptyCase kEmptyCases[] = {
    {"subject wholly outside", kClipSquare, Tagged({{5, 5}, {6, 5}, {6, 6}}, 10)},
    {"subject beside the clip, sharing its edge line", kClipSquare,
     Tagged({{0, 0}, {1, 0}, {1, 1}, {0, 1}}, 10)},
    {"empty subject", kClipSquare, {}},
    {"one-vertex subject", kClipSquare, Tagged({{2, 1}}, 10)},
    {"two-vertex subject", kClipSquare, Tagged({{2, 1}, {2.5, 1}}, 10)},
    {"empty clip polygon", {}, kSubjectInside},
    {"one-vertex clip polygon", Tagged({{2, 1}}, 0), kSubjectInside},
    {"two-vertex clip polygon", Tagged({{0, 0}, {4, 4}}, 0), kSubjectInside},
    {"clip polygon with a repeated vertex", Tagged({{1, -1}, {3, -1}, {3, -1}, {3, 3}, {1, 3}}, 0),
     kSubjectInside},
    {"clip polygon whose last vertex repeats the first",
     Tagged({{1, -1}, {3, -1}, {3, 3}, {1, 3}, {1, -1}}, 0), kSubjectInside},
    {"collinear clip polygon", Tagged({{0, 0}, {1, 1}, {3, 3}}, 0), kSubjectInside},
    {"clip polygon with a NaN vertex", Tagged({{1, -1}, {3, -1}, {kNaN, 3}, {1, 3}}, 0),
     kSubjectInside},
    {"subject of NaN vertices", kClipSquare, Tagged({{kNaN, 0}, {0, kNaN}, {kNaN, kNaN}}, 10)},
};

TEST(PolyPolyClip2D, DegenerateOrDisjointInputYieldsAnEmptyResult) {
    for (const EmptyCase& c : kEmptyCases) {
        EXPECT_TRUE(Clip(c.clip, c.subject).empty()) << c.what;
        EXPECT_TRUE(Clip(Reversed(c.clip), c.subject).empty()) << c.what << ", reversed clip";
    }
}

TEST(PolyPolyClip2D, InfiniteSubjectVertexAnswersWithoutFault) {
    // An infinite vertex is outside every edge; its edges' crossings are not finite numbers, but
    // the vertices inside survive unchanged.
    const Polygon subject = Tagged({{2, 1}, {kInf, 1}, {2, 2}}, 10);
    const Polygon result = Clip(kClipSquare, subject);
    EXPECT_NE(std::find_if(result.begin(), result.end(),
                           [&](const Vertex& v) { return ktest::sameBytes(v, subject[0]); }),
              result.end());
}

TEST(PolyPolyClip2D, ResultMayBeEitherInput) {
    const Polygon subject = Tagged({{0, 0}, {2, 0}, {2, 2}, {0, 2}}, 10);
    const Polygon expected = Clip(kClipSquare, subject);

    Polygon subjectAlias = subject;
    K_PolyPolyClip2D(&kClipSquare, &subjectAlias, &subjectAlias);
    ExpectSameVertices(expected, subjectAlias);

    Polygon clipAlias = kClipSquare;
    K_PolyPolyClip2D(&clipAlias, &subject, &clipAlias);
    ExpectSameVertices(expected, clipAlias);

    Polygon both = kClipSquare;
    K_PolyPolyClip2D(&both, &both, &both);
    ExpectSameVertices(Clip(kClipSquare, kClipSquare), both);
}

// ---------------------------------------------------------------------------------------------
// Clipping against an independent oracle.

double ShoelaceArea(const Polygon& polygon) {
    double sum = 0.0;
    for (size_t i = 0; i < polygon.size(); ++i) {
        const Vertex& p = polygon[i];
        const Vertex& q = polygon[(i + 1) % polygon.size()];
        sum += p.x * q.y - q.x * p.y;
    }
    return sum / 2;
}

// Half-plane clipping by the side test of each clip edge and the edge parameter of each
// crossing, for a convex clip polygon of either winding.
Polygon OracleClip(const Polygon& clip, const Polygon& subject) {
    const double sense = ShoelaceArea(clip) > 0 ? 1.0 : -1.0;
    Polygon current = subject;
    for (size_t e = 0; e < clip.size() && current.size() >= 3; ++e) {
        const Vertex& a = clip[e];
        const Vertex& b = clip[(e + 1) % clip.size()];
        auto side = [&](const Vertex& r) {
            return sense * ((b.x - a.x) * (r.y - a.y) - (b.y - a.y) * (r.x - a.x));
        };
        Polygon next;
        for (size_t i = 0; i < current.size(); ++i) {
            const Vertex& p = current[i];
            const Vertex& q = current[(i + 1) % current.size()];
            const double sp = side(p);
            const double sq = side(q);
            if (sp > 0) next.push_back(p);
            if ((sp > 0) != (sq > 0)) {
                const double t = sp / (sp - sq);
                next.push_back(Vertex(p.x + (q.x - p.x) * t, p.y + (q.y - p.y) * t, 0, 1));
            }
        }
        current = next;
    }
    return current.size() >= 3 ? current : Polygon{};
}

// Draws that every standard library makes alike (its distributions differ: libc++ in WebAssembly
// draws other polygons than libstdc++ from the same engine), and K's own sine and cosine.
double Uniform(std::mt19937_64& rng, double low, double high) {
    return low + (high - low) * (static_cast<double>(rng() >> 11) * 0x1p-53);
}

int UniformCount(std::mt19937_64& rng, int low, int high) {
    return low + static_cast<int>(rng() % static_cast<uint64_t>(high - low + 1));
}

// A convex polygon: points on a circle at sorted random angles.
Polygon RandomConvex(std::mt19937_64& rng, int n) {
    std::vector<double> angles(static_cast<size_t>(n));
    for (double& a : angles)
        a = Uniform(rng, 0.0, 2 * std::numbers::pi);
    std::sort(angles.begin(), angles.end());
    const double cx = Uniform(rng, -3.0, 3.0), cy = Uniform(rng, -3.0, 3.0);
    const double r = Uniform(rng, 0.5, 6.0);
    Polygon polygon;
    for (double a : angles)
        polygon.push_back(Vertex(cx + r * K::Cosine(a), cy + r * K::Sine(a), 0, 1));
    return polygon;
}

// A star-shaped, often concave, simple polygon: sorted angles with random radii.
Polygon RandomStar(std::mt19937_64& rng, int n) {
    Polygon polygon = RandomConvex(rng, n);
    double cx = 0, cy = 0;
    for (const Vertex& v : polygon) {
        cx += v.x / n;
        cy += v.y / n;
    }
    for (Vertex& v : polygon) {
        const double s = Uniform(rng, 0.2, 1.0);
        v.x = cx + (v.x - cx) * s;
        v.y = cy + (v.y - cy) * s;
    }
    return polygon;
}

// The vertices of a convex polygon at least `spacing` from the last one kept (and the first): a
// subset of points on a circle, convex still. Along an edge of length L, K counts a point inside
// only beyond a margin of 1e-6 on the unnormalised cross product, a sliver 1e-6 / L wide that
// the oracle leaves in; along edges 1e-3 long and adjacent ones nearly in line with them it
// reaches 1e-5 of area. Edges of at least 0.05 keep it below the comparison's 1e-9.
Polygon Spaced(const Polygon& polygon, double spacing) {
    Polygon kept;
    for (const Vertex& v : polygon)
        if (kept.empty() || std::hypot(v.x - kept.back().x, v.y - kept.back().y) >= spacing)
            kept.push_back(v);
    while (kept.size() > 1 &&
           std::hypot(kept.back().x - kept[0].x, kept.back().y - kept[0].y) < spacing)
        kept.pop_back();
    return kept;
}

TEST(PolyPolyClip2D, AreaMatchesAnIndependentConvexClipOnRandomPolygons) {
    std::mt19937_64 rng(20261210);
    int nonEmpty = 0;
    for (int trial = 0; trial < 5000; ++trial) {
        Polygon clip;
        while (clip.size() < 3)
            clip = Spaced(RandomConvex(rng, UniformCount(rng, 3, 9)), 0.05);
        if (trial % 2 != 0) clip = Reversed(clip);
        const int subjectCount = UniformCount(rng, 3, 12);
        const Polygon subject =
            trial % 3 == 0 ? RandomConvex(rng, subjectCount) : RandomStar(rng, subjectCount);
        const Polygon result = Clip(clip, subject);
        const Polygon oracle = OracleClip(clip, subject);
        ASSERT_NEAR(std::fabs(ShoelaceArea(result)), std::fabs(ShoelaceArea(oracle)), 1e-9)
            << "trial " << trial;
        if (!result.empty()) ++nonEmpty;
    }
    EXPECT_GT(nonEmpty, 1000);  // the draw must exercise real overlaps, not just misses
}

// ---------------------------------------------------------------------------------------------
// Against the first implementation, kept here as the reference: it copied both inputs, reversed
// the clip copy when needed and appended to vectors. The clip now reads the inputs in place and
// writes into its own buffers, and must give the same bytes.

namespace first {

struct Line {
    double a, b, c;
};

Line lineOf(const Vertex& p, const Vertex& q) {
    const double dy = q.y - p.y;
    const double dx = q.x - p.x;
    return Line{-dy, dx, p.x * dy - p.y * dx};
}

double value(const Line& l, double x, double y) {
    return (x * l.a + y * l.b) + l.c;
}

Vertex crossing(const Vertex& prev, double pv, const Vertex& cur, double cv, const Line& l) {
    const double dx = cur.x - prev.x;
    const double dy = cur.y - prev.y;
    const double c2 = prev.x * dy - prev.y * dx;
    const double det = (-dy) * l.b - dx * l.a;
    const double nx = l.b * c2 - dx * l.c;
    const double ny = l.a * c2 - (-dy) * l.c;
    const double t = pv / (pv - cv);
    Vertex v(nx, ny, prev.z + (cur.z - prev.z) * t, prev.w + (cur.w - prev.w) * t);
    if (!(-1e-12 < det && det < 1e-12)) {
        const double r = 1.0 / det;
        v.x = -(nx * r);
        v.y = ny * r;
    }
    return v;
}

Polygon clip(Polygon edges, Polygon current) {
    if (edges.size() < 3) return {};
    double sumX = 0.0, sumY = 0.0;
    for (const Vertex& v : edges) {
        sumX += v.x;
        sumY += v.y;
    }
    const double n = static_cast<double>(edges.size());
    if (!(value(lineOf(edges[0], edges[1]), sumX / n, sumY / n) < -1e-6))
        std::reverse(edges.begin(), edges.end());
    const Vertex* p = &edges.back();
    for (const Vertex& q : edges) {
        const Line l = lineOf(*p, q);
        Polygon kept;
        if (current.size() >= 3) {
            const Vertex* prev = &current.back();
            double pv = value(l, prev->x, prev->y);
            for (const Vertex& cur : current) {
                const double cv = value(l, cur.x, cur.y);
                const bool prevInside = pv < -1e-6, curInside = cv < -1e-6;
                if (curInside != prevInside) {
                    const Vertex& out = curInside ? *prev : cur;
                    kept.push_back((curInside ? pv : cv) <= 0.0 ? out
                                                                : crossing(*prev, pv, cur, cv, l));
                }
                if (curInside) kept.push_back(cur);
                prev = &cur;
                pv = cv;
            }
        }
        current = kept;
        p = &q;
    }
    return current;
}

}  // namespace first

// Subjects that cross the clip lines often, so that buffers must grow: zigzags and stars of many
// spikes, with points on and within the margin of the clip lines, repeated vertices and
// non-finite coordinates mixed in; clip polygons convex in either winding, non-convex, with
// repeated vertices, or tiny.
Polygon randomSubject(std::mt19937_64& rng, int kind, size_t n) {
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    Polygon polygon;
    for (size_t i = 0; i < n; ++i) {
        const double angle = 2 * std::numbers::pi * double(i) / double(n);
        double r = kind == 0 ? 4 : kind == 1 ? 1 + 5 * (i % 2) : 3 + 3 * unit(rng);
        const double tag = double(i);
        Vertex v(r * std::cos(angle), r * std::sin(angle), tag, -tag);
        if (kind == 3) v = Vertex(double(i % 7) - 3, double((i * 3) % 5) - 2, tag, -tag);
        if (kind == 4 && i % 9 == 0) v.x = i % 2 ? kNaN : kInf;
        if (kind == 5 && i % 4 == 0) v.y = 1e-7 * unit(rng);  // at the margin of y = 0
        polygon.push_back(v);
        if (kind == 5 && i % 5 == 0) polygon.push_back(v);
    }
    return polygon;
}

Polygon randomClip(std::mt19937_64& rng, int kind) {
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    switch (kind) {
        case 0:
            return RandomConvex(rng, 8);
        case 1:
            return Reversed(RandomConvex(rng, 5));
        case 2:
            return RandomStar(rng, 7);  // often not convex
        case 3: {
            Polygon square = Tagged({{-2, 0}, {2, 0}, {2, 3}, {-2, 3}}, 0);
            square.insert(square.begin() + 2, square[1]);
            return square;
        }
        default: {
            Polygon tiny = RandomConvex(rng, 4);
            for (Vertex& v : tiny) {
                v.x = 1 + 1e-9 * v.x;
                v.y = 1e-9 * v.y;
            }
            return tiny;
        }
    }
}

// Bit for bit, except that any NaN matches any NaN: which operand's NaN an operation passes on
// depends on the order the compiler gives commutative operands.
void ExpectSameVerticesUpToNaNs(const Polygon& expected, const Polygon& actual) {
    ASSERT_EQ(expected.size(), actual.size());
    const auto same = [](double a, double b) {
        return ktest::bits(a) == ktest::bits(b) || (std::isnan(a) && std::isnan(b));
    };
    for (size_t i = 0; i < expected.size(); ++i) {
        const Vertex& e = expected[i];
        const Vertex& a = actual[i];
        EXPECT_TRUE(same(e.x, a.x) && same(e.y, a.y) && same(e.z, a.z) && same(e.w, a.w))
            << "vertex " << i << ": (" << a.x << ", " << a.y << ", " << a.z << ", " << a.w << ")";
    }
}

TEST(PolyPolyClip2D, SameBytesAsTheFirstImplementation) {
    std::mt19937_64 rng(1717);
    const size_t sizes[] = {3, 4, 17, 200, 2000};
    for (int trial = 0; trial < 400; ++trial) {
        const Polygon clip = randomClip(rng, trial % 5);
        const Polygon subject = randomSubject(rng, (trial / 5) % 6, sizes[rng() % 5]);
        const Polygon expected = first::clip(clip, subject);
        ExpectSameVerticesUpToNaNs(expected, Clip(clip, subject));
        Polygon aliased = subject;
        K_PolyPolyClip2D(&clip, &aliased, &aliased);
        ExpectSameVerticesUpToNaNs(expected, aliased);
        if (HasFailure()) FAIL() << "trial " << trial;
    }
}

// ---------------------------------------------------------------------------------------------
// Signed area.

struct AreaCase {
    const char* what;
    std::vector<K_Vector2d> points;
    double area;
};

const AreaCase kAreaCases[] = {
    {"triangle, counter-clockwise with y up", {{0, 0}, {1, 0}, {0, 1}}, 0.5},
    {"triangle reversed", {{0, 1}, {1, 0}, {0, 0}}, -0.5},
    {"unit square", {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, 1.0},
    {"pentagon", {{0, 0}, {1, 0}, {1, 1}, {0.5, 1.5}, {0, 1}}, 1.25},
    {"hexagon, two quadrilaterals", {{0, 0}, {2, 0}, {3, 1}, {2, 2}, {0, 2}, {-1, 1}}, 6.0},
    {"bow tie: the two lobes cancel", {{0, 0}, {1, 1}, {1, 0}, {0, 1}}, 0.0},
    {"two points", {{0, 0}, {1, 1}}, 0.0},
    {"one point", {{5, 5}}, 0.0},
};

TEST(SignedPolygonArea2D, KnownPolygons) {
    for (const AreaCase& c : kAreaCases) {
        EXPECT_BITS_EQ(
            c.area, K_SignedPolygonArea2D(c.points.data(), static_cast<int32_t>(c.points.size())))
            << c.what;
    }
}

TEST(SignedPolygonArea2D, CountBelowThreeReadsNothing) {
    EXPECT_BITS_EQ(0.0, K_SignedPolygonArea2D(nullptr, 0));
    EXPECT_BITS_EQ(0.0, K_SignedPolygonArea2D(nullptr, -5));
    EXPECT_BITS_EQ(0.0, K_SignedPolygonArea2D(nullptr, INT32_MIN));
}

TEST(SignedPolygonArea2D, TriangleAndQuadrilateralAreTheirClosedFormsBitForBit) {
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> coord(-1e3, 1e3);
    for (int trial = 0; trial < 2000; ++trial) {
        K_Vector2d p[4];
        for (K_Vector2d& v : p)
            v = K_Vector2d(coord(rng), coord(rng));
        const double triangle =
            ((p[2].y - p[1].y) * (p[1].x - p[0].x) - (p[1].y - p[0].y) * (p[2].x - p[1].x)) * 0.5;
        const double quad =
            ((p[3].y - p[1].y) * (p[2].x - p[0].x) - (p[2].y - p[0].y) * (p[3].x - p[1].x)) * 0.5;
        EXPECT_BITS_EQ(triangle, K_SignedPolygonArea2D(p, 3));
        EXPECT_BITS_EQ(quad, K_SignedPolygonArea2D(p, 4));
    }
}

// The fan in index order: quadrilaterals p0, p(2k-1), p(2k), p(2k+1), then the closing triangle
// of an odd count.
double FanArea(const std::vector<K_Vector2d>& p) {
    const size_t n = p.size();
    double sum = 0.0;
    for (size_t k = 1; 2 * k + 1 < n; ++k) {
        const K_Vector2d &a = p[2 * k - 1], &b = p[2 * k], &c = p[2 * k + 1];
        sum += (c.y - a.y) * (b.x - p[0].x) - (b.y - p[0].y) * (c.x - a.x);
    }
    if (n % 2 == 1) {
        const K_Vector2d &a = p[n - 2], &b = p[n - 1];
        sum += (b.y - a.y) * (a.x - p[0].x) - (a.y - p[0].y) * (b.x - a.x);
    }
    return sum * 0.5;
}

TEST(SignedPolygonArea2D, LongPolygonsFollowTheFanOrderAndAgreeWithTheShoelace) {
    std::mt19937_64 rng(11);
    std::uniform_int_distribution<int> count(3, 40);
    for (int trial = 0; trial < 1000; ++trial) {
        const Polygon star = RandomStar(rng, count(rng));
        std::vector<K_Vector2d> points;
        for (const Vertex& v : star)
            points.push_back(K_Vector2d(v.x, v.y));
        const double area =
            K_SignedPolygonArea2D(points.data(), static_cast<int32_t>(points.size()));
        EXPECT_BITS_EQ(FanArea(points), area);
        EXPECT_NEAR(ShoelaceArea(star), area, 1e-10);
        EXPECT_GT(area, 0.0);  // sorted angles run counter-clockwise with y up
    }
}

TEST(SignedPolygonArea2D, NonFiniteCoordinatePropagates) {
    const K_Vector2d nanCorner[] = {{0, 0}, {1, 0}, {kNaN, 1}};
    EXPECT_TRUE(std::isnan(K_SignedPolygonArea2D(nanCorner, 3)));
    const K_Vector2d infCorner[] = {{0, 0}, {kInf, 0}, {1, 1}, {0, 1}};
    EXPECT_FALSE(std::isfinite(K_SignedPolygonArea2D(infCorner, 4)));
}

}  // namespace
