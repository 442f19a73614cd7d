// Signed area of a polygon and the crossing vertices of polygon clipping.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "K/layerpoly.h"
#include "families.h"
#include "inputs.h"
#include "polygon_reference.h"

namespace accuracy {
namespace {

constexpr int kRandomCount = 20000;
constexpr int kAdversarialCount = 5000;
const char* const kFamily = "Polygons";

// n vertices at sorted random angles about (cx, cy): radius in [rMin, 1]·size. rMin = 1 gives a
// convex polygon, below 1 a star-shaped one. Counterclockwise with y up.
Polygon RandomPolygon(Random& random, int n, double cx, double cy, double size, double rMin) {
    std::vector<double> angles(n);
    for (double& a : angles)
        a = random.Uniform(0, 2 * M_PI);
    std::sort(angles.begin(), angles.end());
    Polygon p;
    for (double a : angles) {
        double r = size * random.Uniform(rMin, 1);
        p.push_back({cx + r * std::cos(a), cy + r * std::sin(a), 0, 1});
    }
    return p;
}

double MeasureArea(Report& report, const Polygon& polygon, const std::string& inputs) {
    std::vector<K_Vector2d> points;
    for (const auto& v : polygon)
        points.push_back({v.x, v.y});
    Mp area, scale;
    AreaMp(points, &area, &scale);
    double k = K_SignedPolygonArea2D(points.data(), static_cast<int32_t>(points.size()));
    return report.Add(Row{kFamily, "signed area", inputs, "area"}, Library::kK, k, area, scale);
}

// K's clipped polygon against the exact one, vertex by vertex; the crossings are measured (the
// subject's own vertices come back as they were). Returns the largest error in ulps of the
// scale, the largest coordinate of the two polygons. A sample whose exact clipping has another
// number of vertices (an inside decision within rounding of the margin) is not counted.
double MeasureClip(Report& report, const Polygon& clip, const Polygon& subject,
                   const std::string& inputs) {
    Polygon result;
    K_PolyPolyClip2D(&clip, &subject, &result);
    ExactPolygon exact;
    if (!ClipMp(clip, subject, &exact) || exact.size() != result.size()) {
        report.AddValue(Row{kFamily, "polygon clipping", inputs, "samples not compared", "count"},
                        Library::kK, 1);
        return 0;
    }
    Mp scale;
    for (const Polygon* polygon : {&clip, &subject})
        for (const auto& v : *polygon)
            scale = Max(scale, Max(Abs(Mp(v.x)), Abs(Mp(v.y))));
    Row row{kFamily, "polygon clipping", inputs, "x, y of crossings"};
    double largest = 0;
    for (size_t i = 0; i < result.size(); ++i) {
        if (!exact[i].crossing) continue;
        largest = std::max(largest, report.Add(row, Library::kK, result[i].x, exact[i].x, scale));
        largest = std::max(largest, report.Add(row, Library::kK, result[i].y, exact[i].y, scale));
    }
    return largest;
}

void MeasureExamples(Report& report) {
    const char* inputs = "examples";
    // The triangle (0, 0), (1, 0), (0, 1): 0.5; the unit square with (0.5, 1.5) after (1, 1):
    // 1.25.
    MeasureArea(report, {{0, 0, 0, 1}, {1, 0, 0, 1}, {0, 1, 0, 1}}, inputs);
    MeasureArea(report, {{0, 0, 0, 1}, {1, 0, 0, 1}, {1, 1, 0, 1}, {0.5, 1.5, 0, 1}, {0, 1, 0, 1}},
                inputs);
    // The square (0, 0)-(2, 2) clipped by (1, -1)-(3, 3): new vertices (1, 0) and (1, 2).
    MeasureClip(report, {{1, -1, 0, 1}, {3, -1, 0, 1}, {3, 3, 0, 1}, {1, 3, 0, 1}},
                {{0, 0, 0, 1}, {2, 0, 0, 1}, {2, 2, 0, 1}, {0, 2, 0, 1}}, inputs);
}

}  // namespace

void MeasurePolygons(Report& report) {
    Random random(61);
    const std::string seeded = ", seed 61";
    for (int sample = 0; sample < kRandomCount; ++sample) {
        int n = 3 + static_cast<int>(random.Bits() % 14);
        MeasureArea(report,
                    RandomPolygon(random, n, random.Uniform(-1, 1), random.Uniform(-1, 1), 1, 0.3),
                    "star-shaped, 3 to 16 vertices, radius 1, within 1 of the origin" + seeded);
    }
    // The same polygons 10 to 10^12 from the origin.
    for (int sample = 0; sample < kAdversarialCount; ++sample) {
        int n = 3 + static_cast<int>(random.Bits() % 14);
        double distance = std::pow(10.0, random.Uniform(1, 12)),
               angle = random.Uniform(0, 2 * M_PI);
        double e = MeasureArea(report,
                               RandomPolygon(random, n, distance * std::cos(angle),
                                             distance * std::sin(angle), 1, 0.3),
                               "the same, 1e1 to 1e12 from the origin" + seeded);
        report.Plot(kFamily, "signed area far from the origin", "distance from the origin",
                    "error, ulps of the sum of |fan terms|", "K", distance, e);
    }

    for (int sample = 0; sample < kRandomCount; ++sample) {
        Polygon clip = RandomPolygon(random, 3 + static_cast<int>(random.Bits() % 6),
                                     random.Uniform(-0.5, 0.5), random.Uniform(-0.5, 0.5), 1, 1);
        if (random.Bits() & 1) std::reverse(clip.begin(), clip.end());
        Polygon subject = RandomPolygon(random, 3 + static_cast<int>(random.Bits() % 8),
                                        random.Uniform(-1, 1), random.Uniform(-1, 1), 1.5, 0.3);
        MeasureClip(report, clip, subject,
                    "convex clip polygons (either winding), star-shaped subjects, radius 1 to 1.5" +
                        seeded);
    }
    // A subject edge crossing a clip edge at 10^-u radians, u uniform in [1, 5] (closer to
    // parallel, its inner end falls within K's 1e-6 inside margin and nothing crosses).
    for (int sample = 0; sample < kAdversarialCount; ++sample) {
        double turn = random.Uniform(0, 2 * M_PI), c = std::cos(turn), s = std::sin(turn);
        Polygon clip;
        for (auto [x, y] : {std::pair{-1.0, -1.0}, {1.0, -1.0}, {1.0, 1.0}, {-1.0, 1.0}})
            clip.push_back({x * c - y * s, x * s + y * c, 0, 1});
        // The edge x = 1 of the unturned square, crossed at (1, y0) at the angle a from it.
        double a = std::pow(10.0, -random.Uniform(1, 5)), y0 = random.Uniform(-0.5, 0.5);
        double t1 = random.Uniform(0.2, 0.5), t2 = random.Uniform(0.2, 0.5);
        double points[3][2] = {{1 - t1 * std::sin(a), y0 - t1 * std::cos(a)},
                               {1 + t2 * std::sin(a), y0 + t2 * std::cos(a)},
                               {-0.5, y0}};
        Polygon subject;
        for (auto& p : points)
            subject.push_back({p[0] * c - p[1] * s, p[0] * s + p[1] * c, 0, 1});
        double e = MeasureClip(report, clip, subject,
                               "a subject edge 1e-5 to 0.1 radians off a clip edge" + seeded);
        report.Plot(kFamily, "clipping crossings, nearly parallel edges",
                    "angle between the edges (radians)", "largest error, ulps of the scale", "K", a,
                    e);
    }
    MeasureExamples(report);
}

}  // namespace accuracy
