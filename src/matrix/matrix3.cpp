#include <cmath>

#include "K/matrix.h"
#include "frame/sites.h"
#include "scalar/nearly_equal.h"

namespace {

// Degrees to radians, as the literal the results are defined by.
constexpr double kRadiansPerDegree = 0.017453292519943295;

// A pivot of smaller magnitude than this makes the matrix singular.
constexpr double kPivotBound = 1e-20;

struct Rows3 {
    double m[3][3];
};

Rows3 identity3() {
    return {{{1.0, 0.0, 0.0}, {0.0, 1.0, 0.0}, {0.0, 0.0, 1.0}}};
}

// out := b·a, each element summed over k = 0, 1, 2 in order.
void multiply(const double (&b)[3][3], const double (&a)[3][3], double (&out)[3][3]) {
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            out[i][j] = b[i][0] * a[0][j] + b[i][1] * a[1][j] + b[i][2] * a[2][j];
        }
    }
}

void copy(const double (&from)[3][3], double (&to)[3][3]) {
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            to[i][j] = from[i][j];
    }
}

// Appends t to matrix: matrix := matrix·t, one full product even where t holds zeros, so that
// infinities and NaNs spread exactly as the product defines.
void append(K_Matrix3* matrix, const Rows3& t) {
    double product[3][3];
    multiply(matrix->m, t.m, product);
    copy(product, matrix->m);
}

// Ties go to the later row; a NaN never wins a comparison.
int pivotOfColumn0(const double (&a)[3][3]) {
    if (std::fabs(a[0][0]) > std::fabs(a[1][0])) {
        return std::fabs(a[0][0]) > std::fabs(a[2][0]) ? 0 : 2;
    }
    return std::fabs(a[1][0]) > std::fabs(a[2][0]) ? 1 : 2;
}

int pivotOfColumn1(const double (&a)[3][3], int used) {
    const int c1 = used == 0 ? 1 : 0;
    const int c2 = used == 2 ? 1 : 2;
    return std::fabs(a[c1][1]) > std::fabs(a[c2][1]) ? c1 : c2;
}

bool isNegligiblePivot(double v) {
    return -kPivotBound < v && v < kPivotBound;
}

// Scales row p so that a[p][j] becomes 1, then clears column j from every other row.
void eliminate(double (&a)[3][3], double (&r)[3][3], int p, int j) {
    const double f = 1.0 / a[p][j];
    a[p][j] = 1.0;
    for (int c = j + 1; c < 3; ++c)
        a[p][c] *= f;
    for (int c = 0; c < 3; ++c)
        r[p][c] *= f;
    for (int i = 0; i < 3; ++i) {
        if (i == p) continue;
        const double g = -a[i][j];
        a[i][j] = 0.0;
        for (int c = j + 1; c < 3; ++c)
            a[i][c] += g * a[p][c];
        for (int c = 0; c < 3; ++c)
            r[i][c] += g * r[p][c];
    }
}

}  // namespace

K_API int32_t K_SetIdentityMatrix(K_Matrix3* matrix) {
    copy(identity3().m, matrix->m);
    return K_ErrNone;
}

K_API int32_t K_ConcatMatrix(const K_Matrix3* a, K_Matrix3* b) {
    double product[3][3];
    multiply(b->m, a->m, product);
    copy(product, b->m);
    return K_ErrNone;
}

K_API int32_t K_InverseMatrixQuiet(const K_Matrix3* matrix, K_Matrix3* result,
                                   unsigned char* singular) {
    if (singular != nullptr) *singular = 0;
    double a[3][3];
    copy(matrix->m, a);
    Rows3 r = identity3();

    // Rows stay where they are during the elimination; pivots[j] is the row pivoted for column j.
    int pivots[3];
    pivots[0] = pivotOfColumn0(a);
    for (int j = 0; j < 3; ++j) {
        if (j == 1) pivots[1] = pivotOfColumn1(a, pivots[0]);
        if (j == 2) pivots[2] = 3 - pivots[0] - pivots[1];
        const int p = pivots[j];
        if (isNegligiblePivot(a[p][j])) {
            copy(r.m, result->m);
            if (singular != nullptr) *singular = 1;
            return K_ErrCannotInvert;
        }
        eliminate(a, r.m, p, j);
    }
    for (int j = 0; j < 3; ++j) {
        for (int c = 0; c < 3; ++c)
            result->m[j][c] = r.m[pivots[j]][c];
    }
    return K_ErrNone;
}

K_API int32_t K_InverseMatrix(const K_Matrix3* matrix, K_Matrix3* result) {
    unsigned char singular = 0;
    const int32_t code = K_InverseMatrixQuiet(matrix, result, &singular);
    if (code != K_ErrNone && singular != 0) {
        return Kp_ReportErr(K::kSiteInverseMatrix, code, 0);
    }
    return code;
}

K_API int32_t K_GetMatrixType(const K_Matrix3* matrix, int32_t* type) {
    const auto& m = matrix->m;
    const bool perspective = !(m[0][2] == 0.0 && m[1][2] == 0.0 && m[2][2] == 1.0);
    const bool translation = m[2][0] != 0.0 || m[2][1] != 0.0;
    const bool scale = m[0][0] != 1.0 || m[1][1] != 1.0;
    const bool offDiagonal = m[0][1] != 0.0 || m[1][0] != 0.0;
    if (perspective) {
        *type = K_MatrixTypePerspective;
    } else if (offDiagonal) {
        *type = K_MatrixTypeAffine;
    } else if (scale) {
        *type = translation ? K_MatrixTypeScaleTranslate : K_MatrixTypeScale;
    } else {
        *type = translation ? K_MatrixTypeTranslate : K_MatrixTypeIdentity;
    }
    return K_ErrNone;
}

K_API int32_t K_EqualMatrix(const K_Matrix3* a, const K_Matrix3* b, unsigned char* equal) {
    bool same = true;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            same = same && a->m[i][j] == b->m[i][j];
    }
    *equal = same ? 1 : 0;
    return K_ErrNone;
}

K_API int32_t K_RotateMatrix(K_Matrix3* matrix, double degrees, double cx, double cy) {
    if (degrees == 0.0) return K_ErrNone;
    const double reduced = std::fmod(degrees, 360.0);
    if (reduced == 0.0) return K_ErrNone;
    const double radians = reduced * kRadiansPerDegree;
    const double s = std::sin(radians);
    const double c = std::cos(radians);
    const Rows3 rotation = {
        {{c, s, 0.0}, {-s, c, 0.0}, {(1.0 - c) * cx + s * cy, (1.0 - c) * cy - s * cx, 1.0}}};
    append(matrix, rotation);
    return K_ErrNone;
}

K_API int32_t K_ScaleMatrix(K_Matrix3* matrix, double sx, double sy, double cx, double cy) {
    if (sx == 1.0 && sy == 1.0) return K_ErrNone;
    const Rows3 scale = {{{sx, 0.0, 0.0}, {0.0, sy, 0.0}, {(1.0 - sx) * cx, (1.0 - sy) * cy, 1.0}}};
    append(matrix, scale);
    return K_ErrNone;
}

K_API int32_t K_TranslateMatrix(K_Matrix3* matrix, double tx, double ty) {
    const Rows3 translation = {{{1.0, 0.0, 0.0}, {0.0, 1.0, 0.0}, {tx, ty, 1.0}}};
    append(matrix, translation);
    return K_ErrNone;
}

K_API int32_t K_Matrix3ToMatrix4(const K_Matrix3* m3, K_Matrix4* m4) {
    const double a = m3->m[0][0], b = m3->m[0][1];
    const double c = m3->m[1][0], d = m3->m[1][1];
    const double tx = m3->m[2][0], ty = m3->m[2][1];
    *m4 = K_Matrix4{{{a, b, 0.0, 0.0}, {c, d, 0.0, 0.0}, {0.0, 0.0, 1.0, 0.0}, {tx, ty, 0.0, 1.0}}};
    return K_ErrNone;
}

K_API int32_t K_Matrix3ToMatrix4Uniform(const K_Matrix3* m3, K_Matrix4* m4) {
    const double p = m3->m[0][0] * m3->m[0][0] + m3->m[1][0] * m3->m[1][0];
    const double q = m3->m[0][1] * m3->m[0][1] + m3->m[1][1] * m3->m[1][1];
    K_Matrix3ToMatrix4(m3, m4);
    m4->m[2][2] = K::NearlyEqual(p, q) ? std::sqrt(p) : 1.0;
    return K_ErrNone;
}

K_CPP_API bool K_EqualMatrixWithinEpsilon(const K_Matrix3& a, const K_Matrix3& b, double epsilon) {
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            if (std::fabs(a.m[i][j] - b.m[i][j]) > epsilon) return false;
        }
    }
    return true;
}
