// 3x3 and 4x4 matrices: aliased calls equal non-aliased ones bit for bit, a successful inverse of
// a well-conditioned matrix is an inverse, failures are flagged and reported exactly once.
#include <cmath>
#include <cstring>

#include "K/matrix.h"
#include "WTest.h"
#include "input.h"

namespace {

// This is the infinity norm, the largest absolute row sum. std::fmax ignores a NaN argument, so a
// NaN row leaves the norm unchanged.
double normInf(const K_Matrix3& m) {
    double norm = 0;
    for (const auto& row : m.m) {
        norm = std::fmax(norm, std::fabs(row[0]) + std::fabs(row[1]) + std::fabs(row[2]));
    }
    return norm;
}

bool allFinite(const K_Matrix3& m) {
    for (const auto& row : m.m) {
        for (double e : row) {
            if (!std::isfinite(e)) return false;
        }
    }
    return true;
}

void checkInverse(const K_Matrix3& m) {
    K_Matrix3 inverse, inPlace = m;
    // The flag starts at 9, so the checks below prove the call wrote 0 or 1.
    unsigned char singular = 9;
    const int32_t code = K_InverseMatrixQuiet(&m, &inverse, &singular);
    FUZZ_CHECK(code == 0 || code == K_ErrCannotInvert);
    FUZZ_CHECK(singular == (code == 0 ? 0 : 1));
    // Inverting in place, with no flag, must give the same bytes as writing to a separate output.
    K_InverseMatrixQuiet(&inPlace, &inPlace, nullptr);
    FUZZ_CHECK(kfuzz::SameBytes(inPlace, inverse));

    // The reporting form must return the same code and the same output, and add exactly one report
    // on failure. Reports are cleared afterwards so later counts start fresh.
    const size_t reportsBefore = WTest_Reports().size();
    K_Matrix3 reported;
    FUZZ_CHECK(K_InverseMatrix(&m, &reported) == code);
    FUZZ_CHECK(kfuzz::SameBytes(reported, inverse));
    FUZZ_CHECK(WTest_Reports().size() == reportsBefore + (code == 0 ? 0 : 1));
    WTest_ClearReports();

    if (code != 0 || !allFinite(m) || !allFinite(inverse)) return;
    const double condition = normInf(m) * normInf(inverse);
    // The residual is checked only for well-conditioned matrices of moderate scale. The negated
    // test also skips a NaN condition number.
    if (!(condition < 1e8) || normInf(m) > 1e100 || normInf(m) < 1e-100) return;
    K_Matrix3 product = inverse;
    K_ConcatMatrix(&m, &product);
    const K_Matrix3 identity{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    // K_EqualMatrixWithinEpsilon would let a NaN element through.
    const double tolerance = 1e-13 * condition + 1e-13;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            FUZZ_CHECK(std::fabs(product.m[i][j] - identity.m[i][j]) <= tolerance);
    }
}

void checkBuilders(const K_Matrix3& m, kfuzz::Input& in) {
    K_Matrix3 squared = m, product = m;
    K_ConcatMatrix(&squared, &squared);
    K_ConcatMatrix(&m, &product);
    FUZZ_CHECK(kfuzz::SameBytes(squared, product));

    const double turns = static_cast<double>(in.i16());
    K_Matrix3 rotated = m;
    // Whole turns come from i16(), so the angle is a multiple of 360. About any centre, this must
    // leave m bit for bit unchanged, as must a unit scale on the next lines.
    K_RotateMatrix(&rotated, turns * 360.0, in.f64(), in.f64());
    FUZZ_CHECK(kfuzz::SameBytes(rotated, m));
    K_Matrix3 scaled = m;
    K_ScaleMatrix(&scaled, 1.0, 1.0, in.f64(), in.f64());
    FUZZ_CHECK(kfuzz::SameBytes(scaled, m));

    K_Matrix3 any = m;
    K_RotateMatrix(&any, in.f64(), in.f64(), in.f64());
    K_ScaleMatrix(&any, in.f64(), in.f64(), in.f64(), in.f64());
    K_TranslateMatrix(&any, in.f64(), in.f64());
    int32_t type = -1;
    K_GetMatrixType(&any, &type);
    // Whatever the elements, the type must fall within the enum's range.
    FUZZ_CHECK(type >= K_MatrixTypeIdentity && type <= K_MatrixTypePerspective);

    unsigned char ab = 9, ba = 9;
    K_EqualMatrix(&m, &any, &ab);
    K_EqualMatrix(&any, &m, &ba);
    FUZZ_CHECK(ab == ba && ab <= 1);
    FUZZ_CHECK(K_EqualMatrixWithinEpsilon(m, any, 0.0) == K_EqualMatrixWithinEpsilon(any, m, 0.0));

    K_Matrix4 m4, uniform;
    K_Matrix3ToMatrix4(&m, &m4);
    K_Matrix3ToMatrix4Uniform(&m, &uniform);
    // The two conversions may differ only at [2][2]; once that element is forced to 1, the bytes
    // must match.
    uniform.m[2][2] = 1.0;
    FUZZ_CHECK(std::memcmp(&m4, &uniform, sizeof m4) == 0);
}

void checkMatrix4(const K_Matrix4& a, const K_Matrix4& b) {
    K_Matrix4 product, intoA = a, intoB = b;
    K_ConcatMatrix4(&a, &b, &product);
    K_ConcatMatrix4(&intoA, &b, &intoA);
    K_ConcatMatrix4(&a, &intoB, &intoB);
    FUZZ_CHECK(kfuzz::SameBytes(intoA, product) && kfuzz::SameBytes(intoB, product));

    K_Matrix4 inverse, inPlace = a;
    unsigned char singular = 9;
    const int32_t code = K_InverseMatrix4Quiet(&a, &inverse, &singular);
    FUZZ_CHECK(code == 0 || code == K_ErrCannotInvert);
    FUZZ_CHECK(singular == (code == 0 ? 0 : 1));
    K_InverseMatrix4Quiet(&inPlace, &inPlace, nullptr);
    FUZZ_CHECK(kfuzz::SameBytes(inPlace, inverse));
    double det = 0;
    K_GetMatrix4Determinant(&a, &det);
    // Inversion must fail exactly when |det| < 1e-16.
    FUZZ_CHECK((code != 0) == (std::fabs(det) < 1e-16));

    const size_t reportsBefore = WTest_Reports().size();
    K_Matrix4 reported, normal, normalQuiet, transposed;
    FUZZ_CHECK(K_InverseMatrix4(&a, &reported) == code && kfuzz::SameBytes(reported, inverse));
    FUZZ_CHECK(K_CalcNormalMatrix4(&a, &normal) == code);
    // Each failing call adds one report: one from the inverse and one from the normal matrix.
    FUZZ_CHECK(WTest_Reports().size() == reportsBefore + (code == 0 ? 0 : 2));
    WTest_ClearReports();
    FUZZ_CHECK(K_CalcNormalMatrix4Quiet(&a, &normalQuiet, nullptr) == code);
    K_TransposeMatrix4(&inverse, &transposed);
    // The normal matrix is the transpose of the inverse. The quiet result is compared on every
    // outcome, the reporting one only on success.
    FUZZ_CHECK(kfuzz::SameBytes(normalQuiet, transposed));
    if (code == 0) FUZZ_CHECK(kfuzz::SameBytes(normal, transposed));
    // Transposing in place a second time must restore the inverse exactly.
    K_TransposeMatrix4(&transposed, &transposed);
    FUZZ_CHECK(kfuzz::SameBytes(transposed, inverse));

    unsigned char ab = 9, ba = 9;
    K_EqualMatrix4(&a, &b, &ab);
    K_EqualMatrix4(&b, &a, &ba);
    FUZZ_CHECK(ab == ba && ab <= 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    kfuzz::Input in(data, size);
    const K_Matrix3 m = in.matrix<K_Matrix3>();
    checkInverse(m);
    checkBuilders(m, in);
    checkMatrix4(in.matrix<K_Matrix4>(), in.matrix<K_Matrix4>());
    return 0;
}
