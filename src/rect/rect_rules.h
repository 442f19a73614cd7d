// The rectangle and point rules, written once over every width. Every rectangle record names its
// edges left, top, right and bottom (each in its own field order), so the rules read the fields
// by name; the point records differ in their names, which PointAxes maps.
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

#include "K/records.h"
#include "scalar/wrap.h"

namespace K::rect {

template <class R>
using Edge = std::remove_cv_t<decltype(R::left)>;

// Every operation reads its inputs whole through this before it writes anything, so an output
// may be an input or overlap one. Byte-wise, because a K_Point half of a K_Rect is the same bytes
// under another type, which type-based alias analysis would otherwise take to be apart.
template <class T>
T Read(const T* p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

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
constexpr auto Horizontal(const P& p) {
    return p.*PointAxes<P>::h;
}

template <class P>
constexpr auto Vertical(const P& p) {
    return p.*PointAxes<P>::v;
}

// On a tie the first argument wins; only the sign of a double zero can tell.
template <class T>
constexpr T Larger(T a, T b) {
    return a < b ? b : a;
}

template <class T>
constexpr T Smaller(T a, T b) {
    return b < a ? b : a;
}

// Written as "not left < right" so that a NaN edge of a K_FloatRect counts as empty.
template <class R>
constexpr bool IsEmpty(const R& r) {
    return !(r.left < r.right) || !(r.top < r.bottom);
}

template <class R>
constexpr bool SameEdges(const R& a, const R& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

template <class R>
constexpr Edge<R> Width(const R& r) {
    return WrapSubIn(r.right, r.left);
}

template <class R>
constexpr Edge<R> Height(const R& r) {
    return WrapSubIn(r.bottom, r.top);
}

template <class R>
void Offset(R& r, Edge<R> dh, Edge<R> dv) {
    r.left = WrapAddIn(r.left, dh);
    r.right = WrapAddIn(r.right, dh);
    r.top = WrapAddIn(r.top, dv);
    r.bottom = WrapAddIn(r.bottom, dv);
}

template <class R>
void Inset(R& r, Edge<R> dh, Edge<R> dv) {
    r.left = WrapAddIn(r.left, dh);
    r.right = WrapSubIn(r.right, dh);
    r.top = WrapAddIn(r.top, dv);
    r.bottom = WrapSubIn(r.bottom, dv);
}

// Where the inner extent starts: the difference of the extents in 32 bits (exact for 16-bit
// records, wrapped for 32-bit ones), halved toward zero, added to the outer start in the field's
// width.
template <class T>
constexpr T CentredStart(T outerStart, T outerExtent, T innerExtent) {
    const int32_t half = WrapSub(outerExtent, innerExtent) / 2;
    return WrapTo<T>(int64_t{outerStart} + half);
}

template <class R>
R Centered(const R& outer, R inner) {
    const Edge<R> w = Width(inner), h = Height(inner);
    inner.left = CentredStart(outer.left, Width(outer), w);
    inner.top = CentredStart(outer.top, Height(outer), h);
    inner.right = WrapAddIn(inner.left, w);
    inner.bottom = WrapAddIn(inner.top, h);
    return inner;
}

template <class R>
bool Intersect(const R& a, const R& b, R* out) {
    R overlap = a;
    overlap.left = Larger(a.left, b.left);
    overlap.top = Larger(a.top, b.top);
    overlap.right = Smaller(a.right, b.right);
    overlap.bottom = Smaller(a.bottom, b.bottom);
    const bool overlaps = !IsEmpty(a) && !IsEmpty(b) && !IsEmpty(overlap);
    if (out != nullptr) *out = overlaps ? overlap : R{};
    return overlaps;
}

template <class R>
void UniteInto(R& d, const R& s) {
    if (IsEmpty(s)) return;
    if (IsEmpty(d)) {
        d = s;
        return;
    }
    d.left = Smaller(d.left, s.left);
    d.top = Smaller(d.top, s.top);
    d.right = Larger(d.right, s.right);
    d.bottom = Larger(d.bottom, s.bottom);
}

// Starts from the input that out already is (a unless out is b), so that with two empty inputs
// an out that is b stays as it was.
template <class R>
void Unite(const R* a, const R* b, R* out) {
    const bool intoB = out == b;
    R d = Read(intoB ? b : a);
    UniteInto(d, Read(intoB ? a : b));
    *out = d;
}

// Closed intervals [s1, e1] and [s2, e2] meet when one start lies in the other interval.
template <class T>
constexpr bool ClosedMeet(T s1, T e1, T s2, T e2) {
    return (s2 <= s1 && s1 <= e2) || (s1 <= s2 && s2 <= e1);
}

// Op 0 of the 16-bit compare looks at all four fields, the others only at the top-left corner.
inline bool SameForOp0(const K_Rect& a, const K_Rect& b) {
    return SameEdges(a, b);
}

template <class R>
bool SameForOp0(const R& a, const R& b) {
    return a.left == b.left && a.top == b.top;
}

template <class R>
bool Compare(int16_t op, const R& a, const R& b) {
    switch (op) {
        case 0:
            return SameForOp0(a, b);
        case 1:
            return Width(a) > Width(b) && Height(a) > Height(b);
        case 2:
            return Width(a) >= Width(b) && Height(a) >= Height(b);
        case 3:
            return Width(b) > Width(a) && Height(b) > Height(a);
        case 4:
            return Width(b) >= Width(a) && Height(b) >= Height(a);
        case 5:
            return a.left < b.left && a.right > b.right && a.top < b.top && a.bottom > b.bottom;
        case 6:
            return a.left <= b.left && a.right >= b.right && a.top <= b.top && a.bottom >= b.bottom;
        case 7:
            return Intersect<R>(a, b, nullptr);
        case 8:
            return ClosedMeet(a.top, a.bottom, b.top, b.bottom) &&
                   ClosedMeet(a.left, a.right, b.left, b.right);
        default:
            return false;
    }
}

template <class R>
void Set(R& r, Edge<R> left, Edge<R> top, Edge<R> right, Edge<R> bottom) {
    r.left = left;
    r.top = top;
    r.right = right;
    r.bottom = bottom;
}

template <class P>
using Coordinate = decltype(Horizontal(std::declval<P>()));

template <class P>
void SetPoint(P& p, Coordinate<P> h, Coordinate<P> v) {
    p.*PointAxes<P>::h = h;
    p.*PointAxes<P>::v = v;
}

template <class P>
bool SamePoint(const P& a, const P& b) {
    return Horizontal(a) == Horizontal(b) && Vertical(a) == Vertical(b);
}

template <class R>
bool Equal(const R& a, const R& b) {
    return (IsEmpty(a) && IsEmpty(b)) || SameEdges(a, b);
}

template <class P, class R>
bool Contains(const R& r, const P& p) {
    const auto h = Horizontal(p), v = Vertical(p);
    return r.left <= h && h < r.right && r.top <= v && v < r.bottom;
}

template <class R, class P>
R Spanned(const P& a, const P& b) {
    R out;
    out.left = Smaller(Horizontal(a), Horizontal(b));
    out.top = Smaller(Vertical(a), Vertical(b));
    out.right = Larger(Horizontal(a), Horizontal(b));
    out.bottom = Larger(Vertical(a), Vertical(b));
    return out;
}

// Each edge through a rounding rule: one for left and top, one for right and bottom, the result
// kept to the destination's width.
template <class To, class From, class LeftTop, class RightBottom>
To Converted(const From& s, LeftTop leftTop, RightBottom rightBottom) {
    To d;
    d.left = WrapTo<Edge<To>>(leftTop(s.left));
    d.top = WrapTo<Edge<To>>(leftTop(s.top));
    d.right = WrapTo<Edge<To>>(rightBottom(s.right));
    d.bottom = WrapTo<Edge<To>>(rightBottom(s.bottom));
    return d;
}

}  // namespace K::rect
