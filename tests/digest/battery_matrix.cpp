// 3x3 and 4x4 matrices, their classes, decomposition, Euler angles and quaternions.

#include "sink.h"

namespace kdigest {
namespace {

void flat3(Sink& out, Sink& elementary, const std::vector<K_Matrix3>& pool,
           const std::vector<double>& d) {
    for (const K_Matrix3& a : pool) {
        K_Matrix3 r{};
        unsigned char flag = 0xA5;
        int32_t type = -7;
        out.put(K_InverseMatrixQuiet(&a, &r, &flag)), out.put(r), out.put(flag);
        out.put(K_InverseMatrix(&a, &r)), out.put(r);
        K_Matrix3 aliased = a;
        out.put(K_InverseMatrix(&aliased, &aliased)), out.put(aliased);
        out.put(K_GetMatrixType(&a, &type)), out.put(type);
        K_Matrix4 m4{};
        out.put(K_Matrix3ToMatrix4(&a, &m4)), out.put(m4);
        out.put(K_Matrix3ToMatrix4Uniform(&a, &m4)), out.put(m4);
        for (const K_Matrix3& b : pool) {
            r = b;
            out.put(K_ConcatMatrix(&a, &r)), out.put(r);
            out.put(K_EqualMatrix(&a, &b, &flag)), out.put(flag);
            out.put(K_EqualMatrixWithinEpsilon(a, b, 1e-9));
        }
        for (size_t i = 0; i + 3 < d.size(); i += 3) {
            r = a;
            out.put(K_ScaleMatrix(&r, d[i], d[i + 1], d[i + 2], d[i + 3])), out.put(r);
            r = a;
            out.put(K_TranslateMatrix(&r, d[i], d[i + 1])), out.put(r);
            out.putHostRecords();
            // Rotations of every third matrix at every third step: their outputs are recorded
            // whole, and a few suffice to show where the C library differs.
            if (i % 9 != 0 || (&a - pool.data()) % 3 != 0) continue;
            r = a;
            elementary.put(K_RotateMatrix(&r, d[i], d[i + 1], d[i + 2])), elementary.put(r);
            elementary.putHostRecords();
        }
        r = a;
        out.put(K_SetIdentityMatrix(&r)), out.put(r);
        out.putHostRecords();
        elementary.putHostRecords();
    }
}

void class3(Sink& out, Sink& elementary, const std::vector<K_Matrix3>& pool,
            const std::vector<K_Matrix4>& pool4, const std::vector<double>& d) {
    for (const K_Matrix3& a : pool) {
        K_Matrix3 m = a;
        out.put(caught([&] { m.Invert(); })), out.put(m);
        m = a;
        out.put(m.InvertQuiet()), out.put(m);
        m = a, m.Adjoint(), out.put(m);
        m = a, m.Transpose(), out.put(m);
        out.put(a.Determinant()), out.put(a.GetScale()), out.put(a.GetScaleSquared());
        out.put(a.GetType()), out.put(a.IsIdentity()), out.put(a.IsZero());
        out.put(a.IsIdentityWithinEpsilon(1e-9)), out.put(a.IsZeroWithinEpsilon(1e-9));
        const auto [first, second] = K_ComputeDirectionalComponents(a);
        out.put(first), out.put(second);
        for (const K_Matrix3& b : pool) {
            out.put(a == b), out.put(a != b);
            m = a, m *= b, out.put(m);
            m = a, m += b, out.put(m);
            m = a, m -= b, out.put(m);
        }
        for (const K_Matrix4& m4 : pool4) {
            m.AssignFromByDroppingZ(m4), out.put(m);
            for (int32_t row : {0, 2, 3})
                m.AssignFromByDroppingIndices(m4, row, 3 - row), out.put(m);
        }
        for (size_t i = 0; i + 3 < d.size(); i += 5) {
            m = a, m.Scale(d[i], d[i + 1]), out.put(m);
            m = a, m.Scale(d[i], d[i + 1], d[i + 2], d[i + 3]), out.put(m);
            m = a, m.Translate(d[i], d[i + 1]), out.put(m);
            m = a, m.SetIdentity(), out.put(m);
            m = a, m.SetZero(), out.put(m);
            out.putHostRecords();
            if (i % 15 != 0 || (&a - pool.data()) % 3 != 0) continue;
            m = a, m.Rotate(d[i]), elementary.put(m);
            m = a, m.Rotate(d[i], d[i + 1], d[i + 2]), elementary.put(m);
            m = a, m.Skew(d[i], d[i + 1]), elementary.put(m);
            elementary.putHostRecords();
        }
        out.putHostRecords();
        elementary.putHostRecords();
    }
}

void flat4(Sink& out, Sink& elementary, const std::vector<K_Matrix4>& pool,
           const std::vector<double>& d) {
    for (const K_Matrix4& a : pool) {
        K_Matrix4 r{};
        unsigned char flag = 0xA5;
        double det = -7;
        out.put(K_GetMatrix4Determinant(&a, &det)), out.put(det);
        out.put(K_InverseMatrix4Quiet(&a, &r, &flag)), out.put(r), out.put(flag);
        out.put(K_InverseMatrix4(&a, &r)), out.put(r);
        out.put(K_TransposeMatrix4(&a, &r)), out.put(r);
        out.put(K_CalcNormalMatrix4(&a, &r)), out.put(r);
        out.put(K_CalcNormalMatrix4Quiet(&a, &r, &flag)), out.put(r), out.put(flag);
        K_Matrix4 aliased = a;
        out.put(K_InverseMatrix4(&aliased, &aliased)), out.put(aliased);
        aliased = a;
        out.put(K_TransposeMatrix4(&aliased, &aliased)), out.put(aliased);
        for (const K_Matrix4& b : pool) {
            out.put(K_ConcatMatrix4(&a, &b, &r)), out.put(r);
            aliased = a;
            out.put(K_ConcatMatrix4(&aliased, &b, &aliased)), out.put(aliased);
            out.put(K_EqualMatrix4(&a, &b, &flag)), out.put(flag);
            out.put(K_EqualMatrixWithinEpsilon(a, b, 1e-9));
        }
        for (size_t i = 0; i + 3 < d.size(); i += 3) {
            r = a;
            out.put(K_ScaleMatrix4(d[i], d[i + 1], d[i + 2], &r)), out.put(r);
            r = a;
            out.put(K_TranslateMatrix4(d[i], d[i + 1], d[i + 2], &r)), out.put(r);
            const K_Vector4d u{d[i], d[i + 1], d[i + 2], d[i + 3]};
            const K_Vector4d v{d[i + 3], 1, 0, 0}, w{0, 0, 1, d[i]};
            out.put(K_SetMatrix4CoB(&u, &v, &w, &r)), out.put(r);
            out.putHostRecords();
            if (i % 9 != 0 || (&a - pool.data()) % 3 != 0) continue;
            r = a;
            elementary.put(K_RotateMatrix4(d[i], d[i + 1], d[i + 2], d[i + 3], &r));
            elementary.put(r);
            r = a;
            elementary.put(K_RotateMatrix4XYZ(d[i], d[i + 1], d[i + 2], &r)), elementary.put(r);
            for (unsigned char append : {0, 1}) {
                r = a;
                elementary.put(K_RotateMatrix4XYZPlus(d[i], d[i + 1], d[i + 2], append, &r));
                elementary.put(r);
            }
            elementary.putHostRecords();
        }
        out.put(K_IdentityMatrix4(&r)), out.put(r);
        out.put(K_ZeroMatrix4(&r)), out.put(r);
        out.putHostRecords();
        elementary.putHostRecords();
    }
}

void class4(Sink& out, Sink& elementary, const std::vector<K_Matrix4>& pool,
            const std::vector<K_Matrix3>& pool3, const std::vector<double>& d) {
    for (const K_Matrix4& a : pool) {
        K_Matrix4 m = a;
        out.put(caught([&] { m.Invert(); })), out.put(m);
        m = a;
        out.put(m.InvertQuiet()), out.put(m);
        m = a, m.Transpose(), out.put(m);
        out.put(a.Determinant()), out.put(a.GetScale()), out.put(a.GetScaleSquared());
        out.put(a.IsFinite()), out.put(a.IsIdentity()), out.put(a.IsZero());
        out.put(a.IsIdentityWithinEpsilon(1e-9)), out.put(a.IsZeroWithinEpsilon(1e-9));
        out.putHostRecords();
        K_Matrix4Decomp decomp{};
        elementary.put(caught([&] { a.Decompose(&decomp); })), elementary.put(decomp);
        elementary.put(caught([&] { a.DecomposeZYX(&decomp); })), elementary.put(decomp);
        elementary.putHostRecords();
        for (const K_Matrix4& b : pool) {
            out.put(a == b), out.put(a != b);
            m = a, m *= b, out.put(m);
            m = a, m += b, out.put(m);
            m = a, m -= b, out.put(m);
        }
        for (const K_Matrix3& b : pool3) {
            m = a, m *= b, out.put(m);
            m = a, m = b, out.put(m);
        }
        for (size_t i = 0; i + 3 < d.size(); i += 5) {
            m = a, m.Scale(d[i], d[i + 1], d[i + 2]), out.put(m);
            m = a, m.Translate(d[i], d[i + 1], d[i + 2]), out.put(m);
            m = a, m.Project(d[i]), out.put(m);
            m = a, m.SetIdentity(), out.put(m);
            m = a, m.SetZero(), out.put(m);
            m = a;
            m.SetCOB({d[i], d[i + 1], 0, 0}, {0, d[i + 2], 1, 0}, {1, 0, d[i + 3], 0});
            out.put(m);
            out.putHostRecords();
            if (i % 15 != 0 || (&a - pool.data()) % 3 != 0) continue;
            m = a;
            elementary.put(caught([&] { m.RotateAxis(d[i], d[i + 1], d[i + 2], d[i + 3]); }));
            elementary.put(m);
            m = a, m.RotateXYZ(d[i], d[i + 1], d[i + 2]), elementary.put(m);
            elementary.putHostRecords();
        }
        out.putHostRecords();
        elementary.putHostRecords();
    }
}

void decompositions(Sink& out, Sink& elementary, const std::vector<K_Matrix4>& pool,
                    const std::vector<double>& d) {
    for (const K_Matrix4& a : pool) {
        K_Matrix4Decomp decomp{};
        unsigned char failed = 0xA5;
        elementary.put(K_DecomposeMatrix4(&a, &decomp, &failed)), elementary.put(decomp);
        elementary.put(failed);
        elementary.put(K_DecomposeMatrix4ZYX(&a, &decomp, &failed)), elementary.put(decomp);
        elementary.put(failed);
        double x = 7, y = 7, z = 7;
        elementary.put(K_GetOrderedXYZRotationFromMatrix(&a, &x, &y, &z));
        elementary.put(x), elementary.put(y), elementary.put(z);
        elementary.putHostRecords();
        double quat[4] = {7, 7, 7, 7};
        out.put(K_Matrix4ToQuat(&a, quat));
        for (double q : quat)
            out.put(q);
        K_Matrix4 back{};
        out.put(K_QuatToMatrix4(quat, &back)), out.put(back);
        out.putHostRecords();
        elementary.putHostRecords();
    }
    const double pi = 3.141592653589793;
    for (const K_Matrix4Decomp& start : {K_Matrix4Decomp{1, 2, 3, 1, 1, 1, 0, 0, 0, pi, 0.5, 0.25},
                                         K_Matrix4Decomp{1, 2, 3, 2, -1, 1, 0.1, 0, 0, 0.5, -pi, 1},
                                         K_Matrix4Decomp{0, 0, 0, 1, 1, 1, 0, 0, 0, -pi, pi, -pi},
                                         K_Matrix4Decomp{0, 0, 0, 1, 1, 1, 0, 0, 0, 0, 0, 0}}) {
        K_Matrix4Decomp decomp = start;
        out.put(K_Correct3DDecompFor2D(&decomp)), out.put(decomp);
    }
    out.putHostRecords();
    for (size_t i = 0; i + 3 < d.size(); i += 2) {
        double x = 7, y = 7, z = 7;
        elementary.put(
            K_ConvertAxisAngleToOrderedXYZRotation(d[i], d[i + 1], d[i + 2], d[i + 3], &x, &y, &z));
        elementary.put(x), elementary.put(y), elementary.put(z);
        const double q0[4] = {d[i], d[i + 1], 0.5, 0.5}, q1[4] = {0.5, -0.5, d[i + 2], 0.5};
        for (double t : {0.0, 0.25, 0.5, 1.0, -0.5, 2.0, d[i + 3]}) {
            double q[4] = {7, 7, 7, 7};
            elementary.put(K_Slerp(q0, q1, t, q));
            for (double v : q)
                elementary.put(v);
            double aliased[4] = {q0[0], q0[1], q0[2], q0[3]};
            elementary.put(K_Slerp(aliased, q1, t, aliased));
            for (double v : aliased)
                elementary.put(v);
        }
    }
    elementary.putHostRecords();
}

}  // namespace

void matrixBattery(Family& family) {
    Sequence s(0x3A7121C);
    const auto pool3 = matrix3Pool(s);
    const auto pool4 = matrix4Pool(s);
    const auto d = doublePool(s, 16);
    flat3(family.exact, family.elementary, pool3, d);
    class3(family.exact, family.elementary, pool3, pool4, d);
    flat4(family.exact, family.elementary, pool4, d);
    class4(family.exact, family.elementary, pool4, pool3, d);
    decompositions(family.exact, family.elementary, pool4, d);
}

}  // namespace kdigest
