#include "rotation_reference.h"

#include <cmath>

namespace accuracy {
namespace {

using Vec = Mp[3];

Mp Dot(const Vec& a, const Vec& b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// The library's near equality: relative 1e-12 with an absolute floor.
bool NearlyEqualDouble(double a, double b) {
    double hi = std::max(a, b), lo = std::min(a, b);
    if (hi < 0) {
        double t = -lo;
        lo = -hi;
        hi = t;
    }
    return std::max(hi * 1e-12, 1.000088900582341e-12) > hi - lo;
}

}  // namespace

bool DecomposeMp(const K_Matrix4& m, Decomposition* d) {
    Mp w(m.m[3][3]);
    if (w.IsZero()) return false;
    for (int i = 0; i < 3; ++i)
        if (m.m[i][3] != 0) return false;
    Mp r[3][3];
    for (int i = 0; i < 3; ++i) {
        d->translation[i] = Mp(m.m[3][i]) / w;
        for (int j = 0; j < 3; ++j)
            r[i][j] = Mp(m.m[i][j]) / w;
    }
    auto normalize = [](Vec& v, Mp* length) {
        *length = Sqrt(Dot(v, v));
        if (length->Sign() > 0)
            for (Mp& c : v)
                c /= *length;
    };
    auto subtract = [](Vec& v, const Mp& k, const Vec& u) {
        for (int j = 0; j < 3; ++j)
            v[j] -= k * u[j];
    };
    normalize(r[0], &d->scale[0]);
    d->shear[0] = Dot(r[0], r[1]);
    subtract(r[1], d->shear[0], r[0]);
    normalize(r[1], &d->scale[1]);
    d->shear[1] = Dot(r[0], r[2]);
    subtract(r[2], d->shear[1], r[0]);
    d->shear[2] = Dot(r[1], r[2]);
    subtract(r[2], d->shear[2], r[1]);
    normalize(r[2], &d->scale[2]);
    Vec cross = {r[0][1] * r[1][2] - r[0][2] * r[1][1], r[0][2] * r[1][0] - r[0][0] * r[1][2],
                 r[0][0] * r[1][1] - r[0][1] * r[1][0]};
    if (Dot(r[2], cross).Sign() < 0) {
        for (int i = 0; i < 3; ++i) {
            d->scale[i] = -d->scale[i];
            for (Mp& c : r[i])
                c = -c;
        }
    }
    // XYZ angles of R = Rz·Ry·Rx: R[2][0] = sin(y); cos(y) >= 0 never changes an atan2.
    Mp v = r[2][0];
    if (Mp(1) < v) v = Mp(1);
    if (v < Mp(-1)) v = Mp(-1);
    d->rotation[1] = Asin(v);
    Mp c = Cos(d->rotation[1]);
    d->gimbalLock = c < Mp(1e-5);
    if (d->gimbalLock) {
        d->rotation[0] = Mp();
        d->rotation[2] = Atan2(r[0][1], r[1][1]);
    } else {
        d->rotation[0] = Atan2(-r[2][1], r[2][2]);
        d->rotation[2] = Atan2(-r[1][0], r[0][0]);
    }
    return true;
}

void MatrixToQuatMp(const K_Matrix4& matrix, Mp (&q)[4]) {
    Mp m[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            m[i][j] = Mp(matrix.m[i][j]);
    Mp trace = m[0][0] + m[1][1] + m[2][2];
    if (trace.Sign() > 0) {
        Mp s = Sqrt(trace + Mp(1));
        Mp f = Mp(0.5) / s;
        q[3] = s * Mp(0.5);
        q[0] = (m[1][2] - m[2][1]) * f;
        q[1] = (m[2][0] - m[0][2]) * f;
        q[2] = (m[0][1] - m[1][0]) * f;
        return;
    }
    int i = m[0][0] < m[1][1] ? 1 : 0;
    if (m[i][i] < m[2][2]) i = 2;
    int j = (i + 1) % 3, k = (j + 1) % 3;
    Mp s = Sqrt(m[i][i] - m[j][j] - m[k][k] + Mp(1));
    Mp f = Mp(0.5) / s;
    q[i] = s * Mp(0.5);
    q[3] = (m[j][k] - m[k][j]) * f;
    q[j] = (m[i][j] + m[j][i]) * f;
    q[k] = (m[k][i] + m[i][k]) * f;
}

void QuatToMatrixMp(const double (&quat)[4], Mp (&m)[3][3]) {
    Mp x(quat[0]), y(quat[1]), z(quat[2]), w(quat[3]);
    m[0][0] = x * x - y * y - z * z + w * w;
    m[1][1] = y * y - x * x - z * z + w * w;
    m[2][2] = z * z - y * y - x * x + w * w;
    m[0][1] = (z * w + y * x) * Mp(2);
    m[1][0] = (y * x - z * w) * Mp(2);
    m[0][2] = (z * x - y * w) * Mp(2);
    m[2][0] = (y * w + z * x) * Mp(2);
    m[1][2] = (x * w + z * y) * Mp(2);
    m[2][1] = (z * y - x * w) * Mp(2);
}

bool SlerpMp(const double (&q0)[4], const double (&q1)[4], double t, Mp (&arc)[4],
             Mp (&defined)[4]) {
    Mp d;
    for (int c = 0; c < 4; ++c)
        d += Mp(q0[c]) * Mp(q1[c]);
    Mp a = Abs(d), tt(t);
    // The true arc between q0 and the nearer of ±q1.
    Mp theta = Acos(a < Mp(1) ? a : Mp(1));
    Mp w0, w1;
    if (theta.IsZero()) {
        w0 = Mp(1) - tt, w1 = tt;
    } else {
        w0 = Sin((Mp(1) - tt) * theta) / Sin(theta);
        w1 = Sin(tt * theta) / Sin(theta);
    }
    if (d.Sign() < 0) w1 = -w1;
    for (int c = 0; c < 4; ++c)
        arc[c] = w1 * Mp(q1[c]) + w0 * Mp(q0[c]);

    bool nearlyEqual = true;
    for (int c = 0; c < 4; ++c)
        nearlyEqual = nearlyEqual && NearlyEqualDouble(q0[c], q1[c]);
    if (nearlyEqual) {
        for (int c = 0; c < 4; ++c)
            defined[c] = Mp(q0[c]);
        return true;
    }
    if (Mp(1) - a > Mp(1e-5)) {
        for (int c = 0; c < 4; ++c)
            defined[c] = arc[c];
        return false;
    }
    Mp v0 = Mp(1) - tt, v1 = d.Sign() < 0 ? -tt : tt;
    for (int c = 0; c < 4; ++c)
        defined[c] = v1 * Mp(q1[c]) + v0 * Mp(q0[c]);
    return true;
}

}  // namespace accuracy
