// The reference checked on cases whose exact answers are known: what the tables measure against
// must itself be right to the last bit here.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "families.h"
#include "inputs.h"
#include "polygon_reference.h"
#include "rotation_reference.h"
#include "scalar_reference.h"

namespace accuracy {
namespace {

int failures = 0;

void Expect(bool ok, const char* what) {
    if (!ok) {
        ++failures;
        std::printf("self-test failed: %s\n", what);
    }
}

void ExpectExact(const Mp& value, const Mp& expected, const char* what) {
    Expect(value == expected, what);
}

// Unimodular integer matrices: their inverses are integer matrices, exactly.
void InverseCases() {
    const Mp a[3][3] = {{2, 3, 1}, {1, 2, 1}, {1, 1, 1}};
    const Mp aInverse[3][3] = {{1, -2, 1}, {0, 1, -1}, {-1, 1, 1}};
    Mp inverse3[3][3];
    Expect(InverseMp<3>(a, inverse3), "3x3 unimodular matrix is invertible");
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            ExpectExact(inverse3[i][j], aInverse[i][j], "3x3 unimodular inverse");

    // Upper unit triangular with ones: the inverse has 1, -1 on the first two diagonals.
    const Mp b[4][4] = {{1, 1, 0, 0}, {0, 1, 1, 0}, {0, 0, 1, 1}, {0, 0, 0, 1}};
    const Mp bInverse[4][4] = {{1, -1, 1, -1}, {0, 1, -1, 1}, {0, 0, 1, -1}, {0, 0, 0, 1}};
    Mp inverse4[4][4];
    Expect(InverseMp<4>(b, inverse4), "4x4 unit triangular matrix is invertible");
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            ExpectExact(inverse4[i][j], bInverse[i][j], "4x4 unit triangular inverse");

    // Rational entries: diag(2, 4, 8, 1/3) inverts to diag(1/2, 1/4, 1/8, 3), and its
    // infinity-norm condition number is 8 · 3 = 24.
    const Mp c[4][4] = {{2, 0, 0, 0}, {0, 4, 0, 0}, {0, 0, 8, 0}, {0, 0, 0, Mp(1) / Mp(3)}};
    Expect(InverseMp<4>(c, inverse4), "diagonal matrix is invertible");
    ExpectExact(inverse4[0][0], Mp(0.5), "1/2");
    ExpectExact(inverse4[1][1], Mp(0.25), "1/4");
    ExpectExact(inverse4[2][2], Mp(0.125), "1/8");
    Expect(Abs(inverse4[3][3] - Mp(3)) < Ldexp(Mp(1), -250), "inverse of 1/3 is 3");
    Expect(Abs(ConditionNumber<4>(c, inverse4) - Mp(24)) < Ldexp(Mp(1), -245),
           "condition number 24");

    const Mp singular[3][3] = {{1, 2, 0}, {2, 4, 0}, {0, 0, 1}};
    Expect(!InverseMp<3>(singular, inverse3), "singular matrix is refused");
}

void DeterminantCases() {
    const Mp a[3][3] = {{2, 3, 1}, {1, 2, 1}, {1, 1, 1}};
    Mp det, scale;
    DeterminantMp<3>(a, &det, &scale);
    ExpectExact(det, Mp(1), "determinant of the unimodular matrix");
    ExpectExact(scale, Mp(2 * 2 * 1 + 3 * 1 * 1 + 1 * 1 * 1 + 1 * 2 * 1 + 3 * 1 * 1 + 2 * 1 * 1),
                "sum of the magnitudes of its terms");
    // Two equal rows: exactly 0, also with entries that are not small integers.
    const Mp b[4][4] = {
        {0.1, 0.2, 0.3, 0.7}, {1e10, -3, 5, 1e-10}, {0.1, 0.2, 0.3, 0.7}, {4, 5, 6, 7}};
    Mp det4, scale4;
    DeterminantMp<4>(b, &det4, &scale4);
    Expect(det4.IsZero(), "determinant with two equal rows");
}

void UlpCases() {
    Expect(UlpError(std::nextafter(1.0, 2.0), Mp(1)) == 1, "one ulp above 1");
    Expect(UlpError(std::nextafter(1.0, 0.0), Mp(1)) == 0.5,
           "one step below 1 is half an ulp of 1");
    Expect(UlpError(0.1, Mp(1) / Mp(10)) < 0.5, "0.1 is within half an ulp of 1/10");
    Expect(UlpError(0, Mp(0)) == 0, "zero against zero");
}

void RotationCases() {
    // The skew with rows (2, 0, 0), (1, 3, 0), (0, 0, 1) and translation (4, 6, 8) over m33 = 2.
    K_Matrix4 skew{{{2, 0, 0, 0}, {1, 3, 0, 0}, {0, 0, 1, 0}, {4, 6, 8, 2}}};
    Decomposition d;
    Expect(DecomposeMp(skew, &d), "the skew decomposes");
    const Mp scale[3] = {1, 1.5, 0.5}, translation[3] = {2, 3, 4};
    for (int c = 0; c < 3; ++c) {
        ExpectExact(d.scale[c], scale[c], "skew scale");
        ExpectExact(d.translation[c], translation[c], "skew translation");
        ExpectExact(d.rotation[c], Mp(), "skew rotation");
    }
    ExpectExact(d.shear[0], Mp(0.5), "skew shear xy");
    K_Matrix4 projective{{{1, 0, 0, 1e-300}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
    Expect(!DecomposeMp(projective, &d), "a projective matrix does not decompose");

    // (1/2, 1/2, 1/2, 1/2) is the turn by 2pi/3 about (1, 1, 1): the cyclic permutation matrix,
    // and back.
    const double q[4] = {0.5, 0.5, 0.5, 0.5};
    Mp m[3][3];
    QuatToMatrixMp(q, m);
    const Mp permutation[3][3] = {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}};
    K_Matrix4 k{{{0, 1, 0, 0}, {0, 0, 1, 0}, {1, 0, 0, 0}, {0, 0, 0, 1}}};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            ExpectExact(m[i][j], permutation[i][j], "quaternion to permutation matrix");
    Mp back[4];
    MatrixToQuatMp(k, back);
    for (const Mp& c : back)
        ExpectExact(c, Mp(0.5), "permutation matrix to quaternion");

    // Halfway from the identity to the half turn about z: (0, 0, sqrt(1/2), sqrt(1/2)).
    const double q0[4] = {0, 0, 0, 1}, q1[4] = {0, 0, 1, 0};
    Mp arc[4], defined[4];
    Expect(!SlerpMp(q0, q1, 0.5, arc, defined), "far apart: both definitions agree");
    Mp half = Sqrt(Mp(0.5));
    Expect(arc[0].IsZero() && arc[1].IsZero(), "slerp keeps x and y at 0");
    Expect(Abs(arc[2] - half) < Ldexp(Mp(1), -250) && Abs(arc[3] - half) < Ldexp(Mp(1), -250),
           "slerp halfway is sqrt(1/2) twice");
}

void PolygonCases() {
    // The pentagon (0, 0), (1, 0), (1, 1), (0.5, 1.5), (0, 1): 1.25; reversed, -1.25.
    std::vector<K_Vector2d> pentagon = {{0, 0}, {1, 0}, {1, 1}, {0.5, 1.5}, {0, 1}};
    Mp area, scale;
    AreaMp(pentagon, &area, &scale);
    ExpectExact(area, Mp(1.25), "area of the pentagon");
    std::reverse(pentagon.begin(), pentagon.end());
    AreaMp(pentagon, &area, &scale);
    ExpectExact(area, Mp(-1.25), "area of the reversed pentagon");

    // The square (0, 0)-(2, 2) clipped by (1, -1)-(3, 3), in either winding: (1, 0), (2, 0),
    // (2, 2), (1, 2), of which (1, 0) and (1, 2) are crossings.
    const Polygon subject = {{0, 0, 0, 1}, {2, 0, 0, 1}, {2, 2, 0, 1}, {0, 2, 0, 1}};
    Polygon clip = {{1, -1, 0, 1}, {3, -1, 0, 1}, {3, 3, 0, 1}, {1, 3, 0, 1}};
    for (int winding = 0; winding < 2; ++winding) {
        ExactPolygon result;
        Expect(ClipMp(clip, subject, &result) && result.size() == 4,
               "clipped square has four vertices");
        const double expected[4][2] = {{1, 0}, {2, 0}, {2, 2}, {1, 2}};
        for (size_t i = 0; i < result.size() && i < 4; ++i) {
            ExpectExact(result[i].x, Mp(expected[i][0]), "clipped square x");
            ExpectExact(result[i].y, Mp(expected[i][1]), "clipped square y");
            Expect(result[i].crossing == (i == 0 || i == 3), "crossings of the clipped square");
        }
        std::reverse(clip.begin(), clip.end());
    }
}

void FractionCases() {
    struct Case {
        double x;
        int64_t num, den;
    };
    static const Case kCases[] = {
        {0.5, 1, 2},
        {1.5, 3, 2},
        {-0.75, -3, 4},
        {0.1, 13421773, 134217728},
        {1.0 / 3, 11184811, 33554432},
        {3.14159265358979, 13176795, 4194304},
        {1e-9, 1, 1000000028},
        {2e9, 1073741824, 1},
        {1e-10, 0, 1},
    };
    for (const Case& c : kCases) {
        Fraction f = BestFraction(c.x);
        Expect(f.num == c.num && f.den == c.den, "best fraction of a known value");
    }
}

}  // namespace

int SelfTest() {
    failures = 0;
    InverseCases();
    DeterminantCases();
    UlpCases();
    RotationCases();
    PolygonCases();
    FractionCases();
    return failures;
}

}  // namespace accuracy
