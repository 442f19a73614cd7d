#include "K/rect.h"

#include "rect/rect_rules.h"

namespace R = K::rect;

K_API int32_t K_SetRect(K_Rect* r, int16_t left, int16_t top, int16_t right, int16_t bottom) {
    R::Set(*r, left, top, right, bottom);
    return 0;
}

K_API int32_t K_SetLRect(K_LRect* r, int32_t left, int32_t top, int32_t right, int32_t bottom) {
    R::Set(*r, left, top, right, bottom);
    return 0;
}

K_API int32_t K_SetFixedRect(K_FixedRect* r, K_Fixed left, K_Fixed top, K_Fixed right,
                             K_Fixed bottom) {
    R::Set(*r, left, top, right, bottom);
    return 0;
}

K_API int32_t K_SetWHRect(K_WHRect* r, int16_t a, int16_t b, int16_t c, int16_t d) {
    *r = K_WHRect{a, b, c, d};
    return 0;
}

K_API int32_t K_CopyRect(const K_Rect* src, K_Rect* dst) {
    *dst = R::Read(src);
    return 0;
}

K_API int32_t K_CopyLRect(const K_LRect* src, K_LRect* dst) {
    *dst = R::Read(src);
    return 0;
}

K_API int32_t K_CopyFixedRect(const K_FixedRect* src, K_FixedRect* dst) {
    *dst = R::Read(src);
    return 0;
}

K_API int32_t K_CopyWHRect(const K_WHRect* src, K_WHRect* dst) {
    *dst = R::Read(src);
    return 0;
}

K_API bool K_EqualRect(const K_Rect* a, const K_Rect* b) {
    return R::Equal(*a, *b);
}

K_API bool K_EqualLRect(const K_LRect* a, const K_LRect* b) {
    return R::Equal(*a, *b);
}

K_API bool K_EqualFixedRect(const K_FixedRect* a, const K_FixedRect* b) {
    return R::Equal(*a, *b);
}

K_API bool K_EqualWHRect(const K_WHRect* a, const K_WHRect* b) {
    return a->a == b->a && a->b == b->b && a->c == b->c && a->d == b->d;
}

K_API bool K_EmptyRect(const K_Rect* r) {
    return R::IsEmpty(*r);
}

K_API bool K_EmptyLRect(const K_LRect* r) {
    return R::IsEmpty(*r);
}

K_API bool K_EmptyFixedRect(const K_FixedRect* r) {
    return R::IsEmpty(*r);
}

K_API int32_t K_OffsetRect(K_Rect* r, int16_t dh, int16_t dv) {
    R::Offset(*r, dh, dv);
    return 0;
}

K_API int32_t K_OffsetLRect(K_LRect* r, int32_t dx, int32_t dy) {
    R::Offset(*r, dx, dy);
    return 0;
}

K_API int32_t K_OffsetFixedRect(K_FixedRect* r, K_Fixed dx, K_Fixed dy) {
    R::Offset(*r, dx, dy);
    return 0;
}

K_API int32_t K_InsetRect(K_Rect* r, int16_t dh, int16_t dv) {
    R::Inset(*r, dh, dv);
    return 0;
}

K_API int32_t K_InsetLRect(K_LRect* r, int32_t dx, int32_t dy) {
    R::Inset(*r, dx, dy);
    return 0;
}

K_API int32_t K_InsetFixedRect(K_FixedRect* r, K_Fixed dx, K_Fixed dy) {
    R::Inset(*r, dx, dy);
    return 0;
}

K_API int32_t K_CenterRect(const K_Rect* outer, K_Rect* inner) {
    *inner = R::Centered(R::Read(outer), R::Read(inner));
    return 0;
}

K_API int32_t K_CenterLRect(const K_LRect* outer, K_LRect* inner) {
    *inner = R::Centered(R::Read(outer), R::Read(inner));
    return 0;
}

K_API int32_t K_CenterFixedRect(const K_FixedRect* outer, K_FixedRect* inner) {
    *inner = R::Centered(R::Read(outer), R::Read(inner));
    return 0;
}

K_API bool K_SectRect(const K_Rect* a, const K_Rect* b, K_Rect* out) {
    return R::Intersect(R::Read(a), R::Read(b), out);
}

K_API bool K_SectLRect(const K_LRect* a, const K_LRect* b, K_LRect* out) {
    return R::Intersect(R::Read(a), R::Read(b), out);
}

K_API bool K_SectFixedRect(const K_FixedRect* a, const K_FixedRect* b, K_FixedRect* out) {
    return R::Intersect(R::Read(a), R::Read(b), out);
}

K_API bool K_SectFloatRect(const K_FloatRect* a, const K_FloatRect* b, K_FloatRect* out) {
    return R::Intersect(R::Read(a), R::Read(b), out);
}

K_API int32_t K_UnionRect(const K_Rect* a, const K_Rect* b, K_Rect* out) {
    R::Unite(a, b, out);
    return 0;
}

K_API int32_t K_UnionLRect(const K_LRect* a, const K_LRect* b, K_LRect* out) {
    R::Unite(a, b, out);
    return 0;
}

K_API int32_t K_UnionFixedRect(const K_FixedRect* a, const K_FixedRect* b, K_FixedRect* out) {
    R::Unite(a, b, out);
    return 0;
}

K_API bool K_RectCompare(int16_t op, const K_Rect* a, const K_Rect* b) {
    return R::Compare(op, *a, *b);
}

K_API bool K_LRectCompare(int16_t op, const K_LRect* a, const K_LRect* b) {
    return R::Compare(op, *a, *b);
}

K_API bool K_FixedRectCompare(int16_t op, const K_FixedRect* a, const K_FixedRect* b) {
    return R::Compare(op, *a, *b);
}
