#include "K/rect.h"
#include "rect/rect_rules.h"
#include "scalar/fixed16.h"

namespace R = K::rect;

namespace {

constexpr auto kNearest = K::FixedRound;
constexpr auto kFloor = K::FixedFloor;
constexpr auto kCeil = K::FixedCeil;
constexpr auto kToFixed = K::IntToFixed;

constexpr int32_t kInt16Min = INT16_MIN;
constexpr int32_t kInt16Max = INT16_MAX;

}  // namespace

K_API int32_t K_FixedRect2LRect(const K_FixedRect* src, K_LRect* dst) {
    R::Convert(*src, *dst, kNearest, kNearest);
    return 0;
}

K_API int32_t K_FixedRect2LRectIn(const K_FixedRect* src, K_LRect* dst) {
    R::Convert(*src, *dst, kCeil, kFloor);
    return 0;
}

K_API int32_t K_FixedRect2LRectOut(const K_FixedRect* src, K_LRect* dst) {
    R::Convert(*src, *dst, kFloor, kCeil);
    return 0;
}

K_API int32_t K_FixedRect2Rect(const K_FixedRect* src, K_Rect* dst) {
    R::Convert(*src, *dst, kNearest, kNearest);
    return 0;
}

K_API int32_t K_FixedRect2RectIn(const K_FixedRect* src, K_Rect* dst) {
    R::Convert(*src, *dst, kCeil, kFloor);
    return 0;
}

K_API int32_t K_FixedRect2RectOut(const K_FixedRect* src, K_Rect* dst) {
    R::Convert(*src, *dst, kFloor, kCeil);
    return 0;
}

K_API int32_t K_Rect2FixedRect(const K_Rect* src, K_FixedRect* dst) {
    R::Convert(*src, *dst, kToFixed, kToFixed);
    return 0;
}

K_API int32_t K_LRect2FixedRect(const K_LRect* src, K_FixedRect* dst) {
    R::Convert(*src, *dst, kToFixed, kToFixed);
    return 0;
}

// Only the outward bound of each edge is tested; the low 16 bits are kept either way.
K_API int32_t K_LRect2Rect(const K_LRect* src, K_Rect* dst) {
    if (src->left < kInt16Min || src->top < kInt16Min || src->right > kInt16Max ||
        src->bottom > kInt16Max) {
        return K_LRect2RectOutOfRange;
    }
    const auto lowBits = [](int32_t v) { return v; };
    R::Convert(*src, *dst, lowBits, lowBits);
    return 0;
}
