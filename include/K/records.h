// The plain value records shared by every family: points, rectangles, vectors and ratios.
// Fields are laid out in the order given; the layouts are part of the binary interface.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "K/export.h"

#ifdef __cplusplus
#include <type_traits>
#else
#include <assert.h>  // static_assert
#endif

// 16.16 fixed point: the value is the integer / 65536. 8.24 ("fix24"): the integer / 2^24.
typedef int32_t K_Fixed;
typedef int32_t K_Fix24;

// Returned by the fixed-point operations on overflow or division by zero.
#define K_FixedFailure INT32_MIN

// The only point with the vertical coordinate first. Passed by value it travels as one 32-bit
// word, v in the low half. The halves of a K_Rect are K_Points (K_TopLeft and K_BottomRight in
// C++, `(K_Point*)&rect` and `(K_Point*)&rect + 1` in C); may_alias keeps the compiler from
// assuming that writes through them leave the K_Rect unchanged.
typedef struct K_MAY_ALIAS K_Point {
    int16_t v;
    int16_t h;
} K_Point;

// A point in 32-bit integers.
typedef struct K_LPoint {
    int32_t x;
    int32_t y;
} K_LPoint;

// A point in 16.16 fixed point.
typedef struct K_FixedPoint {
    K_Fixed x;
    K_Fixed y;
} K_FixedPoint;

// Rectangles: the vertical axis grows downward (top < bottom); right and bottom are exclusive.
// K_Rect is the only one with the vertical coordinate first, so its halves read as the K_Points
// top-left and bottom-right.
typedef struct K_Rect {
    int16_t top;
    int16_t left;
    int16_t bottom;
    int16_t right;
} K_Rect;

// A rectangle in 32-bit integers.
typedef struct K_LRect {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
} K_LRect;

// A rectangle in 16.16 fixed point.
typedef struct K_FixedRect {
    K_Fixed left;
    K_Fixed top;
    K_Fixed right;
    K_Fixed bottom;
} K_FixedRect;

// A rectangle in doubles.
typedef struct K_FloatRect {
    double left;
    double top;
    double right;
    double bottom;
} K_FloatRect;

// Four values in the order K_SetWHRect receives them; nothing gives them a further meaning.
typedef struct K_WHRect {
    int16_t a;
    int16_t b;
    int16_t c;
    int16_t d;
} K_WHRect;

// Two-, three- and four-component vectors. C++ has them as templates over the component type; the
// flat face names the double and float ones K_Vector2d, K_Vector3d, K_Vector4d and K_Vector2f,
// which C declares as plain structs of the same layout (asserted below for both languages).
#ifdef __cplusplus
// A 2D point or vector: x, y and nothing else.
template <class T>
struct K_Vector2T {
    T x;
    T y;

    // Unset coordinates, so that arrays of points cost nothing; K_Vector2T{} is (0, 0).
    K_Vector2T() = default;
    constexpr K_Vector2T(T x_, T y_) : x(x_), y(y_) {}
};

// A 3D point or vector, or a 2D point in homogeneous form: x, y, z and nothing else.
template <class T>
struct K_Vector3T {
    T x;
    T y;
    T z;

    // Unset coordinates; K_Vector3T{} is (0, 0, 0).
    K_Vector3T() = default;
    constexpr K_Vector3T(T x_, T y_, T z_) : x(x_), y(y_), z(z_) {}
    // The homogeneous form of a 2D point: z = 1.
    constexpr explicit K_Vector3T(const K_Vector2T<T>& p) : x(p.x), y(p.y), z(T(1)) {}
};

// A 3D point in homogeneous form or a quaternion: x, y, z, w and nothing else.
template <class T>
struct K_Vector4T {
    T x;
    T y;
    T z;
    T w;

    // Unset coordinates; K_Vector4T{} is (0, 0, 0, 0).
    K_Vector4T() = default;
    constexpr K_Vector4T(T x_, T y_, T z_, T w_) : x(x_), y(y_), z(z_), w(w_) {}
    // The homogeneous form of a 3D point: w = 1.
    constexpr explicit K_Vector4T(const K_Vector3T<T>& p) : x(p.x), y(p.y), z(p.z), w(T(1)) {}
};

// The vector records by the names C uses for them, with the same layouts.
typedef K_Vector2T<double> K_Vector2d;
typedef K_Vector3T<double> K_Vector3d;
typedef K_Vector4T<double> K_Vector4d;
typedef K_Vector2T<float> K_Vector2f;

// The host media framework's point; the library reads and writes only x and y. A host whose own
// framework headers define it defines K_HOST_PROVIDES_FRAMEKIT_POINT before including K's
// headers, and K leaves the definition to it. The host's PointT<float> must be two floats x, y
// in this order, trivially copyable: libK.so is built with the definition below.
#ifndef K_HOST_PROVIDES_FRAMEKIT_POINT
namespace framekit::geom {
// Two coordinates, x then y.
template <class T>
struct PointT {
    T x;
    T y;
};
}  // namespace framekit::geom
#endif  // K_HOST_PROVIDES_FRAMEKIT_POINT
#else
typedef struct K_Vector2d {
    double x;
    double y;
} K_Vector2d;

typedef struct K_Vector3d {
    double x;
    double y;
    double z;
} K_Vector3d;

typedef struct K_Vector4d {
    double x;
    double y;
    double z;
    double w;
} K_Vector4d;

typedef struct K_Vector2f {
    float x;
    float y;
} K_Vector2f;
#endif

// num / den. The sign lives in the numerator; a zero denominator is invalid.
typedef struct K_Ratio {
    int32_t num;
    uint32_t den;
} K_Ratio;

// Layouts are shared byte for byte with callers and with a second loaded instance.
static_assert(sizeof(K_Point) == 4 && offsetof(K_Point, v) == 0 && offsetof(K_Point, h) == 2,
              "K_Point travels as one 32-bit word with v in the low half");
static_assert(sizeof(K_LPoint) == 8 && offsetof(K_LPoint, y) == 4, "K_LPoint is x, y");
static_assert(sizeof(K_FixedPoint) == 8 && offsetof(K_FixedPoint, y) == 4, "K_FixedPoint is x, y");
static_assert(sizeof(K_Rect) == 8 && offsetof(K_Rect, top) == 0 && offsetof(K_Rect, left) == 2 &&
                  offsetof(K_Rect, bottom) == 4 && offsetof(K_Rect, right) == 6,
              "K_Rect is top, left, bottom, right: its halves are K_Points");
static_assert(sizeof(K_LRect) == 16 && offsetof(K_LRect, left) == 0 &&
                  offsetof(K_LRect, top) == 4 && offsetof(K_LRect, right) == 8 &&
                  offsetof(K_LRect, bottom) == 12,
              "K_LRect is left, top, right, bottom");
static_assert(sizeof(K_FixedRect) == 16 && offsetof(K_FixedRect, left) == 0 &&
                  offsetof(K_FixedRect, top) == 4 && offsetof(K_FixedRect, right) == 8 &&
                  offsetof(K_FixedRect, bottom) == 12,
              "K_FixedRect is left, top, right, bottom");
static_assert(sizeof(K_FloatRect) == 32 && offsetof(K_FloatRect, left) == 0 &&
                  offsetof(K_FloatRect, top) == 8 && offsetof(K_FloatRect, right) == 16 &&
                  offsetof(K_FloatRect, bottom) == 24,
              "K_FloatRect is left, top, right, bottom");
static_assert(sizeof(K_WHRect) == 8 && offsetof(K_WHRect, b) == 2 && offsetof(K_WHRect, c) == 4 &&
                  offsetof(K_WHRect, d) == 6,
              "K_WHRect holds four 16-bit values in order");
static_assert(sizeof(K_Ratio) == 8 && offsetof(K_Ratio, den) == 4, "K_Ratio is num, den");
// The same numbers in C and in C++: a C caller's vectors are the records the C++ face uses.
static_assert(sizeof(K_Vector2d) == 16 && offsetof(K_Vector2d, x) == 0 &&
                  offsetof(K_Vector2d, y) == 8,
              "K_Vector2d is x, y as doubles");
static_assert(sizeof(K_Vector3d) == 24 && offsetof(K_Vector3d, x) == 0 &&
                  offsetof(K_Vector3d, y) == 8 && offsetof(K_Vector3d, z) == 16,
              "K_Vector3d is x, y, z as doubles");
static_assert(sizeof(K_Vector4d) == 32 && offsetof(K_Vector4d, x) == 0 &&
                  offsetof(K_Vector4d, y) == 8 && offsetof(K_Vector4d, z) == 16 &&
                  offsetof(K_Vector4d, w) == 24,
              "K_Vector4d is x, y, z, w as doubles");
static_assert(sizeof(K_Vector2f) == 8 && offsetof(K_Vector2f, x) == 0 &&
                  offsetof(K_Vector2f, y) == 4,
              "K_Vector2f is x, y as floats");

#ifdef __cplusplus
static_assert(sizeof(framekit::geom::PointT<float>) == 8 &&
                  std::is_trivially_copyable_v<framekit::geom::PointT<float>>,
              "the framework point is two floats x, y and a plain value");
static_assert(std::is_trivially_copyable_v<K_Vector2T<double>> &&
                  std::is_trivially_copyable_v<K_Vector3T<double>> &&
                  std::is_trivially_copyable_v<K_Vector4T<double>> &&
                  std::is_trivially_default_constructible_v<K_Vector4T<double>>,
              "vectors are plain values");
#endif
