#include "polygon_reference.h"

#include <algorithm>
#include <utility>

namespace accuracy {
namespace {

// The edge value L(r) = (q - p) x (r - p) of the directed edge p to q.
Mp EdgeValue(const ExactVertex& p, const ExactVertex& q, const Mp& rx, const Mp& ry) {
    return (q.x - p.x) * (ry - p.y) - (q.y - p.y) * (rx - p.x);
}

}  // namespace

void AreaMp(const std::vector<K_Vector2d>& p, Mp* area, Mp* scale) {
    int n = static_cast<int>(p.size());
    *area = Mp(), *scale = Mp();
    for (int i = 0; i < n; ++i) {
        const K_Vector2d &a = p[i], &b = p[(i + 1) % n];
        *area += Mp(a.x) * Mp(b.y) - Mp(b.x) * Mp(a.y);
    }
    *area *= Mp(0.5);
    const Mp x0(p[0].x), y0(p[0].y);
    for (int k = 1; 2 * k + 1 < n; ++k) {
        const K_Vector2d &a = p[2 * k - 1], &b = p[2 * k], &c = p[2 * k + 1];
        *scale +=
            Abs((Mp(c.y) - Mp(a.y)) * (Mp(b.x) - x0)) + Abs((Mp(b.y) - y0) * (Mp(c.x) - Mp(a.x)));
    }
    if (n % 2) {
        const K_Vector2d &a = p[n - 2], &b = p[n - 1];
        *scale +=
            Abs((Mp(b.y) - Mp(a.y)) * (Mp(a.x) - x0)) + Abs((Mp(a.y) - y0) * (Mp(b.x) - Mp(a.x)));
    }
    *scale *= Mp(0.5);
}

bool ClipMp(const Polygon& clipPolygon, const Polygon& subject, ExactPolygon* result) {
    const Mp kMargin(-1e-6);
    ExactPolygon clip, s;
    for (const auto& v : clipPolygon)
        clip.push_back({Mp(v.x), Mp(v.y), false});
    for (const auto& v : subject)
        s.push_back({Mp(v.x), Mp(v.y), false});
    result->clear();
    if (clip.size() < 3) return true;
    Mp cx, cy;
    for (const auto& v : clip)
        cx += v.x, cy += v.y;
    cx /= Mp(static_cast<long>(clip.size())), cy /= Mp(static_cast<long>(clip.size()));
    if (!(EdgeValue(clip[0], clip[1], cx, cy) < kMargin)) std::reverse(clip.begin(), clip.end());
    for (size_t j = 0; j < clip.size(); ++j) {
        const ExactVertex& p = clip[(j + clip.size() - 1) % clip.size()];
        const ExactVertex& q = clip[j];
        ExactPolygon t;
        if (s.size() >= 3) {
            ExactVertex prev = s.back();
            bool prevInside = EdgeValue(p, q, prev.x, prev.y) < kMargin;
            for (const ExactVertex& cur : s) {
                bool curInside = EdgeValue(p, q, cur.x, cur.y) < kMargin;
                if (curInside != prevInside) {
                    // prev + s·(cur - prev) on the clip line: L is linear along the edge. As in
                    // K, the vertex that is not inside but not beyond the line either (its
                    // value in [margin, 0]) counts as on the line and is the crossing itself.
                    Mp lPrev = EdgeValue(p, q, prev.x, prev.y),
                       lCur = EdgeValue(p, q, cur.x, cur.y);
                    const ExactVertex& outer = curInside ? prev : cur;
                    if (!((curInside ? lPrev : lCur) > Mp(0))) {
                        t.push_back({outer.x, outer.y, true});
                    } else {
                        Mp dx = cur.x - prev.x, dy = cur.y - prev.y;
                        Mp det = (q.x - p.x) * dy - (q.y - p.y) * dx;
                        if (Abs(det) < Mp(1e-12)) return false;
                        Mp fraction = lPrev / (lPrev - lCur);
                        t.push_back({prev.x + fraction * dx, prev.y + fraction * dy, true});
                    }
                }
                if (curInside) t.push_back(cur);
                prev = cur;
                prevInside = curInside;
            }
        }
        s = std::move(t);
    }
    *result = std::move(s);
    return true;
}

}  // namespace accuracy
