// Decomposition, quaternions and the matrix classes: failures leave what they document, aliased
// calls equal separate ones, the fast point arrays equal their single-point form, and no index
// writes outside a matrix.
#include <cmath>
#include <cstring>
#include <vector>

#include "K/matrix.h"
#include "WTest.h"
#include "input.h"

namespace {

// The same bits, or NaN in both: which NaN comes out where two NaNs meet depends on the order
// in which the compiler put the operands of a product, and is not part of the result.
template <class Point>
bool SameOrBothNaN(const Point& a, const Point& b) {
    constexpr size_t n = sizeof(Point) / sizeof(double);
    const double* x = &a.x;
    const double* y = &b.x;
    for (size_t i = 0; i < n; ++i) {
        const bool same = std::memcmp(x + i, y + i, sizeof(double)) == 0;
        if (!same && !(std::isnan(x[i]) && std::isnan(y[i]))) return false;
    }
    return true;
}

void CheckDecomposition(const K_Matrix4& m) {
    using Decomposition = int32_t (*)(const K_Matrix4*, K_Matrix4Decomp*, unsigned char*);
    for (const Decomposition decompose : {K_DecomposeMatrix4, K_DecomposeMatrix4ZYX}) {
        K_Matrix4Decomp flagged, reported;
        unsigned char failed = 0;
        const int32_t code = decompose(&m, &flagged, &failed);
        FUZZ_CHECK(code == 0 || code == K_ErrCannotDecompose);
        FUZZ_CHECK(failed == (code == 0 ? 0 : 1));
        if (code != 0) FUZZ_CHECK(kfuzz::SameBytes(flagged, K_Matrix4Decomp{}));
        FUZZ_CHECK(WTest_Reports().empty());
        FUZZ_CHECK(decompose(&m, &reported, nullptr) == code);
        FUZZ_CHECK(kfuzz::SameBytes(flagged, reported));
        FUZZ_CHECK(WTest_Reports().size() == (code == 0 ? 0u : 1u));
        WTest_ClearReports();

        K_Matrix4Decomp corrected = flagged;
        FUZZ_CHECK(K_Correct3DDecompFor2D(&corrected) == 0);
        FUZZ_CHECK(corrected.scaleZ == 1.0);
        FUZZ_CHECK(std::memcmp(&corrected, &flagged, 3 * sizeof(double)) == 0);
        FUZZ_CHECK(std::memcmp(&corrected.shearXY, &flagged.shearXY, 3 * sizeof(double)) == 0);
    }
}

void CheckQuaternions(const K_Matrix4& m, kfuzz::Input& in) {
    double q[4];
    K_Matrix4ToQuat(&m, q);
    K_Matrix4 inPlace = m;
    K_Matrix4ToQuat(&inPlace, inPlace.m[1]);
    FUZZ_CHECK(std::memcmp(q, inPlace.m[1], sizeof q) == 0);

    K_Matrix4 r;
    K_QuatToMatrix4(q, &r);
    FUZZ_CHECK(r.m[3][3] == 1.0 && r.m[0][3] == 0.0 && r.m[3][0] == 0.0);

    const double q1[4] = {in.f64(), in.f64(), in.f64(), in.f64()};
    const double t = in.f64();
    double out[4], intoQ0[4], intoQ1[4];
    std::memcpy(intoQ0, q, sizeof q);
    std::memcpy(intoQ1, q1, sizeof q1);
    K_Slerp(q, q1, t, out);
    K_Slerp(intoQ0, q1, t, intoQ0);
    K_Slerp(q, intoQ1, t, intoQ1);
    FUZZ_CHECK(std::memcmp(out, intoQ0, sizeof out) == 0);
    FUZZ_CHECK(std::memcmp(out, intoQ1, sizeof out) == 0);
}

void CheckDroppedIndices(const K_Matrix4& m4, kfuzz::Input& in) {
    struct {
        double before[2];
        K_Matrix3 m;
        double after[2];
    } guarded, original;
    std::memset(&guarded, 0x5A, sizeof guarded);
    original = guarded;
    const int32_t row = in.edgyI32() % 6, column = in.edgyI32();
    guarded.m.AssignFromByDroppingIndices(m4, row, column);
    FUZZ_CHECK(std::memcmp(guarded.before, original.before, sizeof guarded.before) == 0);
    FUZZ_CHECK(std::memcmp(guarded.after, original.after, sizeof guarded.after) == 0);
    const bool inside = row >= 0 && row <= 3 && column >= 0 && column <= 3;
    if (!inside) FUZZ_CHECK(kfuzz::SameBytes(guarded.m, original.m));
}

// Each point of the fast array is its single-point form; the checked array either equals it or
// stops at the first point in the zero band with the points before it transformed.
template <class Matrix, class Point>
void CheckPointArrays(const Matrix& m, const std::vector<Point>& points) {
    const auto count = static_cast<int32_t>(points.size());
    std::vector<Point> single = points, fast = points, checked = points;
    for (Point& p : single)
        m.TransformPointAndDivideFast(&p);
    m.TransformPointsAndDivideFast(count, fast.data());
    for (size_t i = 0; i < points.size(); ++i)
        FUZZ_CHECK(SameOrBothNaN(fast[i], single[i]));

    long code = 0;
    try {
        m.TransformPointsAndDivide(count, checked.data());
    } catch (long thrown) {
        code = thrown;
    }
    FUZZ_CHECK(code == 0 || code == K_ErrHomogeneousWZero);
    FUZZ_CHECK(WTest_Reports().size() == (code == 0 ? 0u : 1u));
    WTest_ClearReports();
    // Some stop k: points before it transformed, it and the ones after it untouched.
    bool explained = false;
    for (size_t k = 0; k <= points.size() && !explained; ++k) {
        bool fits = true;
        for (size_t i = 0; i < points.size(); ++i)
            fits = fits && (i < k ? SameOrBothNaN(checked[i], single[i])
                                  : kfuzz::SameBytes(checked[i], points[i]));
        explained = fits && (code == 0) == (k == points.size());
    }
    FUZZ_CHECK(explained);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    kfuzz::Input in(data, size);
    const K_Matrix4 m4 = in.matrix<K_Matrix4>();
    CheckDecomposition(m4);
    CheckQuaternions(m4, in);
    CheckDroppedIndices(m4, in);

    const K_Matrix3 m3 = in.matrix<K_Matrix3>();
    const size_t count = in.byte() % 11;
    std::vector<K_Vector3d> p3(count);
    std::vector<K_Vector4d> p4(count);
    for (size_t i = 0; i < count; ++i) {
        p3[i] = K_Vector3d(in.f64(), in.f64(), in.f64());
        p4[i] = K_Vector4d(in.f64(), in.f64(), in.f64(), in.f64());
    }
    CheckPointArrays(m3, p3);
    CheckPointArrays(m4, p4);
    return 0;
}
