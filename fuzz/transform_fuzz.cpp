// Point and rectangle transforms: every array member equals an independent per-point oracle bit
// for bit, a failed integer transform leaves exactly the documented partial result with one
// report, the clamped members stay in their ranges, and bounds contain the mapped figure.
#include <cmath>
#include <cstring>
#include <vector>

#include "K/scalar.h"
#include "K/transform.h"
#include "WTest.h"
#include "input.h"

namespace {

// Bit for bit, except that one NaN stands for another: which operand's payload survives a
// product of two NaNs depends on the order the compiler gives the operands.
template <class T>
bool sameDoubles(const std::vector<T>& a, const std::vector<T>& b) {
    // Each element must be a whole number of doubles so the arrays can be walked as doubles. For
    // example, three 4-vectors make n = 12.
    static_assert(sizeof(T) % sizeof(double) == 0);
    if (a.size() != b.size()) return false;
    const size_t n = a.size() * sizeof(T) / sizeof(double);
    for (size_t i = 0; i < n; ++i) {
        double x, y;
        // Each double is read through memcpy and compared with memcmp, so +0 and -0 differ and
        // only the both-NaN case is excused.
        std::memcpy(&x, reinterpret_cast<const char*>(a.data()) + i * sizeof(double), sizeof x);
        std::memcpy(&y, reinterpret_cast<const char*>(b.data()) + i * sizeof(double), sizeof y);
        if (!(std::isnan(x) && std::isnan(y)) && std::memcmp(&x, &y, sizeof x) != 0) return false;
    }
    return true;
}

// The point is taken as the row (x, y, 1) times the matrix, so row 2 holds the translation. For
// example, the identity with m[2][0] = 5 maps x to x + 5.
double affineX(const K_Matrix3& m, double x, double y) {
    return x * m.m[0][0] + y * m.m[1][0] + m.m[2][0];
}
double affineY(const K_Matrix3& m, double x, double y) {
    return x * m.m[0][1] + y * m.m[1][1] + m.m[2][1];
}

// Both ends are excluded, so an exact -32768.0 counts as overflow. NaN fails both comparisons and
// counts as overflow too.
bool fitsOpen(double v, double lo, double hi) {
    return v > lo && v < hi;
}

// The walk of K_TransformPoints, point by point, in the test's own words.
void checkPoints(const K_Matrix3& m, std::vector<K_Point> points) {
    // The oracle stops at the first coordinate out of range. Earlier points keep their mapped
    // values, and h is written before v is checked. For example, a point mapping to (100, 40000)
    // gets h = 100, keeps its old v, and every later point is untouched. The vector is a copy, so
    // the caller's points feed later checks unchanged.
    std::vector<K_Point> expected = points;
    bool fails = false;
    for (K_Point& p : expected) {
        const double x = p.h, y = p.v;
        const double nx = affineX(m, x, y), ny = affineY(m, x, y);
        if (!fitsOpen(nx, -32768.0, 32767.0)) {
            fails = true;
            break;
        }
        p.h = static_cast<int16_t>(K_RoundDouble(nx));
        if (!fitsOpen(ny, -32768.0, 32767.0)) {
            fails = true;
            break;
        }
        p.v = static_cast<int16_t>(K_RoundDouble(ny));
    }
    // Clearing first makes the count reflect only this call: one report on failure, none on
    // success.
    WTest_ClearReports();
    const int32_t code = K_TransformPoints(&m, static_cast<int32_t>(points.size()), points.data());
    FUZZ_CHECK(code == (fails ? K_ErrOverflow : 0));
    FUZZ_CHECK(WTest_Reports().size() == (fails ? 1u : 0u));
    FUZZ_CHECK(kfuzz::SameBytes(points, expected));
}

void checkFixPoints(const K_Matrix3& m, std::vector<K_FixedPoint> points) {
    std::vector<K_FixedPoint> expected = points;
    bool fails = false;
    for (K_FixedPoint& p : expected) {
        const double x = p.x, y = p.y;
        // The translation row is scaled by 65536, so it is taken in whole units while coordinates
        // are raw 16.16 values. For example, m[2][0] = 1 shifts x by 65536.
        const double nx = x * m.m[0][0] + y * m.m[1][0] + m.m[2][0] * 65536.0;
        const double ny = x * m.m[0][1] + y * m.m[1][1] + m.m[2][1] * 65536.0;
        if (!fitsOpen(nx, -2147483648.0, 2147483647.0)) {
            fails = true;
            break;
        }
        p.x = K_RoundDouble(nx);
        if (!fitsOpen(ny, -2147483648.0, 2147483647.0)) {
            fails = true;
            break;
        }
        p.y = K_RoundDouble(ny);
    }
    WTest_ClearReports();
    const int32_t code =
        K_TransformFixPoints(&m, static_cast<int32_t>(points.size()), points.data());
    FUZZ_CHECK(code == (fails ? K_ErrOverflow : 0));
    FUZZ_CHECK(WTest_Reports().size() == (fails ? 1u : 0u));
    FUZZ_CHECK(kfuzz::SameBytes(points, expected));
}

void checkFloatPoints(const K_Matrix3& m, std::vector<K_Vector2T<double>> points) {
    std::vector<K_Vector2T<double>> expected = points;
    for (auto& p : expected)
        p = {affineX(m, p.x, p.y), affineY(m, p.x, p.y)};
    // The double transform has no failure path, so only the values are compared, with NaNs
    // matching.
    K_TransformFloatPoints(&m, static_cast<int32_t>(points.size()), points.data());
    FUZZ_CHECK(sameDoubles(points, expected));
}

// Each 4-vector is multiplied by the matrix and then divided by w, unless |w| is below 1e-12. In
// that case x, y, z and w are kept raw. Otherwise the oracle multiplies by 1/w and sets w to
// exactly 1.0, so bitwise equality requires the same reciprocal form. For example, w = 2 gives r =
// 0.5.
void checkHomogeneous(const K_Matrix4& m, std::vector<K_Vector4T<double>> vectors) {
    std::vector<K_Vector4T<double>> expected = vectors;
    for (auto& v : expected) {
        const auto& a = m.m;
        const double x = v.x * a[0][0] + v.y * a[1][0] + v.z * a[2][0] + v.w * a[3][0];
        const double y = v.x * a[0][1] + v.y * a[1][1] + v.z * a[2][1] + v.w * a[3][1];
        const double z = v.x * a[0][2] + v.y * a[1][2] + v.z * a[2][2] + v.w * a[3][2];
        const double w = v.x * a[0][3] + v.y * a[1][3] + v.z * a[2][3] + v.w * a[3][3];
        // A NaN w fails both comparisons, so it takes the division branch and every result becomes
        // NaN.
        if (-1e-12 < w && w < 1e-12) {
            v = {x, y, z, w};
        } else {
            const double r = 1.0 / w;
            v = {x * r, y * r, z * r, 1.0};
        }
    }
    K_TransformVector4(&m, static_cast<int32_t>(vectors.size()), vectors.data());
    FUZZ_CHECK(sameDoubles(vectors, expected));
}

// Only the range is checked here. The points arrive as their own copy of the same input given to
// checkPoints.
void checkClamped(const K_Matrix4& m, std::vector<K_Point> points) {
    K_3DTransform2DPoints(&m, static_cast<int32_t>(points.size()), points.data());
    for (const K_Point& p : points) {
        FUZZ_CHECK(p.h >= -32767 && p.h <= 32766 && p.v >= -32767 && p.v <= 32766);
    }
}

// The input is consumed in top, left, bottom, right order. The flag starts at 9 and must become 1
// exactly when the matrix type is K_MatrixTypeAffine or higher. The rect must come back ordered
// and within -32767..32766.
void checkRects(const K_Matrix3& m, kfuzz::Input& in) {
    K_Rect r;
    r.top = in.edgyI16();
    r.left = in.edgyI16();
    r.bottom = in.edgyI16();
    r.right = in.edgyI16();
    K_Vector2T<double> corners[4];
    unsigned char flag = 9;
    FUZZ_CHECK(K_TransformRect(&m, &r, corners, &flag) == 0);
    int32_t type = -1;
    K_GetMatrixType(&m, &type);
    FUZZ_CHECK(flag == (type >= K_MatrixTypeAffine ? 1 : 0));
    FUZZ_CHECK(r.left <= r.right && r.top <= r.bottom);
    FUZZ_CHECK(r.left >= -32767 && r.right <= 32766 && r.top >= -32767 && r.bottom <= 32766);

    const K_LRect source{in.edgyI32(), in.edgyI32(), in.edgyI32(), in.edgyI32()};
    const K_LRect bounds = K_TransformBounds(m, source);
    // A source with zero or negative width or height, such as left = right = 5, must yield an
    // all-zero bounds rect.
    if (source.right <= source.left || source.bottom <= source.top) {
        FUZZ_CHECK(bounds.left == 0 && bounds.top == 0 && bounds.right == 0 && bounds.bottom == 0);
        return;
    }
    // Within the 32-bit range the bounds contain every mapped corner.
    const double xs[2] = {static_cast<double>(source.left), static_cast<double>(source.right)};
    const double ys[2] = {static_cast<double>(source.top), static_cast<double>(source.bottom)};
    // All four corners are screened before any is checked, so a single corner outside the open
    // 32-bit range skips the containment checks entirely.
    for (double x : xs) {
        for (double y : ys) {
            const double nx = affineX(m, x, y), ny = affineY(m, x, y);
            if (!fitsOpen(nx, -2147483648.0, 2147483647.0) ||
                !fitsOpen(ny, -2147483648.0, 2147483647.0)) {
                return;
            }
        }
    }
    for (double x : xs) {
        for (double y : ys) {
            const double nx = affineX(m, x, y), ny = affineY(m, x, y);
            FUZZ_CHECK(bounds.left <= nx && nx <= bounds.right);
            FUZZ_CHECK(bounds.top <= ny && ny <= bounds.bottom);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    kfuzz::Input in(data, size);
    // The two matrices are read first, then n points of each kind, interleaved per index, so every
    // array has the same length.
    const K_Matrix3 m3 = in.matrix<K_Matrix3>();
    const K_Matrix4 m4 = in.matrix<K_Matrix4>();
    const size_t n = in.count(8);
    std::vector<K_Point> points(n);
    std::vector<K_FixedPoint> fixed(n);
    std::vector<K_Vector2T<double>> floats(n);
    std::vector<K_Vector4T<double>> vectors(n);
    for (size_t i = 0; i < n; ++i) {
        points[i] = {in.edgyI16(), in.edgyI16()};
        fixed[i] = {in.edgyI32(), in.edgyI32()};
        floats[i] = {in.f64(), in.f64()};
        vectors[i] = {in.f64(), in.f64(), in.f64(), in.f64()};
    }
    checkPoints(m3, points);
    checkFixPoints(m3, fixed);
    checkFloatPoints(m3, floats);
    checkHomogeneous(m4, vectors);
    checkClamped(m4, points);
    checkRects(m3, in);

    // A count below 1 touches nothing.
    K_Point untouched = points.empty() ? K_Point{1, 2} : points[0];
    const K_Point before = untouched;
    FUZZ_CHECK(K_TransformPoints(&m3, -static_cast<int32_t>(in.count(100)), &untouched) == 0);
    FUZZ_CHECK(kfuzz::SameBytes(untouched, before));
    return 0;
}
