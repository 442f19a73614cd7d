// Decomposition, quaternions and the matrix classes: failures leave what they document, aliased
// calls equal separate ones, the fast point arrays equal their single-point form, no index
// writes outside a matrix, a well-conditioned matrix comes back from its decomposition, slerp of
// unit quaternions stays unit, and every member that throws leaves what it documents.
#include <cfloat>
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

// The code a member throws as `long`, or 0.
template <class Call>
long CodeThrownBy(Call call) {
    try {
        call();
    } catch (long code) {
        return code;
    }
    return 0;
}

// A throw comes after exactly one report; no throw, no report.
void CheckOneReportPerThrow(long code) {
    FUZZ_CHECK(WTest_Reports().size() == (code == 0 ? 0u : 1u));
    WTest_ClearReports();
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
        CheckOneReportPerThrow(code);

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

    long code = CodeThrownBy([&] { m.TransformPointsAndDivide(count, checked.data()); });
    FUZZ_CHECK(code == 0 || code == K_ErrHomogeneousWZero);
    CheckOneReportPerThrow(code);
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

struct Parts {
    double translation[3], scale[3], shear[3], rotation[3];  // shear xy, xz, yz
};

// Upper 3x3 rows scaleX·u0, σ·shearXY·u0 + scaleY·u1, σ·(shearXZ·u0 + shearYZ·u1) + scaleZ·u2
// with u the rotation's rows (XYZ: Rz·Ry·Rx, ZYX: Rx·Ry·Rz), row 3 the translation, all times w.
// σ = -1 recomposes a left-handed frame, whose scales come out negated and shears kept.
K_Matrix4 Compose(const Parts& p, bool xyz, double w, double sigma) {
    K_Matrix4 r(true);
    if (xyz) {
        r.RotateXYZ(p.rotation[0], p.rotation[1], p.rotation[2]);
    } else {
        r.RotateAxis(1, 0, 0, p.rotation[0]);
        r.RotateAxis(0, 1, 0, p.rotation[1]);
        r.RotateAxis(0, 0, 1, p.rotation[2]);
    }
    K_Matrix4 l(true);
    l.m[0][0] = p.scale[0];
    l.m[1][0] = sigma * p.shear[0];
    l.m[1][1] = p.scale[1];
    l.m[2][0] = sigma * p.shear[1];
    l.m[2][1] = sigma * p.shear[2];
    l.m[2][2] = p.scale[2];
    K_Matrix4 m;
    K_ConcatMatrix4(&l, &r, &m);
    for (int i = 0; i < 3; ++i)
        m.m[3][i] = p.translation[i];
    for (auto& row : m.m) {
        for (double& e : row)
            e = e * w;
    }
    return m;
}

// Parts within bounds that keep the matrix well conditioned: scales of 0.25 to 4 either sign,
// shears within ±1, tilt y within ±1.4 rad (|cos y| >= 0.17) or exactly at the gimbal lock.
// The recomposed matrix equals the original divided by m33 within 1e-10 per element (elements
// are at most about 20; the round trip costs some 1e-14); at the lock y is recovered through
// asin near 1, good to about 1e-8, so there 1e-7. The translation is divided exactly.
void CheckRoundTrip(kfuzz::Input& in) {
    const auto unit = [&in] { return static_cast<double>(in.take<uint16_t>()) / 65535.0; };
    Parts p;
    for (int i = 0; i < 3; ++i) {
        p.translation[i] = unit() * 200 - 100;
        p.scale[i] = (0.25 + unit() * 3.75) * (in.byte() < 64 ? -1 : 1);
        p.shear[i] = unit() * 2 - 1;
    }
    const uint8_t lock = in.byte();
    const double kPi = 3.14159265358979323846;
    p.rotation[0] = unit() * 2 * kPi - kPi;
    p.rotation[1] = lock < 16 ? kPi / 2 : lock < 32 ? -kPi / 2 : unit() * 2.8 - 1.4;
    p.rotation[2] = unit() * 2 * kPi - kPi;
    static constexpr double kWeights[] = {1.0, 2.0, 0.5, -1.0, 3.0};
    const double w = kWeights[in.byte() % 5];
    const double tolerance = lock < 32 ? 1e-7 : 1e-10;
    for (const bool xyz : {true, false}) {
        const K_Matrix4 m = Compose(p, xyz, w, 1.0);
        K_Matrix4Decomp d;
        unsigned char failed = 0;
        FUZZ_CHECK((xyz ? K_DecomposeMatrix4 : K_DecomposeMatrix4ZYX)(&m, &d, &failed) == 0);
        const Parts q = {{d.translationX, d.translationY, d.translationZ},
                         {d.scaleX, d.scaleY, d.scaleZ},
                         {d.shearXY, d.shearXZ, d.shearYZ},
                         {d.rotationX, d.rotationY, d.rotationZ}};
        const K_Matrix4 back = Compose(q, xyz, 1.0, d.scaleX < 0 ? -1.0 : 1.0);
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j)
                FUZZ_CHECK(std::fabs(back.m[i][j] - m.m[i][j] / w) <= tolerance);
            FUZZ_CHECK(back.m[3][i] == m.m[3][i] / m.m[3][3]);
        }
    }
}

// Unit inputs give a unit result for t in [0, 1]. Where the weights are the linear ones
// (|q0·q1| within 1e-5 of 1) the chord's middle is short by 1 - cos(θ/2) = 1 - sqrt((1 + |c|)/2)
// at most, c = q0·q1; elsewhere the result is unit within 1e-12.
void CheckSlerpStaysUnit(kfuzz::Input& in) {
    double q[2][4];
    for (auto& quat : q) {
        double sum = 0;
        for (double& c : quat) {
            c = static_cast<double>(in.i16());
            sum += c * c;
        }
        if (sum == 0) return;
        const double length = std::sqrt(sum);
        for (double& c : quat)
            c /= length;
    }
    const double t = static_cast<double>(in.take<uint16_t>()) / 65535.0;
    double out[4];
    K_Slerp(q[0], q[1], t, out);
    const double dot =
        std::fabs(q[0][0] * q[1][0] + q[0][1] * q[1][1] + q[0][2] * q[1][2] + q[0][3] * q[1][3]);
    const double chord = dot > 1 - 1e-5 - 1e-12 ? 1 - std::sqrt((1 + std::fmin(dot, 1.0)) / 2) : 0;
    const double length =
        std::sqrt(out[0] * out[0] + out[1] * out[1] + out[2] * out[2] + out[3] * out[3]);
    FUZZ_CHECK(std::fabs(length - 1) <= chord + 1e-12);
}

// The throwing members on any matrix: a throw carries the documented code after one report and
// leaves this (or the output) as documented; no throw means no report.
template <class Matrix>
void CheckInvert(const Matrix& m) {
    Matrix thrown = m, quiet = m;
    long code = CodeThrownBy([&] { thrown.Invert(); });
    const bool singular = quiet.InvertQuiet();
    FUZZ_CHECK(code == (singular ? K_ErrCannotInvert : 0));
    FUZZ_CHECK(WTest_Reports().size() == (singular ? 1u : 0u));
    WTest_ClearReports();
    if (singular) FUZZ_CHECK(kfuzz::SameBytes(thrown, m) && kfuzz::SameBytes(quiet, m));
}

void CheckThrowingMembers(const K_Matrix4& m4, const K_Matrix3& m3, kfuzz::Input& in) {
    CheckInvert(m3);
    CheckInvert(m4);

    K_Matrix4 turned = m4;
    const double axis[3] = {in.f64(), in.f64(), in.f64()};
    long code = CodeThrownBy([&] { turned.RotateAxis(axis[0], axis[1], axis[2], in.f64()); });
    FUZZ_CHECK(code == 0 || code == K_RotateMatrix4ZeroAxis);
    CheckOneReportPerThrow(code);
    if (code != 0) FUZZ_CHECK(kfuzz::SameBytes(turned, m4));

    for (const bool xyz : {true, false}) {
        K_Matrix4Decomp thrown, flagged;
        std::memset(&thrown, 0x5A, sizeof thrown);
        code = CodeThrownBy([&] { xyz ? m4.Decompose(&thrown) : m4.DecomposeZYX(&thrown); });
        unsigned char failed = 0;
        const int32_t flat =
            (xyz ? K_DecomposeMatrix4 : K_DecomposeMatrix4ZYX)(&m4, &flagged, &failed);
        FUZZ_CHECK(code == flat);
        CheckOneReportPerThrow(code);
        FUZZ_CHECK(kfuzz::SameBytes(thrown, flagged));
        if (code != 0) FUZZ_CHECK(kfuzz::SameBytes(thrown, K_Matrix4Decomp{}));
    }

    K_Vector3d point(in.f64(), in.f64(), in.f64());
    const K_Vector3d before = point;
    code = CodeThrownBy([&] { m4.TransformPointAndDivide(&point); });
    FUZZ_CHECK(code == 0 || code == K_ErrHomogeneousWZero);
    CheckOneReportPerThrow(code);
    if (code != 0) FUZZ_CHECK(kfuzz::SameBytes(point, before));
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
    CheckThrowingMembers(m4, m3, in);
    CheckRoundTrip(in);
    CheckSlerpStaysUnit(in);
    return 0;
}
