// Layer outlines, polygon clipping and signed area on any corners, matrices, indices and polygons.
// Random sequences of member calls on two objects of each outline class, with copies and
// assignments between them: a freshly built outline is the visible edge parts in corner order,
// every query answers consistently with the outline and the edges, copies answer like their
// originals, and every tracked block is freed with its object. The clip equals itself when its
// result vector is one of its inputs; clipping a simple polygon to a convex one gives a result
// inside the clip polygon whose area is at most each input's.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "K/geometry.h"
#include "K/layerpoly.h"
#include "WTest.h"
#include "input.h"

namespace {

using Point = K_Vector2T<double>;
using Edge = std::pair<Point, Point>;
using Vertex = K_Vector4T<double>;

// Raw elements; or a matrix that collapses the layer (a first or second row of squared length
// below 1e-12); or a projective camera (turn, move, perspective divide); or a small affine one.
template <class M>
M TakeMatrix(kfuzz::Input& in) {
    M m = in.matrix<M>();
    const uint8_t kind = in.byte() % 4;
    constexpr int kSize = sizeof(m.m) / sizeof(m.m[0]);
    if (kind == 1) {
        for (double& e : m.m[in.byte() % 2])
            e = static_cast<double>(in.i16()) * 1e-12;
    } else if (kind == 2) {
        for (int r = 0; r < kSize; ++r) {
            for (int c = 0; c < kSize; ++c)
                m.m[r][c] = r == c ? 1.0 : 0.0;
        }
        if constexpr (kSize == 4) {
            m.RotateXYZ(in.f64(), in.f64(), in.f64());
            m.Translate(in.i16() / 64.0, in.i16() / 64.0, in.i16() / 64.0);
            m.Project(in.i16() / 16.0);
        } else {
            m.m[0][2] = in.i16() / 4096.0;
            m.m[1][2] = in.i16() / 4096.0;
        }
    } else if (kind == 3) {
        for (int r = 0; r < kSize; ++r) {
            for (int c = 0; c < kSize; ++c)
                m.m[r][c] = (r == c ? 1.0 : 0.0) + in.i16() / 4096.0;
        }
    }
    return m;
}

Point TakePoint(kfuzz::Input& in) {
    // Small integers often, so that corners meet, edges touch and points land on them.
    if (in.byte() < 128) return Point(in.i16() >> 8, in.i16() >> 8);
    return Point(in.f64(), in.f64());
}

// ---------------------------------------------------------------------------------------------
// Polygon clipping.

std::vector<Vertex> TakePolygon(kfuzz::Input& in, size_t max) {
    std::vector<Vertex> polygon(in.count(max));
    for (Vertex& v : polygon)
        v = Vertex(in.f64(), in.f64(), in.f64(), in.f64());
    return polygon;
}

double Area(const std::vector<Vertex>& polygon) {
    std::vector<K_Vector2d> points;
    for (const Vertex& v : polygon)
        points.push_back(K_Vector2d(v.x, v.y));
    return K_SignedPolygonArea2D(points.data(), static_cast<int32_t>(points.size()));
}

void FuzzClipAnyPolygons(kfuzz::Input& in) {
    const std::vector<Vertex> clip = TakePolygon(in, 8);
    const std::vector<Vertex> subject = TakePolygon(in, 12);
    std::vector<Vertex> result;
    K_PolyPolyClip2D(&clip, &subject, &result);
    // Each subject edge adds at most one crossing and one vertex per clip edge.
    size_t bound = subject.size();
    for (size_t e = 0; e < clip.size(); ++e)
        bound *= 2;
    FUZZ_CHECK(result.size() <= bound);
    if (clip.size() < 3 || subject.size() < 3) FUZZ_CHECK(result.empty());

    std::vector<Vertex> aliased = subject;
    K_PolyPolyClip2D(&clip, &aliased, &aliased);
    FUZZ_CHECK(kfuzz::SameBytes(result, aliased));
    (void)Area(subject);
}

// Points on a grid of 1/8 within ±512, so that every edge value and every first crossing's
// numerators are exact in doubles.
std::vector<Vertex> TakeGridPoints(kfuzz::Input& in, size_t max) {
    std::vector<Vertex> points(in.count(max));
    for (Vertex& v : points)
        v = Vertex((in.i16() >> 3) / 8.0, (in.i16() >> 3) / 8.0, in.f64(), in.f64());
    return points;
}

// A convex clip polygon (the hull of grid points, in either winding) and a simple subject (grid
// points in order of angle about one of them, a star-shaped polygon, in either winding).
// Tolerances, with coordinates within ±512: a result vertex lies within 1e-6 of each clip edge's
// inner side. A crossing on a crossing (x and y by the intersection of the two lines, divided by
// their cross product) loses the digits the lines' near-parallelism costs: fuzzing found 4e-6 in
// the clip of a rounded hull along a subject edge a nanoradian off it; on grid points about 1e-13
// is usual. The result's area exceeds neither input's by more than 1e-7 (its sum of products of
// about 1e6 rounds by about 1e-10 per vertex).
void FuzzClipIntoConvex(kfuzz::Input& in) {
    std::vector<Vertex> clip;
    const std::vector<Vertex> clipPoints = TakeGridPoints(in, 10);
    K_ComputeConvexHull(clipPoints.cbegin(), clipPoints.cend(), clip);
    // The hull's vertices are its grid positions, within a grid step (here below 1e-6) of the
    // input points: back onto the input grid, they are those points and still convex.
    for (Vertex& v : clip) {
        v.x = std::round(v.x * 8) / 8;
        v.y = std::round(v.y * 8) / 8;
    }
    if (in.byte() < 128) std::reverse(clip.begin(), clip.end());
    std::vector<Vertex> subject = TakeGridPoints(in, 12);
    if (subject.size() < 3 || clip.size() < 3) return;
    const Vertex pivot = subject[0];
    std::sort(subject.begin() + 1, subject.end(), [&pivot](const Vertex& a, const Vertex& b) {
        const double ta = std::atan2(a.y - pivot.y, a.x - pivot.x);
        const double tb = std::atan2(b.y - pivot.y, b.x - pivot.x);
        return ta < tb || (ta == tb && std::hypot(a.x - pivot.x, a.y - pivot.y) <
                                           std::hypot(b.x - pivot.x, b.y - pivot.y));
    });
    // Angles from a pivot that is not the lowest point can wrap; keep only star-shaped ones,
    // whose angles about the pivot span less than pi.
    const Vertex& first = subject[1];
    const Vertex& last = subject.back();
    const double span = std::atan2(last.y - pivot.y, last.x - pivot.x) -
                        std::atan2(first.y - pivot.y, first.x - pivot.x);
    if (!(span < 3.14159)) return;
    if (in.byte() < 128) std::reverse(subject.begin(), subject.end());

    std::vector<Vertex> result;
    K_PolyPolyClip2D(&clip, &subject, &result);
    const double orientation = Area(clip) > 0 ? 1.0 : -1.0;
    for (const Vertex& v : result) {
        for (size_t e = 0; e < clip.size(); ++e) {
            const Vertex& a = clip[e];
            const Vertex& b = clip[(e + 1) % clip.size()];
            const double cross = (b.x - a.x) * (v.y - a.y) - (b.y - a.y) * (v.x - a.x);
            const double length = std::hypot(b.x - a.x, b.y - a.y);
            FUZZ_CHECK(orientation * cross >= -1e-6 * length);
        }
    }
    const double area = std::fabs(Area(result));
    FUZZ_CHECK(area <= std::fabs(Area(clip)) + 1e-7);
    FUZZ_CHECK(area <= std::fabs(Area(subject)) + 1e-7);
}

// ---------------------------------------------------------------------------------------------
// Outlines.

// The distance to an edge as documented: to its line where the point lies alongside, else to the
// nearer end.
double EdgeDistance(const Point& p, const Point& a, const Point& b) {
    unsigned char alongside = 0;
    double distance = 0;
    FUZZ_CHECK(K_PerpDistTo2DLine(&p.x, &a.x, &b.x, &alongside, &distance) == 0);
    if (alongside) return distance;
    const auto to = [&p](const Point& q) {
        const double dx = p.x - q.x, dy = p.y - q.y;
        return std::sqrt(dx * dx + dy * dy);
    };
    return std::min(to(a), to(b));
}

// The nearest edge's distance; -1 without edges. Compared only when every distance is finite
// (which NaN an edge of infinite corners gives first is not part of the promise).
template <class Poly>
void CheckDistance(const Poly& poly, const Point& p) {
    const double d = poly.GetMinimumEdgeDistance(&p);
    double nearest = -1;
    bool finite = true;
    for (int32_t i = 0; i < 4; ++i) {
        Edge edge;
        if (!poly.GetEdge(i, &edge)) continue;
        const double e = EdgeDistance(p, edge.first, edge.second);
        finite = finite && std::isfinite(e);
        if (nearest < 0 || e < nearest) nearest = e;
    }
    if (nearest < 0) {
        FUZZ_CHECK(d == -1.0);
    } else {
        FUZZ_CHECK(std::isnan(d) || d >= 0);
        if (finite) FUZZ_CHECK(d == nearest);
    }
}

template <class Poly>
std::vector<Point> Outline(const Poly& poly) {
    std::vector<Point> outline;
    const int32_t n = poly.NumPolyPoints();
    const Point* data = poly.GetPolyPoints();
    for (int32_t k = 0; k < n; ++k) {
        Point p;
        poly.GetPolyPoint(k, &p);
        FUZZ_CHECK(kfuzz::SameBytes(p, data[k]));
        outline.push_back(p);
    }
    return outline;
}

// Inside is the point-in-polygon test on the outline as it stands (and false with none shown).
template <class Poly>
void CheckInside(const Poly& poly, const Point& p, double tolerance) {
    const std::vector<Point> outline = Outline(poly);
    unsigned char inside = 0;
    if (poly.IsVisible() && !outline.empty()) {
        FUZZ_CHECK(K_IsFloatPointInConcavePoly(&p, outline.data(),
                                               static_cast<int32_t>(outline.size()), tolerance,
                                               &inside) == 0);
    }
    FUZZ_CHECK(poly.IsPointInside(&p, tolerance) == (inside == 1));
}

// Everything a caller can read, bit for bit.
template <class Poly>
bool AnswersAlike(const Poly& a, const Poly& b, const Point& probe, double tolerance) {
    const std::vector<Point> oa = Outline(a), ob = Outline(b);
    bool same = a.IsVisible() == b.IsVisible() && kfuzz::SameBytes(oa, ob);
    for (int32_t i = -1; i <= 4; ++i) {
        Point pa(7, 7), pb(7, 7);
        Edge ea{pa, pa}, eb{pb, pb};
        same = same && a.GetPoint(i, &pa) == b.GetPoint(i, &pb) && kfuzz::SameBytes(pa, pb) &&
               a.GetEdge(i, &ea) == b.GetEdge(i, &eb) && kfuzz::SameBytes(ea, eb);
    }
    const double da = a.GetMinimumEdgeDistance(&probe), db = b.GetMinimumEdgeDistance(&probe);
    return same && kfuzz::SameBytes(da, db) &&
           a.IsPointInside(&probe, tolerance) == b.IsPointInside(&probe, tolerance);
}

// The outline a build makes from the edges: each shown edge's first point, then its second when
// the edge's end corner is clipped (hidden).
std::vector<Point> OutlineFromEdges(const K_TransformPoly3D& poly) {
    std::vector<Point> outline;
    for (int32_t i = 0; i < 4; ++i) {
        Edge edge;
        if (!poly.GetEdge(i, &edge)) continue;
        outline.push_back(edge.first);
        Point end;
        if (!poly.GetPoint((i + 1) % 4, &end)) outline.push_back(edge.second);
    }
    return outline;
}

// Two objects of the class; the operation's first byte picks which one it works on. `current`
// says whether an object's valid cache was built from its present corners and flags.
void FuzzOutline3D(kfuzz::Input& in) {
    const size_t liveBefore = WTest_LiveTrackedBlocks();
    {
        K_TransformPoly3D polys[2];
        bool current[2] = {false, false};
        while (!in.empty()) {
            const uint8_t op = in.byte();
            const int k = op >> 7;
            K_TransformPoly3D& poly = polys[k];
            const int32_t index = in.byte() % 8 - 2;  // -2 .. 5: some outside the corners
            switch (op % 10) {
                case 0:
                    poly.SetLayerPoint(index, TakePoint(in));
                    current[k] = current[k] && (index < 0 || index > 3);
                    break;
                case 1:
                    poly.TransformPointsToEye(TakeMatrix<K_Matrix4>(in));
                    current[k] = false;
                    break;
                case 2:
                    poly.TransformPointsToScreen(TakeMatrix<K_Matrix4>(in));
                    current[k] = false;
                    break;
                case 3:
                    poly.ClipEdgeToScreen(index);
                    current[k] = current[k] && (index < 0 || index > 3);
                    break;
                case 4: {
                    const bool wasValid = poly.PolyPointsInit();
                    poly.InitPolyPoints();
                    FUZZ_CHECK(poly.PolyPointsInit());
                    current[k] = current[k] || !wasValid;
                    break;
                }
                case 5:
                    poly.InvalidatePolyPoints();
                    FUZZ_CHECK(!poly.PolyPointsInit() && poly.NumPolyPoints() == 0);
                    current[k] = false;
                    break;
                case 6: {
                    const K_TransformPoly3D copy(poly);
                    const Point probe = TakePoint(in);
                    const double tolerance = in.f64();
                    FUZZ_CHECK(AnswersAlike(copy, poly, probe, tolerance));
                    FUZZ_CHECK(copy.GetPolyPoints() == nullptr ||
                               copy.GetPolyPoints() != poly.GetPolyPoints());
                    break;
                }
                case 7: {
                    K_TransformPoly3D& other = polys[1 - k];
                    other = poly;
                    current[1 - k] = current[k];
                    const Point probe = TakePoint(in);
                    FUZZ_CHECK(AnswersAlike(other, poly, probe, 0.0));
                    break;
                }
                case 8: {
                    const K_TransformPoly3D before(poly);
                    K_TransformPoly3D& alias = poly;
                    poly = alias;
                    FUZZ_CHECK(AnswersAlike(before, poly, TakePoint(in), 0.0));
                    break;
                }
                default: {
                    const Point p = TakePoint(in);
                    CheckInside(poly, p, in.byte() < 128 ? 0.0 : in.f64());
                    CheckDistance(poly, p);
                    Point q(7, 7);
                    const Point untouched = q;
                    poly.GetPolyPoint(index < 0 ? index : poly.NumPolyPoints() + index, &q);
                    FUZZ_CHECK(kfuzz::SameBytes(q, untouched));
                    break;
                }
            }
            FUZZ_CHECK(poly.NumPolyPoints() >= 0 && poly.NumPolyPoints() <= 6);
            FUZZ_CHECK(poly.PolyPointsInit() || poly.NumPolyPoints() == 0);
            bool anyShown = false;
            for (int32_t i = 0; i < 4; ++i) {
                Point p;
                anyShown = anyShown || poly.GetPoint(i, &p);
            }
            FUZZ_CHECK(poly.IsVisible() == anyShown);
            if (current[k]) {
                const std::vector<Point> expected = OutlineFromEdges(poly);
                const std::vector<Point> outline = Outline(poly);
                FUZZ_CHECK(outline.size() == expected.size());
                for (size_t i = 0; i < outline.size(); ++i)
                    FUZZ_CHECK(kfuzz::SameBytes(outline[i], expected[i]));
            }
            // One block of storage per object at most.
            FUZZ_CHECK(WTest_LiveTrackedBlocks() <= liveBefore + 2);
        }
    }
    FUZZ_CHECK(WTest_LiveTrackedBlocks() == liveBefore);
}

void FuzzOutline2D(kfuzz::Input& in) {
    K_TransformPoly2D polys[2];
    while (!in.empty()) {
        const uint8_t op = in.byte();
        const int k = op >> 7;
        K_TransformPoly2D& poly = polys[k];
        switch (op % 6) {
            case 0:
                poly.SetLayerPoint(in.byte() % 8 - 2, TakePoint(in));
                break;
            case 1: {
                const K_Matrix3 m = TakeMatrix<K_Matrix3>(in);
                const double row0 =
                    (m.m[0][0] * m.m[0][0] + m.m[0][1] * m.m[0][1]) + m.m[0][2] * m.m[0][2];
                const double row1 =
                    (m.m[1][1] * m.m[1][1] + m.m[1][0] * m.m[1][0]) + m.m[1][2] * m.m[1][2];
                const bool collapses =
                    (row0 > -1e-12 && row0 < 1e-12) || (row1 > -1e-12 && row1 < 1e-12);
                const K_TransformPoly2D before(poly);
                poly.TransformPoints(m);
                FUZZ_CHECK(poly.IsVisible() == !collapses);
                if (collapses) {
                    for (int32_t i = 0; i < 4; ++i) {
                        Point a, b;
                        FUZZ_CHECK(poly.GetPoint(i, &a) && before.GetPoint(i, &b));
                        FUZZ_CHECK(kfuzz::SameBytes(a, b));
                    }
                }
                break;
            }
            case 2: {
                const K_TransformPoly2D copy(poly);
                FUZZ_CHECK(AnswersAlike(copy, poly, TakePoint(in), in.f64()));
                break;
            }
            case 3: {
                polys[1 - k] = poly;
                FUZZ_CHECK(AnswersAlike(polys[1 - k], poly, TakePoint(in), 0.0));
                break;
            }
            default: {
                const Point p = TakePoint(in);
                CheckInside(poly, p, in.byte() < 128 ? 0.0 : in.f64());
                CheckDistance(poly, p);
                break;
            }
        }
        // The outline is the four corners.
        poly.InitPolyPoints();
        const std::vector<Point> outline = Outline(poly);
        FUZZ_CHECK(outline.size() == 4);
        for (int32_t i = 0; i < 4; ++i) {
            Point corner;
            FUZZ_CHECK(poly.GetPoint(i, &corner));
            FUZZ_CHECK(kfuzz::SameBytes(corner, outline[static_cast<size_t>(i)]));
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    kfuzz::Input in(data, size);
    switch (in.byte() % 4) {
        case 0:
            FuzzClipAnyPolygons(in);
            break;
        case 1:
            FuzzOutline2D(in);
            break;
        case 2:
            FuzzOutline3D(in);
            break;
        default:
            FuzzClipIntoConvex(in);
            break;
    }
    return 0;
}
