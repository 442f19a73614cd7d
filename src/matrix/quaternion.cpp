#include <cmath>

#include "K/matrix.h"
#include "scalar/nearly_equal.h"

namespace {

// Closer to |q0·q1| = 1 than this, sin θ is too small to divide by and the weights are linear.
constexpr double kLinearBand = 1e-5;

struct Quat {
    double c[4];  // x, y, z, w
};

Quat Load(const double* q) {
    return {{q[0], q[1], q[2], q[3]}};
}

}  // namespace

K_API int32_t K_Matrix4ToQuat(const K_Matrix4* matrix, double* quat) {
    const auto& m = matrix->m;
    Quat q;
    const double trace = (m[0][0] + m[1][1]) + m[2][2];
    if (trace > 0.0) {
        const double s = std::sqrt(trace + 1.0);
        const double f = 0.5 / s;
        q.c[3] = s * 0.5;
        q.c[0] = (m[1][2] - m[2][1]) * f;
        q.c[1] = (m[2][0] - m[0][2]) * f;
        q.c[2] = (m[0][1] - m[1][0]) * f;
    } else {
        // Build from the largest diagonal element, ties to the lower index, so that s stays
        // large; j and k follow i cyclically.
        int i = m[1][1] > m[0][0] ? 1 : 0;
        if (m[2][2] > m[i][i]) i = 2;
        const int j = (i + 1) % 3;
        const int k = (j + 1) % 3;
        const double s = std::sqrt((m[i][i] - (m[k][k] + m[j][j])) + 1.0);
        const double f = 0.5 / s;
        q.c[i] = s * 0.5;
        q.c[3] = (m[j][k] - m[k][j]) * f;
        q.c[j] = (m[i][j] + m[j][i]) * f;
        q.c[k] = (m[k][i] + m[i][k]) * f;
    }
    for (int n = 0; n < 4; ++n)
        quat[n] = q.c[n];
    return K_ErrNone;
}

K_API int32_t K_QuatToMatrix4(const double* quat, K_Matrix4* matrix) {
    const double x = quat[0], y = quat[1], z = quat[2], w = quat[3];
    const double xx = x * x, yy = y * y, zz = z * z, ww = w * w;
    *matrix = K_Matrix4{{{((xx - yy) - zz) + ww, (z * w + y * x) * 2, (z * x - y * w) * 2, 0.0},
                         {(y * x - z * w) * 2, ((yy - xx) - zz) + ww, (x * w + z * y) * 2, 0.0},
                         {(y * w + z * x) * 2, (z * y - x * w) * 2, (zz - (yy + xx)) + ww, 0.0},
                         {0.0, 0.0, 0.0, 1.0}}};
    return K_ErrNone;
}

K_API int32_t K_Slerp(const double* q0, const double* q1, double t, double* out) {
    const Quat a = Load(q0);
    const Quat b = Load(q1);
    bool same = true;
    for (int n = 0; n < 4; ++n)
        same = same && K::NearlyEqual(a.c[n], b.c[n]);
    if (same) {
        for (int n = 0; n < 4; ++n)
            out[n] = a.c[n];
        return K_ErrNone;
    }
    const double d = ((b.c[1] * a.c[1] + b.c[0] * a.c[0]) + b.c[2] * a.c[2]) + b.c[3] * a.c[3];
    const double cosine = std::fabs(d);
    double w0, w1;
    if (1.0 - cosine > kLinearBand) {
        const double theta = std::acos(cosine);
        const double k = 1.0 / std::sin(theta);
        w0 = std::sin((1.0 - t) * theta) * k;
        w1 = std::sin(theta * t) * k;
    } else {
        w0 = 1.0 - t;
        w1 = t;
    }
    // The quaternions q and -q are one rotation; the negated q1 is the nearer one.
    if (d < 0.0) w1 = -w1;
    for (int n = 0; n < 4; ++n)
        out[n] = w1 * b.c[n] + w0 * a.c[n];
    return K_ErrNone;
}
