#include <cmath>
#include <cstdint>
#include <limits>

#include "K/scalar.h"
#include "K/transform.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The 16-bit rect's clamp bounds: the upper one is 32766, not 32767.
constexpr double kRectLow = -32767.0;
constexpr double kRectHigh = 32766.0;

// The 32-bit range as doubles, both ends exactly representable.
constexpr double kInt32Low = -2147483648.0;
constexpr double kInt32High = 2147483647.0;

// Bounds of one axis. Plain comparisons would drop a NaN or keep it depending on where it sits,
// so a NaN anywhere makes both bounds NaN and the caller decides what that means.
struct Span {
    double lo, hi;
};

Span SpanOf(const K_Vector2T<double>* c, double K_Vector2T<double>::*axis) {
    Span s{c[0].*axis, c[0].*axis};
    for (int i = 0; i < 4; ++i) {
        const double v = c[i].*axis;
        if (std::isnan(v)) return {kNaN, kNaN};
        if (v < s.lo) s.lo = v;
        if (v > s.hi) s.hi = v;
    }
    return s;
}

template <class Corner, class Value>
void BuildCorners(Corner* c, Value left, Value top, Value right, Value bottom) {
    c[0] = {left, top};
    c[1] = {right, top};
    c[2] = {right, bottom};
    c[3] = {left, bottom};
}

void StoreRotatedFlag(const K_Matrix3* matrix, unsigned char* rotated) {
    if (rotated == nullptr) return;
    int32_t type = K_MatrixTypeIdentity;
    K_GetMatrixType(matrix, &type);
    *rotated = type == K_MatrixTypeAffine || type == K_MatrixTypePerspective ? 1 : 0;
}

// NaN goes to the lower bound, so the rect collapses on that axis instead of reaching a
// conversion.
int16_t ClampRound(double v) {
    if (!(v > kRectLow))
        v = kRectLow;
    else if (v >= kRectHigh)
        v = kRectHigh;
    return static_cast<int16_t>(K_RoundDouble(v));
}

// Whole numbers only (after floor or ceil); out-of-range values saturate.
int32_t Saturate(double whole) {
    if (whole >= kInt32High) return INT32_MAX;
    if (whole <= kInt32Low) return INT32_MIN;
    return static_cast<int32_t>(whole);
}

}  // namespace

K_API int32_t K_TransformRect(const K_Matrix3* matrix, K_Rect* rect, K_Vector2T<double>* corners,
                              unsigned char* rotated) {
    K_Vector2T<double> c[4];
    BuildCorners<K_Vector2T<double>, double>(c, rect->left, rect->top, rect->right, rect->bottom);
    K_TransformFloatPoints(matrix, 4, c);
    const Span x = SpanOf(c, &K_Vector2T<double>::x);
    const Span y = SpanOf(c, &K_Vector2T<double>::y);
    rect->left = ClampRound(x.lo);
    rect->top = ClampRound(y.lo);
    rect->right = ClampRound(x.hi);
    rect->bottom = ClampRound(y.hi);
    if (corners != nullptr) {
        for (int i = 0; i < 4; ++i)
            corners[i] = c[i];
    }
    StoreRotatedFlag(matrix, rotated);
    return K_ErrNone;
}

K_API int32_t K_TransformFixRect(const K_Matrix3* matrix, K_FixedRect* rect, K_FixedPoint* corners,
                                 unsigned char* rotated) {
    K_FixedPoint local[4];
    K_FixedPoint* c = corners != nullptr ? corners : local;
    BuildCorners<K_FixedPoint, K_Fixed>(c, rect->left, rect->top, rect->right, rect->bottom);
    const int32_t code = K_TransformFixPoints(matrix, 4, c);
    if (code != K_ErrNone) return code;
    K_Fixed left = c[0].x, right = c[0].x, top = c[0].y, bottom = c[0].y;
    for (int i = 1; i < 4; ++i) {
        if (c[i].x < left) left = c[i].x;
        if (c[i].x > right) right = c[i].x;
        if (c[i].y < top) top = c[i].y;
        if (c[i].y > bottom) bottom = c[i].y;
    }
    *rect = K_FixedRect{left, top, right, bottom};
    StoreRotatedFlag(matrix, rotated);
    return K_ErrNone;
}

K_API int32_t K_TransformFloatRect(const K_Matrix3* matrix, K_FloatRect* rect,
                                   K_Vector2T<double>* corners, unsigned char* rotated) {
    K_Vector2T<double> local[4];
    K_Vector2T<double>* c = corners != nullptr ? corners : local;
    BuildCorners<K_Vector2T<double>, double>(c, rect->left, rect->top, rect->right, rect->bottom);
    K_TransformFloatPoints(matrix, 4, c);
    const Span x = SpanOf(c, &K_Vector2T<double>::x);
    const Span y = SpanOf(c, &K_Vector2T<double>::y);
    *rect = K_FloatRect{x.lo, y.lo, x.hi, y.hi};
    StoreRotatedFlag(matrix, rotated);
    return K_ErrNone;
}

K_CPP_API K_LRect K_TransformBounds(const K_Matrix3& matrix, const K_LRect& rect) {
    if (rect.right <= rect.left || rect.bottom <= rect.top) return K_LRect{0, 0, 0, 0};
    K_Vector2T<double> c[4];
    BuildCorners<K_Vector2T<double>, double>(c, rect.left, rect.top, rect.right, rect.bottom);
    K_TransformFloatPoints(&matrix, 4, c);
    Span x = SpanOf(c, &K_Vector2T<double>::x);
    Span y = SpanOf(c, &K_Vector2T<double>::y);
    // A NaN figure has no bounds to hold; answer as for an empty rect.
    if (std::isnan(x.lo) || std::isnan(y.lo)) return K_LRect{0, 0, 0, 0};
    if (x.lo < kInt32Low) x.lo = kInt32Low;
    if (y.lo < kInt32Low) y.lo = kInt32Low;
    if (x.hi > kInt32High) x.hi = kInt32High;
    if (y.hi > kInt32High) y.hi = kInt32High;
    return K_LRect{Saturate(std::floor(x.lo)), Saturate(std::floor(y.lo)),
                   Saturate(std::ceil(x.hi)), Saturate(std::ceil(y.hi))};
}
