// The rectangle and point rules, written once over every width. Every rectangle record names its
// edges left, top, right and bottom (each in its own field order), so the rules read the fields
// by name; the point records differ in their names, which PointAxes maps.
#pragma once

#include <cstdint>
#include <type_traits>
#include <utility>

#include "K/records.h"
#include "scalar/wrap.h"

namespace K::rect {

template <class R>
using Edge = std::remove_cv_t<decltype(R::left)>;

// Which field of each point record is horizontal and which vertical.
template <class P>
struct PointAxes;

template <>
struct PointAxes<K_Point> {
    static constexpr auto h = &K_Point::h;
    static constexpr auto v = &K_Point::v;
};

template <>
struct PointAxes<K_LPoint> {
    static constexpr auto h = &K_LPoint::x;
    static constexpr auto v = &K_LPoint::y;
};

template <>
struct PointAxes<K_FixedPoint> {
    static constexpr auto h = &K_FixedPoint::x;
    static constexpr auto v = &K_FixedPoint::y;
};

template <class P>
constexpr auto horizontal(const P& p) {
    return p.*PointAxes<P>::h;
}

template <class P>
constexpr auto vertical(const P& p) {
    return p.*PointAxes<P>::v;
}

// On a tie the first argument wins; only the sign of a double zero can tell.
template <class T>
constexpr T larger(T a, T b) {
    return a < b ? b : a;
}

template <class T>
constexpr T smaller(T a, T b) {
    return b < a ? b : a;
}

// Written as "not left < right" so that a NaN edge of a K_FloatRect counts as empty.
template <class R>
constexpr bool isEmpty(const R& r) {
    return !(r.left < r.right) || !(r.top < r.bottom);
}

template <class R>
constexpr bool sameEdges(const R& a, const R& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

template <class R>
constexpr Edge<R> width(const R& r) {
    return wrapSubIn(r.right, r.left);
}

template <class R>
constexpr Edge<R> height(const R& r) {
    return wrapSubIn(r.bottom, r.top);
}

template <class R>
void offset(R& r, Edge<R> dh, Edge<R> dv) {
    r.left = wrapAddIn(r.left, dh);
    r.right = wrapAddIn(r.right, dh);
    r.top = wrapAddIn(r.top, dv);
    r.bottom = wrapAddIn(r.bottom, dv);
}

template <class R>
void inset(R& r, Edge<R> dh, Edge<R> dv) {
    r.left = wrapAddIn(r.left, dh);
    r.right = wrapSubIn(r.right, dh);
    r.top = wrapAddIn(r.top, dv);
    r.bottom = wrapSubIn(r.bottom, dv);
}

// Where the inner extent starts: the difference of the extents in 32 bits (exact for 16-bit
// records, wrapped for 32-bit ones), halved toward zero, added to the outer start in the field's
// width.
template <class T>
constexpr T centredStart(T outerStart, T outerExtent, T innerExtent) {
    const int32_t half = wrapSub(outerExtent, innerExtent) / 2;
    return wrapTo<T>(int64_t{outerStart} + half);
}

template <class R>
void center(const R& outer, R& inner) {
    const Edge<R> w = width(inner), h = height(inner);
    const Edge<R> left = centredStart(outer.left, width(outer), w);
    const Edge<R> top = centredStart(outer.top, height(outer), h);
    inner.left = left;
    inner.top = top;
    inner.right = wrapAddIn(left, w);
    inner.bottom = wrapAddIn(top, h);
}

// Reads both inputs before writing, so out may be a or b.
template <class R>
bool intersect(const R& a, const R& b, R* out) {
    const R overlap = [&] {
        R o = a;
        o.left = larger(a.left, b.left);
        o.top = larger(a.top, b.top);
        o.right = smaller(a.right, b.right);
        o.bottom = smaller(a.bottom, b.bottom);
        return o;
    }();
    const bool overlaps = !isEmpty(a) && !isEmpty(b) && !isEmpty(overlap);
    if (out != nullptr) *out = overlaps ? overlap : R{};
    return overlaps;
}

template <class R>
void uniteInto(R& d, const R& s) {
    if (isEmpty(s)) return;
    if (isEmpty(d)) {
        d = s;
        return;
    }
    d.left = smaller(d.left, s.left);
    d.top = smaller(d.top, s.top);
    d.right = larger(d.right, s.right);
    d.bottom = larger(d.bottom, s.bottom);
}

// Starts from the input that out already is (a unless out is b), so that with two empty inputs
// an aliased out stays as it was.
template <class R>
void unite(const R* a, const R* b, R* out) {
    const bool intoB = out == b;
    R d = intoB ? *b : *a;
    uniteInto(d, intoB ? *a : *b);
    *out = d;
}

// Closed intervals [s1, e1] and [s2, e2] meet when one start lies in the other interval.
template <class T>
constexpr bool closedMeet(T s1, T e1, T s2, T e2) {
    return (s2 <= s1 && s1 <= e2) || (s1 <= s2 && s2 <= e1);
}

// Op 0 of the 16-bit compare looks at all four fields, the others only at the top-left corner.
inline bool sameForOp0(const K_Rect& a, const K_Rect& b) {
    return sameEdges(a, b);
}

template <class R>
bool sameForOp0(const R& a, const R& b) {
    return a.left == b.left && a.top == b.top;
}

template <class R>
bool compare(int16_t op, const R& a, const R& b) {
    switch (op) {
        case 0:
            return sameForOp0(a, b);
        case 1:
            return width(a) > width(b) && height(a) > height(b);
        case 2:
            return width(a) >= width(b) && height(a) >= height(b);
        case 3:
            return width(b) > width(a) && height(b) > height(a);
        case 4:
            return width(b) >= width(a) && height(b) >= height(a);
        case 5:
            return a.left < b.left && a.right > b.right && a.top < b.top && a.bottom > b.bottom;
        case 6:
            return a.left <= b.left && a.right >= b.right && a.top <= b.top && a.bottom >= b.bottom;
        case 7:
            return intersect<R>(a, b, nullptr);
        case 8:
            return closedMeet(a.top, a.bottom, b.top, b.bottom) &&
                   closedMeet(a.left, a.right, b.left, b.right);
        default:
            return false;
    }
}

template <class R>
void set(R& r, Edge<R> left, Edge<R> top, Edge<R> right, Edge<R> bottom) {
    r.left = left;
    r.top = top;
    r.right = right;
    r.bottom = bottom;
}

template <class P>
using Coordinate = decltype(horizontal(std::declval<P>()));

template <class P>
void setPoint(P& p, Coordinate<P> h, Coordinate<P> v) {
    p.*PointAxes<P>::h = h;
    p.*PointAxes<P>::v = v;
}

template <class P>
bool samePoint(const P& a, const P& b) {
    return horizontal(a) == horizontal(b) && vertical(a) == vertical(b);
}

template <class R>
bool equal(const R& a, const R& b) {
    return (isEmpty(a) && isEmpty(b)) || sameEdges(a, b);
}

template <class P, class R>
bool contains(const R& r, const P& p) {
    const auto h = horizontal(p), v = vertical(p);
    return r.left <= h && h < r.right && r.top <= v && v < r.bottom;
}

template <class P, class R>
void spanned(const P& a, const P& b, R& out) {
    out.left = smaller(horizontal(a), horizontal(b));
    out.top = smaller(vertical(a), vertical(b));
    out.right = larger(horizontal(a), horizontal(b));
    out.bottom = larger(vertical(a), vertical(b));
}

// Each edge through a rounding rule: one for left and top, one for right and bottom, the result
// kept to the destination's width.
template <class To, class From, class LeftTop, class RightBottom>
void convert(const From& s, To& d, LeftTop leftTop, RightBottom rightBottom) {
    d.left = wrapTo<Edge<To>>(leftTop(s.left));
    d.top = wrapTo<Edge<To>>(leftTop(s.top));
    d.right = wrapTo<Edge<To>>(rightBottom(s.right));
    d.bottom = wrapTo<Edge<To>>(rightBottom(s.bottom));
}

}  // namespace K::rect
