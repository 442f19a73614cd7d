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
    *dst = R::Converted<K_LRect>(R::Read(src), kNearest, kNearest);
    return 0;
}

K_API int32_t K_FixedRect2LRectIn(const K_FixedRect* src, K_LRect* dst) {
    *dst = R::Converted<K_LRect>(R::Read(src), kCeil, kFloor);
    return 0;
}

K_API int32_t K_FixedRect2LRectOut(const K_FixedRect* src, K_LRect* dst) {
    *dst = R::Converted<K_LRect>(R::Read(src), kFloor, kCeil);
    return 0;
}

K_API int32_t K_FixedRect2Rect(const K_FixedRect* src, K_Rect* dst) {
    *dst = R::Converted<K_Rect>(R::Read(src), kNearest, kNearest);
    return 0;
}

K_API int32_t K_FixedRect2RectIn(const K_FixedRect* src, K_Rect* dst) {
    *dst = R::Converted<K_Rect>(R::Read(src), kCeil, kFloor);
    return 0;
}

K_API int32_t K_FixedRect2RectOut(const K_FixedRect* src, K_Rect* dst) {
    *dst = R::Converted<K_Rect>(R::Read(src), kFloor, kCeil);
    return 0;
}

K_API int32_t K_Rect2FixedRect(const K_Rect* src, K_FixedRect* dst) {
    *dst = R::Converted<K_FixedRect>(R::Read(src), kToFixed, kToFixed);
    return 0;
}

K_API int32_t K_LRect2FixedRect(const K_LRect* src, K_FixedRect* dst) {
    *dst = R::Converted<K_FixedRect>(R::Read(src), kToFixed, kToFixed);
    return 0;
}

// Only the outward bound of each edge is tested; the low 16 bits are kept either way.
K_API int32_t K_LRect2Rect(const K_LRect* src, K_Rect* dst) {
    const K_LRect s = R::Read(src);
    if (s.left < kInt16Min || s.top < kInt16Min || s.right > kInt16Max || s.bottom > kInt16Max)
        return K_LRect2RectOutOfRange;
    const auto lowBits = [](int32_t v) { return v; };
    *dst = R::Converted<K_Rect>(s, lowBits, lowBits);
    return 0;
}
