// Points and rectangles in every width, and the conversions between them.
#include <cstdint>
#include <limits>

#include "sink.h"

namespace kdigest {
namespace {

// The operations of one rectangle width.
template <class Rect, class Point, class Coord>
struct Width {
    int32_t (*setPt)(Point*, Coord, Coord);
    int32_t (*setRect)(Rect*, Coord, Coord, Coord, Coord);
    int32_t (*copyPt)(const Point*, Point*);
    int32_t (*copyRect)(const Rect*, Rect*);
    bool (*equalPt)(const Point*, const Point*);
    bool (*equalRect)(const Rect*, const Rect*);
    bool (*empty)(const Rect*);
    int32_t (*offset)(Rect*, Coord, Coord);
    int32_t (*inset)(Rect*, Coord, Coord);
    int32_t (*center)(const Rect*, Rect*);
    bool (*sect)(const Rect*, const Rect*, Rect*);
    int32_t (*unite)(const Rect*, const Rect*, Rect*);
    bool (*compare)(int16_t, const Rect*, const Rect*);
    bool (*ptInRect)(const Point*, const Rect*);
    int32_t (*pt2Rect)(const Point*, const Point*, Rect*);
};

template <class Coord>
std::vector<Coord> coordinates(Sequence& s) {
    using limits = std::numeric_limits<Coord>;
    std::vector<Coord> pool = {0, 1, -1, 10, -10, 100, limits::max(), limits::min()};
    for (int i = 0; i < 6; ++i)
        pool.push_back(static_cast<Coord>(s.integer(-1000, 1000)));
    pool.push_back(static_cast<Coord>(s.next()));
    return pool;
}

template <class Rect, class Point, class Coord>
void width(Sink& out, Sequence& s, const Width<Rect, Point, Coord>& w) {
    const std::vector<Coord> c = coordinates<Coord>(s);
    std::vector<Rect> rects;
    std::vector<Point> points;
    for (size_t i = 0; i + 3 < c.size(); ++i) {
        Rect r{};
        out.put(w.setRect(&r, c[i], c[i + 1], c[i + 3], c[i + 2]));
        rects.push_back(r);
        Point p{};
        out.put(w.setPt(&p, c[i], c[i + 2]));
        points.push_back(p);
    }
    for (size_t i = 0; i + 1 < c.size(); ++i) {
        Rect r{};
        out.put(w.setRect(&r, c[i], c[i], static_cast<Coord>(int64_t{c[i]} + c[i + 1]), c[i + 1]));
        rects.push_back(r);
    }
    for (const Point& p : points) {
        Point q{};
        out.put(w.copyPt(&p, &q)), out.put(q);
        for (const Point& o : points) {
            out.put(w.equalPt(&p, &o));
            Rect r{};
            out.put(w.pt2Rect(&p, &o, &r)), out.put(r);
        }
        for (const Rect& r : rects)
            out.put(w.ptInRect(&p, &r));
    }
    for (const Rect& a : rects) {
        Rect r{};
        out.put(w.copyRect(&a, &r)), out.put(r), out.put(w.empty(&a));
        for (Coord d : c) {
            r = a;
            out.put(w.offset(&r, d, static_cast<Coord>(-int64_t{d}))), out.put(r);
            r = a;
            out.put(w.inset(&r, d, d)), out.put(r);
        }
        for (const Rect& b : rects) {
            out.put(w.equalRect(&a, &b));
            r = b;
            out.put(w.center(&a, &r)), out.put(r);
            out.put(w.sect(&a, &b, &r)), out.put(r);
            out.put(w.unite(&a, &b, &r)), out.put(r);
            Rect aliased = a;
            out.put(w.sect(&aliased, &b, &aliased)), out.put(aliased);
            aliased = a;
            out.put(w.unite(&aliased, &b, &aliased)), out.put(aliased);
            for (int16_t op = -1; op <= 8; ++op)
                out.put(w.compare(op, &a, &b));
        }
    }
    out.putHostRecords();
}

void floatRects(Sink& out, Sequence& s) {
    const std::vector<double> d = doublePool(s, 8);
    for (size_t i = 0; i + 3 < d.size(); i += 2) {
        const K_FloatRect a{d[i], d[i + 1], d[i + 2], d[i + 3]};
        for (const K_FloatRect& b : {K_FloatRect{0, 0, 10, 10}, K_FloatRect{-5, -5, 5, 5},
                                     K_FloatRect{d[i + 3], d[i], d[i + 1], d[i + 2]}}) {
            K_FloatRect r{};
            out.put(K_SectFloatRect(&a, &b, &r)), out.put(r);
        }
    }
    out.putHostRecords();
}

// K_PtToAngle passes through atan2.
void shortRects(Sink& out, Sink& elementary, Sequence& s) {
    const std::vector<int16_t> c = coordinates<int16_t>(s);
    for (size_t i = 0; i + 3 < c.size(); ++i) {
        K_WHRect wh{}, copy{};
        out.put(K_SetWHRect(&wh, c[i], c[i + 1], c[i + 2], c[i + 3])), out.put(wh);
        out.put(K_CopyWHRect(&wh, &copy)), out.put(copy), out.put(K_EqualWHRect(&wh, &copy));
        K_Rect r{};
        K_SetRect(&r, c[i], c[i + 1], c[i + 2], c[i + 3]);
        for (size_t j = 0; j < c.size(); ++j) {
            const K_Point pt{c[j], c[(j + 5) % c.size()]};
            int16_t angle = 0x5A5A;
            elementary.put(K_PtToAngle(&r, pt, &angle)), elementary.put(angle);
            elementary.putHostRecords();
            K_Point dst{c[i], c[i + 1]};
            out.put(K_AddPt(pt, &dst)), out.put(dst);
            out.put(K_DeltaPoint(pt, dst));
        }
        out.put(K_TopLeft(r)), out.put(K_BottomRight(r));
        const K_Rect& constant = r;
        out.put(K_TopLeft(constant)), out.put(K_BottomRight(constant));
    }
    out.putHostRecords();
}

void conversions(Sink& out, Sequence& s) {
    const std::vector<int32_t> c = coordinates<int32_t>(s);
    using FixedTo = int32_t (*)(const K_FixedRect*, K_LRect*);
    using FixedToShort = int32_t (*)(const K_FixedRect*, K_Rect*);
    for (size_t i = 0; i + 3 < c.size(); ++i) {
        const K_FixedRect f{c[i], c[i + 1], c[i + 2], c[i + 3]};
        for (FixedTo to : {FixedTo{K_FixedRect2LRect}, FixedTo{K_FixedRect2LRectIn},
                           FixedTo{K_FixedRect2LRectOut}}) {
            K_LRect r{};
            out.put(to(&f, &r)), out.put(r);
        }
        for (FixedToShort to : {FixedToShort{K_FixedRect2Rect}, FixedToShort{K_FixedRect2RectIn},
                                FixedToShort{K_FixedRect2RectOut}}) {
            K_Rect r{};
            out.put(to(&f, &r)), out.put(r);
        }
        const K_LRect l{c[i], c[i + 1], c[i + 2], c[i + 3]};
        K_FixedRect back{};
        out.put(K_LRect2FixedRect(&l, &back)), out.put(back);
        K_Rect small{};
        out.put(K_LRect2Rect(&l, &small)), out.put(small);
        out.put(K_Rect2FixedRect(&small, &back)), out.put(back);
    }
    out.putHostRecords();
}

}  // namespace

void rectBattery(Family& family) {
    Sequence s(0x2EC7);
    width(family.exact, s,
          Width<K_Rect, K_Point, int16_t>{K_SetPt, K_SetRect, K_CopyPt, K_CopyRect, K_EqualPt,
                                          K_EqualRect, K_EmptyRect, K_OffsetRect, K_InsetRect,
                                          K_CenterRect, K_SectRect, K_UnionRect, K_RectCompare,
                                          K_PtInRect, K_Pt2Rect});
    width(family.exact, s,
          Width<K_LRect, K_LPoint, int32_t>{K_SetLPt, K_SetLRect, K_CopyLPt, K_CopyLRect,
                                            K_EqualLPt, K_EqualLRect, K_EmptyLRect, K_OffsetLRect,
                                            K_InsetLRect, K_CenterLRect, K_SectLRect, K_UnionLRect,
                                            K_LRectCompare, K_LPtInRect, K_LPt2Rect});
    width(family.exact, s,
          Width<K_FixedRect, K_FixedPoint, K_Fixed>{
              K_SetFixedPt, K_SetFixedRect, K_CopyFixedPt, K_CopyFixedRect, K_EqualFixedPt,
              K_EqualFixedRect, K_EmptyFixedRect, K_OffsetFixedRect, K_InsetFixedRect,
              K_CenterFixedRect, K_SectFixedRect, K_UnionFixedRect, K_FixedRectCompare,
              K_FixedPtInRect, K_FixedPt2Rect});
    floatRects(family.exact, s);
    shortRects(family.exact, family.elementary, s);
    conversions(family.exact, s);
}

}  // namespace kdigest
