/*
 * Checks the 3×3 transform library against small independent helpers: rows builds a matrix row by
 * row, map applies the row-vector form (x, y, 1)·M, product forms b·a in a fixed summation order,
 * and determinant expands by cofactors. Because points multiply on the left, translation sits in
 * row 2, and a concatenation b·a applies b first. Where a helper sums in the library's order,
 * results are compared byte for byte with sameBytes; elsewhere a tolerance is used. Inverse tests
 * run under HostTest and read WTest_Reports to tell the quiet inverse from the reporting one, and
 * the last two tests pin K::NearlyEqual against a reference form.
 */
#include <cmath>
#include <iterator>
#include <limits>
#include <random>

#include "K/matrix.h"
#include "scalar/nearly_equal.h"
#include "support.h"

namespace {

using ktest::bits;
using ktest::HostTest;
using ktest::sameBytes;

// NaN and infinity entries show whether an operation multiplies every element, since inf·0 and
// anything·NaN both give NaN.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

K_Matrix3 identity() {
    K_Matrix3 m;
    K_SetIdentityMatrix(&m);
    return m;
}

// Arguments fill row 0, then row 1, then row 2, so g and h are the translation of a row-vector
// transform: rows(1, 0, 0, 0, 1, 0, 5, 0, 1) moves every point by (5, 0).
K_Matrix3 rows(double a, double b, double c, double d, double e, double f, double g, double h,
               double i) {
    return K_Matrix3{{{a, b, c}, {d, e, f}, {g, h, i}}};
}

// (x, y, 1)·M without the divide, in the library's order of sums.
void map(const K_Matrix3& m, double x, double y, double* ox, double* oy) {
    *ox = x * m.m[0][0] + y * m.m[1][0] + m.m[2][0];
    *oy = x * m.m[0][1] + y * m.m[1][1] + m.m[2][1];
}

// An independent product b·a, summed k = 0, 1, 2.
K_Matrix3 product(const K_Matrix3& b, const K_Matrix3& a) {
    // Each element is accumulated in its own statements, left to right, so its rounding follows
    // one fixed order and byte comparisons against the library can be exact.
    K_Matrix3 p;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            // Starting from the k = 0 term rather than from 0.0 keeps a sign: 0.0 + (-0.0) is
            // +0.0, so a sum that began at zero would turn an element whose three products are all
            // -0.0 positive.
            double sum = b.m[i][0] * a.m[0][j];
            sum = sum + b.m[i][1] * a.m[1][j];
            sum = sum + b.m[i][2] * a.m[2][j];
            p.m[i][j] = sum;
        }
    }
    return p;
}

// By cofactors along row 0, independently of the library's elimination.
double determinant(const K_Matrix3& a) {
    // For rows(2, 0, 0, 0, 4, 0, 1, 2, 1) the expansion gives 2·(4·1 − 0·2) − 0 + 0 = 8.
    const auto& m = a.m;
    return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
           m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
           m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}

// Each call makes nine draws, row by row, each uniform in [−10, 10), so a seeded generator yields
// the same sequence of matrices on every run.
K_Matrix3 randomMatrix(std::mt19937_64& rng) {
    std::uniform_real_distribution<double> d(-10.0, 10.0);
    K_Matrix3 m;
    for (auto& row : m.m) {
        for (double& e : row)
            e = d(rng);
    }
    return m;
}

// K_ConcatMatrix(&a, &b) overwrites its second argument with b·a; matching product(b, a) byte for
// byte over 1000 random pairs pins both the operand order and the order of the sums.
TEST(Matrix3, ConcatIsTheProductInItsOrderBitForBit) {
    std::mt19937_64 rng(20261210);
    for (int n = 0; n < 1000; ++n) {
        const K_Matrix3 a = randomMatrix(rng);
        K_Matrix3 b = randomMatrix(rng);
        const K_Matrix3 expected = product(b, a);
        K_ConcatMatrix(&a, &b);
        EXPECT_TRUE(sameBytes(b, expected));
    }
}

// With both arguments naming one record, the result must still equal m·m formed from the unchanged
// m, so no element may be overwritten while it is still needed as an input.
TEST(Matrix3, ConcatWithItselfSquares) {
    std::mt19937_64 rng(7);
    K_Matrix3 m = randomMatrix(rng);
    const K_Matrix3 expected = product(m, m);
    K_ConcatMatrix(&m, &m);
    EXPECT_TRUE(sameBytes(m, expected));
}

// rotation becomes rotation·translation: (1, 0) first turns 90 degrees to (0, 1), then moves by
// (5, 0) to (5, 1). The tolerance absorbs the cosine of 90 degrees, which is not exactly zero in
// double.
TEST(Matrix3, ConcatAppliesTheFirstArgumentLast) {
    K_Matrix3 rotation = identity();
    K_RotateMatrix(&rotation, 90.0, 0.0, 0.0);
    K_Matrix3 translation = identity();
    K_TranslateMatrix(&translation, 5.0, 0.0);
    K_ConcatMatrix(&translation, &rotation);  // rotate, then translate
    double x, y;
    map(rotation, 1.0, 0.0, &x, &y);
    EXPECT_NEAR(x, 5.0, 1e-15);
    EXPECT_NEAR(y, 1.0, 1e-15);
}

// Every angle here is a whole number of turns, signed zero included, and the matrix holds NaN,
// −0.0 and infinity; multiplying it by even an identity rotation would spread NaN along rows and
// turn −0.0 into +0.0, so only an untouched matrix passes.
TEST(Matrix3, RotationByWholeTurnsLeavesTheMatrixUntouched) {
    const K_Matrix3 original = rows(1, kNaN, 3, -0.0, 5, 6, 7, 8, kInf);
    for (double angle : {0.0, -0.0, 360.0, -720.0, 3600.0}) {
        K_Matrix3 m = original;
        K_RotateMatrix(&m, angle, 3.0, 4.0);
        EXPECT_TRUE(sameBytes(m, original)) << angle;
    }
}

// The expected rotation is built from the angle reduced with fmod, so 390 becomes 30 before sin
// and cos are taken; its translation row, (1 − c)·cx + s·cy and (1 − c)·cy − s·cx, maps the centre
// to itself. product(m, rotation) expects the rotation to act after whatever m already does.
TEST(Matrix3, RotationBuildsItsMatrixFromTheReducedAngle) {
    const double angle = 390.0, cx = 10.0, cy = 20.0;
    const double r = std::fmod(angle, 360.0) * 0.017453292519943295;
    const double s = std::sin(r), c = std::cos(r);
    const K_Matrix3 rotation =
        rows(c, s, 0, -s, c, 0, (1 - c) * cx + s * cy, (1 - c) * cy - s * cx, 1);
    std::mt19937_64 rng(3);
    K_Matrix3 m = randomMatrix(rng);
    const K_Matrix3 expected = product(m, rotation);
    K_RotateMatrix(&m, angle, cx, cy);
    EXPECT_TRUE(sameBytes(m, expected));
}

// A 90-degree turn about (10, 20) must leave the centre fixed and send (11, 20), one unit along x,
// to (10, 21); the tolerance covers the inexact sine and cosine.
TEST(Matrix3, RotationKeepsItsCentreAndTurnsXTowardY) {
    K_Matrix3 m = identity();
    K_RotateMatrix(&m, 90.0, 10.0, 20.0);
    double x, y;
    map(m, 10.0, 20.0, &x, &y);
    EXPECT_NEAR(x, 10.0, 1e-13);
    EXPECT_NEAR(y, 20.0, 1e-13);
    map(m, 11.0, 20.0, &x, &y);
    EXPECT_NEAR(x, 10.0, 1e-13);
    EXPECT_NEAR(y, 21.0, 1e-13);
}

// Scaling by (2, 3) about (5, 5) keeps (5, 5) and moves (6, 6), one unit off in each axis, to (5 +
// 2, 5 + 3) = (7, 8); small integers keep every step exact, so equality is tested exactly.
TEST(Matrix3, ScaleAboutACentre) {
    K_Matrix3 m = identity();
    K_ScaleMatrix(&m, 2.0, 3.0, 5.0, 5.0);
    double x, y;
    map(m, 5.0, 5.0, &x, &y);
    EXPECT_EQ(x, 5.0);
    EXPECT_EQ(y, 5.0);
    map(m, 6.0, 6.0, &x, &y);
    EXPECT_EQ(x, 7.0);
    EXPECT_EQ(y, 8.0);
}

// Byte equality despite the infinity shows that a unit scale forms no product at all, whatever the
// centre.
TEST(Matrix3, UnitScaleLeavesTheMatrixUntouchedWhateverTheCentre) {
    const K_Matrix3 original = rows(1, 2, 3, 4, kInf, 6, 7, 8, 9);
    K_Matrix3 m = original;
    K_ScaleMatrix(&m, 1.0, 1.0, 1e300, -1e300);
    EXPECT_TRUE(sameBytes(m, original));
}

TEST(Matrix3, TranslationByZeroStillFormsTheFullProduct) {
    // An infinite element meets the zeros of the translation matrix: inf·0 is NaN.
    K_Matrix3 m = rows(kInf, 0, 0, 0, 1, 0, 0, 0, 1);
    // Unlike a unit scale or a whole turn, a zero translation is still multiplied in, so only
    // column 0 of row 0, inf·1 plus zeros, stays infinite.
    K_TranslateMatrix(&m, 0.0, 0.0);
    EXPECT_TRUE(std::isinf(m.m[0][0]));
    EXPECT_TRUE(std::isnan(m.m[0][1]));
    EXPECT_TRUE(std::isnan(m.m[0][2]));
}

// The calls compose in the order made: (1, 1) is first moved by (5, 0) to (6, 1), then doubled
// about the origin to (12, 2).
TEST(Matrix3, TranslationThenScaleComposesInCallOrder) {
    K_Matrix3 m = identity();
    K_TranslateMatrix(&m, 5.0, 0.0);
    K_ScaleMatrix(&m, 2.0, 2.0, 0.0, 0.0);
    double x, y;
    map(m, 1.0, 1.0, &x, &y);
    EXPECT_EQ(x, 12.0);
    EXPECT_EQ(y, 2.0);
}

// Fixture for the inverse tests; several of them read WTest_Reports afterwards to see whether the
// inverse made a report.
class Inverse3 : public HostTest {};

// The cases have inverses that are exact in binary, so elements compare with ==; the swap and the
// anti-diagonal matrix have 0 at [0][0], so inverting them needs a row exchange. The third case,
// scales 2 and 4 with translation (1, 2), inverts to scales 0.5 and 0.25 with translation (−1/2,
// −2/4).
TEST_F(Inverse3, ExactCasesIncludingPivoting) {
    const struct {
        K_Matrix3 m, inverse;
    } cases[] = {
        {identity(), identity()},
        {rows(0, 1, 0, 1, 0, 0, 0, 0, 1), rows(0, 1, 0, 1, 0, 0, 0, 0, 1)},
        {rows(2, 0, 0, 0, 4, 0, 1, 2, 1), rows(0.5, 0, 0, 0, 0.25, 0, -0.5, -0.5, 1)},
        {rows(0, 0, 2, 0, 4, 0, 8, 0, 0), rows(0, 0, 0.125, 0, 0.25, 0, 0.5, 0, 0)},
    };
    for (const auto& c : cases) {
        K_Matrix3 result;
        // singular starts at 7, so a 0 afterwards shows the inverse actually wrote the flag.
        unsigned char singular = 7;
        EXPECT_EQ(K_InverseMatrixQuiet(&c.m, &result, &singular), 0);
        EXPECT_EQ(singular, 0);
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j)
                EXPECT_EQ(result.m[i][j], c.inverse.m[i][j]);
        }
    }
}

// Every well-conditioned input is inverted, and its inverse times it is the identity: an inverse
// that called everything singular, or answered NaN, fails here.
TEST_F(Inverse3, TimesTheMatrixIsNearTheIdentity) {
    std::mt19937_64 rng(11);
    int wellConditioned = 0, inverted = 0;
    for (int n = 0; n < 1000; ++n) {
        const K_Matrix3 m = randomMatrix(rng);
        K_Matrix3 inverse;
        // The inverse runs on every matrix, before the determinant filter, and the filter then
        // picks which results are checked, so a well-conditioned matrix reported as singular is
        // counted and fails the final comparison.
        const int32_t code = K_InverseMatrixQuiet(&m, &inverse, nullptr);
        // Entries up to 10 in magnitude: a determinant of 1 or more keeps the condition modest.
        if (!(std::fabs(determinant(m)) >= 1.0)) continue;
        ++wellConditioned;
        if (code != K_ErrNone) continue;
        ++inverted;
        K_Matrix3 p = inverse;
        // ConcatMatrix(&m, &p) turns p into inverse·m, which must lie within 1e-6 of the identity
        // in every element.
        K_ConcatMatrix(&m, &p);
        EXPECT_TRUE(ktest::elementsNear(identity(), p, 1e-6));
    }
    // At least 950 of the 1000 seeded matrices must pass the determinant filter, and every one of
    // them must invert without error.
    EXPECT_GE(wellConditioned, 950);
    EXPECT_EQ(inverted, wellConditioned);
}

// The second call reads from and writes to one record, so it matches the first only if no source
// element is overwritten before use; return codes are ignored, so singular draws compare their
// outputs too.
TEST_F(Inverse3, InPlaceEqualsOutOfPlace) {
    std::mt19937_64 rng(5);
    for (int n = 0; n < 100; ++n) {
        K_Matrix3 m = randomMatrix(rng);
        K_Matrix3 separate;
        K_InverseMatrixQuiet(&m, &separate, nullptr);
        K_InverseMatrixQuiet(&m, &m, nullptr);
        EXPECT_TRUE(sameBytes(m, separate));
    }
}

// Each matrix fails at a different pivot, and the last two show that a pivot of magnitude 0.99e-20
// counts as singular whatever its sign. Every failure must set the flag to 1 and return
// K_ErrCannotInvert, also when no flag pointer is given.
TEST_F(Inverse3, SingularAtEachPivot) {
    const struct {
        const char* name;
        K_Matrix3 m;
    } cases[] = {
        {"zero matrix, first pivot", rows(0, 0, 0, 0, 0, 0, 0, 0, 0)},
        {"dependent rows, second pivot", rows(1, 2, 0, 2, 4, 0, 0, 0, 1)},
        {"zero column 2, third pivot", rows(1, 2, 0, 3, 4, 0, 5, 6, 0)},
        {"pivot just under the bound", rows(0.99e-20, 0, 0, 0, 1, 0, 0, 0, 1)},
        {"negative pivot just under the bound", rows(-0.99e-20, 0, 0, 0, 1, 0, 0, 0, 1)},
    };
    for (const auto& c : cases) {
        K_Matrix3 result;
        unsigned char singular = 0;
        EXPECT_EQ(K_InverseMatrixQuiet(&c.m, &result, &singular), K_ErrCannotInvert) << c.name;
        EXPECT_EQ(singular, 1) << c.name;
        EXPECT_EQ(K_InverseMatrixQuiet(&c.m, &result, nullptr), K_ErrCannotInvert) << c.name;
    }
    EXPECT_TRUE(WTest_Reports().empty()) << "the quiet inverse never reports";
}

// result is filled with 9s first, so an exact identity afterwards shows that a failure at the
// first pivot still writes the identity into all nine elements.
TEST_F(Inverse3, FailedFirstPivotLeavesTheIdentity) {
    const K_Matrix3 zero{};
    K_Matrix3 result = rows(9, 9, 9, 9, 9, 9, 9, 9, 9);
    K_InverseMatrixQuiet(&zero, &result, nullptr);
    EXPECT_TRUE(sameBytes(result, identity()));
}

// Together with the 0.99e-20 cases this places the bound at exactly 1e-20: a pivot equal to it is
// accepted, and [0][0] of the inverse is exactly 1/1e-20.
TEST_F(Inverse3, PivotOfExactlyTheBoundIsAccepted) {
    const K_Matrix3 m = rows(1e-20, 0, 0, 0, 1, 0, 0, 0, 1);
    K_Matrix3 result;
    EXPECT_EQ(K_InverseMatrixQuiet(&m, &result, nullptr), 0);
    EXPECT_EQ(result.m[0][0], 1.0 / 1e-20);
}

// The reporting inverse turns the same failure into exactly one ReportError report, with the
// number, level and text checked here, and returns its own code.
TEST_F(Inverse3, SingularMatrixIsReportedAndReturns4359) {
    const K_Matrix3 m = rows(1, 2, 0, 2, 4, 0, 0, 0, 1);
    K_Matrix3 result;
    EXPECT_EQ(K_InverseMatrix(&m, &result), 4359);
    const auto reports = WTest_Reports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].reporter, WTest_Reporter::ReportError);
    EXPECT_EQ(reports[0].reportNumber, 0x110023u);
    EXPECT_EQ(reports[0].level, 8);
    EXPECT_EQ(reports[0].text, "unable to invert matrix.");
}

// For an invertible matrix the reporting inverse must produce the quiet inverse's bytes and make
// no report.
TEST_F(Inverse3, InvertibleMatrixIsNotReported) {
    const K_Matrix3 m = rows(2, 0, 0, 0, 4, 0, 1, 2, 1);
    K_Matrix3 reporting, quiet;
    EXPECT_EQ(K_InverseMatrix(&m, &reporting), 0);
    K_InverseMatrixQuiet(&m, &quiet, nullptr);
    EXPECT_TRUE(sameBytes(reporting, quiet));
    EXPECT_TRUE(WTest_Reports().empty());
}

TEST_F(Inverse3, NaNPropagatesWithoutFailing) {
    // A NaN pivot is not below the bound, so the elimination goes on and spreads it.
    const K_Matrix3 m = rows(1, 0, 0, 0, 1, 0, kNaN, 0, 1);
    K_Matrix3 result;
    // The NaN in the translation row reaches [0][0] of the result, yet the call returns 0 and
    // makes no report.
    EXPECT_EQ(K_InverseMatrix(&m, &result), 0);
    EXPECT_TRUE(std::isnan(result.m[0][0]));
    EXPECT_TRUE(WTest_Reports().empty());
}

// The expected types are consistent with exact element tests in which NaN differs from every value
// and −0.0 equals 0.0: a skew of 1e-300 already makes a matrix affine, NaN in a translation or
// scale slot selects the translate or scale type, and NaN in the projective column selects
// perspective.
TEST(Matrix3, Classification) {
    auto translated = [] {
        K_Matrix3 m = identity();
        K_TranslateMatrix(&m, 3.0, 0.0);
        return m;
    };
    auto scaled = [](double c) {
        K_Matrix3 m = identity();
        // Scaling about c leaves a translation of (1 − 2)·c, so c = 0 gives a pure scale and c = 1
        // gives (−1, −1), a scale with translation.
        K_ScaleMatrix(&m, 2.0, 2.0, c, c);
        return m;
    };
    auto rotated = [] {
        K_Matrix3 m = identity();
        K_RotateMatrix(&m, 45.0, 0.0, 0.0);
        return m;
    };
    const struct {
        const char* name;
        K_Matrix3 m;
        int32_t type;
    } cases[] = {
        {"identity", identity(), K_MatrixTypeIdentity},
        {"translated by (3, 0)", translated(), K_MatrixTypeTranslate},
        {"scaled about the origin", scaled(0.0), K_MatrixTypeScale},
        {"scaled about (1, 1)", scaled(1.0), K_MatrixTypeScaleTranslate},
        {"rotated", rotated(), K_MatrixTypeAffine},
        {"tiny skew", rows(1, 1e-300, 0, 0, 1, 0, 0, 0, 1), K_MatrixTypeAffine},
        {"m22 = 2", rows(1, 0, 0, 0, 1, 0, 0, 0, 2), K_MatrixTypePerspective},
        {"NaN in the projective column", rows(1, 0, kNaN, 0, 1, 0, 0, 0, 1),
         K_MatrixTypePerspective},
        {"NaN translation", rows(1, 0, 0, 0, 1, 0, kNaN, 0, 1), K_MatrixTypeTranslate},
        {"NaN scale", rows(kNaN, 0, 0, 0, 1, 0, 0, 0, 1), K_MatrixTypeScale},
        {"negative zeros", rows(1, -0.0, -0.0, -0.0, 1, -0.0, -0.0, -0.0, 1), K_MatrixTypeIdentity},
    };
    for (const auto& c : cases) {
        int32_t type = -1;
        EXPECT_EQ(K_GetMatrixType(&c.m, &type), 0);
        EXPECT_EQ(type, c.type) << c.name;
    }
}

TEST(Matrix3, ExactEqualityFollowsDoubleComparison) {
    const K_Matrix3 withNaN = rows(1, 2, 3, 4, kNaN, 6, 7, 8, 9);
    // equal starts at 7 so each answer shows it was written; the three cases follow == on doubles
    // element by element: NaN fails even against itself, 0.0 matches −0.0, and 0.0 against 1e-300
    // fails.
    unsigned char equal = 7;
    K_EqualMatrix(&withNaN, &withNaN, &equal);
    EXPECT_EQ(equal, 0) << "NaN never equals itself";

    const K_Matrix3 plus = rows(0.0, 1, 2, 3, 4, 5, 6, 7, 0.0);
    const K_Matrix3 minus = rows(-0.0, 1, 2, 3, 4, 5, 6, 7, -0.0);
    K_EqualMatrix(&plus, &minus, &equal);
    EXPECT_EQ(equal, 1) << "signed zeros are equal";

    const K_Matrix3 last = rows(0.0, 1, 2, 3, 4, 5, 6, 7, 1e-300);
    K_EqualMatrix(&plus, &last, &equal);
    EXPECT_EQ(equal, 0);
}

TEST(Matrix3, EqualityWithinEpsilon) {
    const K_Matrix3 a = identity();
    K_Matrix3 b = a;
    b.m[2][2] = 1.25;
    // A pair fails only when some difference exceeds epsilon: 1.25 − 1 is exactly 0.25, so 0.25
    // passes and 0.2499 fails, and any comparison involving NaN is false, so a NaN on either side
    // never fails the pair.
    EXPECT_TRUE(K_EqualMatrixWithinEpsilon(a, b, 0.25)) << "a difference equal to epsilon passes";
    EXPECT_FALSE(K_EqualMatrixWithinEpsilon(a, b, 0.2499));
    EXPECT_TRUE(K_EqualMatrixWithinEpsilon(a, a, 0.0));
    EXPECT_FALSE(K_EqualMatrixWithinEpsilon(a, b, 0.0));
    EXPECT_TRUE(K_EqualMatrixWithinEpsilon(a, b, kNaN)) << "a NaN epsilon never fails";

    K_Matrix3 withNaN = a;
    withNaN.m[1][0] = kNaN;
    EXPECT_TRUE(K_EqualMatrixWithinEpsilon(a, withNaN, 0.0)) << "a NaN difference never fails";
    K_Matrix3 minusZero = a;
    minusZero.m[0][1] = -0.0;
    EXPECT_TRUE(K_EqualMatrixWithinEpsilon(a, minusZero, 0.0));
}

TEST(Matrix3, ToMatrix4EmbedsThe2DTransform) {
    const K_Matrix3 m3 = rows(1, 2, 3, 4, 5, 6, 7, 8, 9);
    K_Matrix4 m4;
    // Filling with 0xFF bytes first makes every element count: the expected matrix keeps the 2×2
    // linear part, moves the translation (7, 8) to row 3, drops the third column and the 9, and
    // puts 1 on z.
    std::memset(&m4, 0xFF, sizeof m4);
    EXPECT_EQ(K_Matrix3ToMatrix4(&m3, &m4), 0);
    const K_Matrix4 expected{{{1, 2, 0, 0}, {4, 5, 0, 0}, {0, 0, 1, 0}, {7, 8, 0, 1}}};
    EXPECT_TRUE(sameBytes(m4, expected));
}

// The uniform conversion differs from the plain one only at [2][2]: 2 for a rotation combined with
// a uniform scale of 2, 1 for the unequal scale (2, 3), and 0 for the zero matrix.
TEST(Matrix3, UniformToMatrix4CarriesASimilarityScaleIntoZ) {
    K_Matrix3 similarity = identity();
    K_RotateMatrix(&similarity, 30.0, 0.0, 0.0);
    K_ScaleMatrix(&similarity, 2.0, 2.0, 0.0, 0.0);
    K_Matrix3 stretch = identity();
    K_ScaleMatrix(&stretch, 2.0, 3.0, 0.0, 0.0);
    const K_Matrix3 zero{};
    const struct {
        const char* name;
        K_Matrix3 m;
        double z;
    } cases[] = {
        {"rotation by 30 and scale 2", similarity, 2.0},
        {"scale (2, 3)", stretch, 1.0},
        {"zero matrix", zero, 0.0},
    };
    for (const auto& c : cases) {
        K_Matrix4 m4, plain;
        K_Matrix3ToMatrix4Uniform(&c.m, &m4);
        K_Matrix3ToMatrix4(&c.m, &plain);
        EXPECT_NEAR(m4.m[2][2], c.z, 1e-15) << c.name;
        // Copying [2][2] across lets sameBytes confirm that all other elements of the two
        // conversions agree.
        plain.m[2][2] = m4.m[2][2];
        EXPECT_TRUE(sameBytes(m4, plain)) << c.name << ": only z changes";
    }
}

// The floor constant is checked by its bits. Below the floor the test is absolute, so 0 is near
// 1.0000889e-12 but not 1.00009e-12; above it the test is relative, so 1e6 tolerates 1e-7 but not
// 1e-5. Both argument orders must agree, and NaN or two infinities are never near.
TEST(NearlyEqual, RelativeAboveTheFloorAbsoluteBelowIt) {
    EXPECT_BITS_EQ(K::kNearlyEqualFloor, 1.000088900582341e-12);
    const struct {
        double a, b;
        bool near;
    } cases[] = {
        {1.0, 1.0, true},           {1.0, 1.0 + 1e-13, true},
        {1.0, 1.0 + 2e-12, false},  {1e6, 1e6 + 1e-7, true},
        {1e6, 1e6 + 1e-5, false},   {0.0, 1e-12, true},
        {0.0, 1.0000889e-12, true}, {0.0, 1.00009e-12, false},
        {-1.0, -1.0 - 1e-13, true}, {-1.0, -1.0 - 2e-12, false},
        {-5e-13, 5e-13, true},      {0.0, -0.0, true},
        {kNaN, kNaN, false},        {kNaN, 1.0, false},
        {kInf, kInf, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(K::NearlyEqual(c.a, c.b), c.near) << c.a << " " << c.b;
        EXPECT_EQ(K::NearlyEqual(c.b, c.a), c.near) << c.b << " " << c.a;
    }
}

TEST(NearlyEqual, AnswersLikeTheOrderedFormAtTheBoundAndOnAwkwardValues) {
    static const double special[] = {0.0,
                                     -0.0,
                                     kNaN,
                                     -kNaN,
                                     kInf,
                                     -kInf,
                                     5e-324,
                                     -5e-324,
                                     2.2e-308,
                                     1e-12,
                                     -1e-12,
                                     1.0,
                                     -1.0,
                                     1.7e308,
                                     -1.7e308,
                                     1e-300,
                                     3.0,
                                     -3.0,
                                     K::kNearlyEqualFloor,
                                     -K::kNearlyEqualFloor};
    std::mt19937_64 rng(17);
    std::uniform_real_distribution<double> exponent(-320.0, 308.0), unit(-1.0, 1.0);
    std::uniform_int_distribution<int> step(-4, 4);
    // Both argument orders go to the reference ktest::orderedNearlyEqual; an ASSERT inside the
    // lambda returns only from the lambda, so a mismatch skips the reversed check for that pair
    // while the loops go on.
    auto check = [](double a, double b) {
        ASSERT_EQ(K::NearlyEqual(a, b), ktest::orderedNearlyEqual(a, b)) << a << " " << b;
        ASSERT_EQ(K::NearlyEqual(b, a), ktest::orderedNearlyEqual(b, a)) << b << " " << a;
    };
    for (const double a : special) {
        for (const double b : special)
            check(a, b);
    }
    for (int n = 0; n < 400000; ++n) {
        // a is uniform in [−1, 1) times a power of ten from 1e-320 to 1e308, so it spans
        // subnormals to near the largest double, with either sign.
        const double a = unit(rng) * std::pow(10.0, exponent(rng));
        // b a few ulps either side of where the answer turns, by the relative bound, by the
        // floor, and across zero.
        const double relative = std::fabs(a) * K::kNearlyEqualRelative;
        // −2·a puts b at −a, the mirror image across zero, and the last offset lands b anywhere
        // within 2e-12 of a.
        const double offsets[] = {relative, K::kNearlyEqualFloor, -relative, -K::kNearlyEqualFloor,
                                  -2 * a,   unit(rng) * 2e-12};
        for (const double offset : offsets) {
            double b = a + offset;
            // k starts in [−4, 4] and steps to zero, moving b one ulp towards +inf for each
            // positive step or towards −inf for each negative one, so b lands up to four ulps
            // either side of the turning point.
            for (int k = step(rng); k != 0; k += k > 0 ? -1 : 1)
                b = std::nextafter(b, k > 0 ? kInf : -kInf);
            check(a, b);
        }
        // Each random a also meets one special value, cycling through the table.
        check(a, special[n % std::size(special)]);
    }
}

}  // namespace
