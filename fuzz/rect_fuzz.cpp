// Rectangles and points in every width: an output that is also an input, or a corner of it,
// gives the result it gives apart from them, a reported intersection lies inside both
// rectangles, the point test and op 7 agree with their definitions, and moves undo exactly
// through the wrap-around.
#include <cmath>
#include <cstring>

#include "K/rect.h"
#include "input.h"

namespace {

template <class R>
bool inside(const R& in, const R& r) {
    return in.left >= r.left && in.right <= r.right && in.top >= r.top && in.bottom <= r.bottom;
}

template <class R>
bool nonEmpty(const R& r) {
    return r.left < r.right && r.top < r.bottom;
}

// Sect and Union of one width: aliasing either input equals the separate result.
template <class R, class Sect, class Union>
void checkSetOperations(const R& a, const R& b, Sect sect, Union unite) {
    R out{}, aliasA = a, aliasB = b;
    const bool overlap = sect(&a, &b, &out);
    FUZZ_CHECK(sect(&aliasA, &b, &aliasA) == overlap);
    FUZZ_CHECK(sect(&a, &aliasB, &aliasB) == overlap);
    FUZZ_CHECK(kfuzz::SameBytes(aliasA, out) && kfuzz::SameBytes(aliasB, out));
    FUZZ_CHECK(sect(&a, &b, nullptr) == overlap);
    FUZZ_CHECK(sect(&b, &a, nullptr) == overlap);
    if (overlap) FUZZ_CHECK(nonEmpty(out) && inside(out, a) && inside(out, b));

    if constexpr (!std::is_same_v<Union, std::nullptr_t>) {
        R joined{};
        aliasA = a;
        aliasB = b;
        unite(&a, &b, &joined);
        unite(&aliasA, &b, &aliasA);
        unite(&a, &aliasB, &aliasB);
        if (nonEmpty(a) || nonEmpty(b)) {
            FUZZ_CHECK(kfuzz::SameBytes(aliasA, joined) && kfuzz::SameBytes(aliasB, joined));
        } else {
            // Nothing to unite: the record written into keeps its own empty value.
            FUZZ_CHECK(kfuzz::SameBytes(joined, a) && kfuzz::SameBytes(aliasA, a) &&
                       kfuzz::SameBytes(aliasB, b));
        }
        if (nonEmpty(a)) FUZZ_CHECK(inside(a, joined));
        if (nonEmpty(b)) FUZZ_CHECK(inside(b, joined));
    }
}

K_Rect takeRect(kfuzz::Input& in) {
    K_Rect r;
    K_SetRect(&r, in.edgyI16(), in.edgyI16(), in.edgyI16(), in.edgyI16());
    return r;
}

K_LRect takeLRect(kfuzz::Input& in) {
    K_LRect r;
    K_SetLRect(&r, in.edgyI32(), in.edgyI32(), in.edgyI32(), in.edgyI32());
    return r;
}

K_FixedRect takeFixedRect(kfuzz::Input& in) {
    K_FixedRect r;
    K_SetFixedRect(&r, in.edgyI32(), in.edgyI32(), in.edgyI32(), in.edgyI32());
    return r;
}

K_FloatRect takeFloatRect(kfuzz::Input& in) {
    return {in.f64(), in.f64(), in.f64(), in.f64()};
}

void checkRect16(kfuzz::Input& in) {
    const K_Rect a = takeRect(in), b = takeRect(in);
    checkSetOperations(a, b, K_SectRect, K_UnionRect);
    FUZZ_CHECK(K_RectCompare(7, &a, &b) == K_SectRect(&a, &b, nullptr));

    K_Point pt;
    K_SetPt(&pt, in.edgyI16(), in.edgyI16());
    FUZZ_CHECK(K_PtInRect(&pt, &a) ==
               (a.left <= pt.h && pt.h < a.right && a.top <= pt.v && pt.v < a.bottom));
    int16_t angle = -1;
    K_PtToAngle(&a, pt, &angle);
    FUZZ_CHECK(angle >= 0 && angle <= 360);

    // Spanned from its own corners and written over itself, as from copies of them.
    K_Rect spanned, inPlace = a;
    K_Pt2Rect(&K_TopLeft(a), &K_BottomRight(a), &spanned);
    K_Pt2Rect(&K_TopLeft(inPlace), &K_BottomRight(inPlace), &inPlace);
    FUZZ_CHECK(kfuzz::SameBytes(inPlace, spanned));

    const int16_t dh = in.edgyI16(), dv = in.edgyI16();
    K_Rect moved = a;
    K_OffsetRect(&moved, dh, dv);
    K_OffsetRect(&moved, static_cast<int16_t>(-dh), static_cast<int16_t>(-dv));
    FUZZ_CHECK(kfuzz::SameBytes(moved, a));
    K_CenterRect(&b, &moved);

    K_LRect wide;
    K_FixedRect fixed;
    K_Rect back;
    K_Rect2FixedRect(&a, &fixed);
    K_FixedRect2Rect(&fixed, &back);
    FUZZ_CHECK(kfuzz::SameBytes(back, a));
    wide = {a.left, a.top, a.right, a.bottom};
    FUZZ_CHECK(K_LRect2Rect(&wide, &back) == 0 && kfuzz::SameBytes(back, a));
}

template <class R, class Sect, class Union, class Offset>
void checkWide(const R& a, const R& b, int32_t dx, int32_t dy, Sect sect, Union unite,
               Offset offset) {
    checkSetOperations(a, b, sect, unite);
    R moved = a;
    offset(&moved, dx, dy);
    offset(&moved, static_cast<int32_t>(0u - static_cast<uint32_t>(dx)),
           static_cast<int32_t>(0u - static_cast<uint32_t>(dy)));
    FUZZ_CHECK(kfuzz::SameBytes(moved, a));
}

void checkConversions(const K_FixedRect& f) {
    K_LRect inner, outer;
    K_FixedRect2LRectIn(&f, &inner);
    K_FixedRect2LRectOut(&f, &outer);
    K_Rect narrow;
    K_FixedRect2Rect(&f, &narrow);
    K_FixedRect2RectIn(&f, &narrow);
    K_FixedRect2RectOut(&f, &narrow);
    // Away from the top of the range, where rounding up wraps, In rounds every edge inward and
    // Out outward, by less than one pixel each.
    constexpr int32_t kNoWrap = INT32_MAX - 0xFFFF;
    if (f.left > kNoWrap || f.top > kNoWrap || f.right > kNoWrap || f.bottom > kNoWrap) return;
    FUZZ_CHECK(inner.left - outer.left >= 0 && inner.left - outer.left <= 1);
    FUZZ_CHECK(inner.top - outer.top >= 0 && inner.top - outer.top <= 1);
    FUZZ_CHECK(outer.right - inner.right >= 0 && outer.right - inner.right <= 1);
    FUZZ_CHECK(outer.bottom - inner.bottom >= 0 && outer.bottom - inner.bottom <= 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    kfuzz::Input in(data, size);
    switch (in.byte() % 4) {
        case 0:
            checkRect16(in);
            break;
        case 1:
            checkWide(takeLRect(in), takeLRect(in), in.edgyI32(), in.edgyI32(), K_SectLRect,
                      K_UnionLRect, K_OffsetLRect);
            break;
        case 2: {
            const K_FixedRect a = takeFixedRect(in), b = takeFixedRect(in);
            checkWide(a, b, in.edgyI32(), in.edgyI32(), K_SectFixedRect, K_UnionFixedRect,
                      K_OffsetFixedRect);
            checkConversions(a);
            break;
        }
        default:
            checkSetOperations(takeFloatRect(in), takeFloatRect(in), K_SectFloatRect, nullptr);
    }
    return 0;
}
