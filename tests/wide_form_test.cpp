// The vectorised hot paths against the arithmetic written out one element at a time, on random
// inputs laced with zeros of both signs, infinities, NaNs and values at the thresholds. CTest runs
// this suite twice: as built for the machine, and with K_PORTABLE_FORMS set so that the baseline
// paths run where AVX2 would be chosen.
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <random>
#include <vector>

#include "K/matrix.h"
#include "K/transform.h"
#include "support.h"

namespace {

using ktest::bits;
using ktest::HostTest;

// Quiet NaN and positive infinity; the value tables below negate them to get the other sign.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Equal bits, except that any two NaNs match: IEEE 754 leaves the sign and payload of a NaN
// result open, and the compiler may swap the operands of a sum or product in either path.
bool sameValue(double a, double b) {
    // Bits are compared rather than values, so +0 and -0 count as different here even though ==
    // would call them equal.
    return bits(a) == bits(b) || (std::isnan(a) && std::isnan(b));
}

// Stops at the first mismatch and reports its index with both values and their bit patterns in
// hex, so a zero of the wrong sign is visible even where the printed values agree.
template <size_t N>
::testing::AssertionResult sameValues(const double (&expected)[N], const double (&actual)[N]) {
    for (size_t i = 0; i < N; ++i) {
        if (!sameValue(expected[i], actual[i])) {
            return ::testing::AssertionFailure()
                   << "element " << i << ": expected " << expected[i] << " (0x" << std::hex
                   << bits(expected[i]) << "), got " << actual[i] << " (0x" << bits(actual[i])
                   << ")";
        }
    }
    return ::testing::AssertionSuccess();
}

// Views the m member as one flat array sized from the whole struct, so a matrix can be handed to
// sameValues in one call; this relies on the struct holding nothing but the doubles of m.
template <class Matrix>
const double (&flat(const Matrix& m))[sizeof(Matrix) / sizeof(double)] {
    return reinterpret_cast<const double(&)[sizeof(Matrix) / sizeof(double)]>(m.m);
}

// Mostly ordinary values, with ties, zeros of both signs, infinities, NaNs, denormals and
// pivots on either side of the singular bound mixed in.
double awkwardValue(std::mt19937_64& rng) {
    // 1e-20 and 0.99e-20 sit on either side of the pivot bound in referenceInverse3; 1e-12 and
    // -0.99e-12 do the same for the zero band in referenceMap; 5e-324 is the smallest denormal.
    static const double special[] = {0.0,   -0.0,    1.0,    -1.0,  2.0,    kNaN,
                                     -kNaN, kInf,    -kInf,  1e-20, -1e-20, 0.99e-20,
                                     1e300, -1e-300, 5e-324, 0.5,   1e-12,  -0.99e-12};
    // Draws 0 to 6 of the ten give a uniform value in [-10, 10); draws 7 to 9 pick one special
    // value, each entry equally likely.
    std::uniform_int_distribution<int> kind(0, 9);
    if (kind(rng) < 7) return std::uniform_real_distribution<double>(-10.0, 10.0)(rng);
    std::uniform_int_distribution<size_t> pick(0, std::size(special) - 1);
    return special[pick(rng)];
}

// Gauss-Jordan elimination one element at a time, rows left in place. On failure the working
// result rows are what the caller gets.
int32_t referenceInverse3(const K_Matrix3& in, K_Matrix3* out) {
    // a is reduced towards the identity while r, starting as the identity, receives the same row
    // operations and ends as the inverse with its rows in pivot order.
    double a[3][3], r[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    std::memcpy(a, in.m, sizeof a);
    // pivots[j] records which row of a holds the pivot of column j; used marks rows already chosen
    // so that no row pivots twice.
    int pivots[3];
    bool used[3] = {false, false, false};
    for (int j = 0; j < 3; ++j) {
        int p;
        // Column 0 takes the row of largest magnitude, and the strict > hands ties to the later
        // row: magnitudes 3, 3, 3 give row 2, and 2, 2, 1 give row 1.
        if (j == 0) {
            const double x = std::fabs(a[0][0]), y = std::fabs(a[1][0]), z = std::fabs(a[2][0]);
            p = x > y ? (x > z ? 0 : 2) : (y > z ? 1 : 2);
        } else {
            // Later columns weigh only the rows not yet used, kept in index order, so the later of
            // the two wins a tie.
            int unused[2], n = 0;
            for (int i = 0; i < 3; ++i) {
                if (!used[i] && n < 2) unused[n++] = i;
            }
            // At j == 2 only one row is left, and the j == 2 test short-circuits before unused[1],
            // which is unset there, is read.
            const bool first = j == 2 || std::fabs(a[unused[0]][1]) > std::fabs(a[unused[1]][1]);
            p = first ? unused[0] : unused[1];
        }
        used[p] = true;
        pivots[j] = p;
        const double v = a[p][j];
        // The band is open: a pivot of exactly ±1e-20 passes while 0.99e-20 fails. A NaN pivot
        // fails both comparisons and goes on to the divide.
        if (-1e-20 < v && v < 1e-20) {
            // The partial r is copied without the reordering by pivots done on success.
            std::memcpy(out->m, r, sizeof r);
            return K_ErrCannotInvert;
        }
        // One reciprocal followed by multiplies rounds differently from dividing each element by
        // v, and the comparison is bitwise, so the kind and order of each operation here is what
        // the library has to reproduce.
        const double f = 1.0 / v;
        // The pivot is set to exactly 1 rather than computed as v * f, which can miss 1 by a unit
        // in the last place.
        a[p][j] = 1.0;
        // Columns before j in the pivot row are already zero from earlier steps, so only the later
        // ones are scaled.
        for (int c = j + 1; c < 3; ++c)
            a[p][c] = a[p][c] * f;
        for (double& e : r[p])
            e = e * f;
        for (int i = 0; i < 3; ++i) {
            if (i == p) continue;
            // Elimination adds g times the pivot row with g = -a[i][j], an add of a negated
            // product rather than a subtraction, which can round differently.
            const double g = -a[i][j];
            // The eliminated entry is written as exactly zero instead of being computed.
            a[i][j] = 0.0;
            for (int c = j + 1; c < 3; ++c)
                a[i][c] = a[i][c] + g * a[p][c];
            for (int c = 0; c < 3; ++c)
                r[i][c] = r[i][c] + g * r[p][c];
        }
    }
    // Row j of the result is the r row that held the pivot of column j, undoing the choice of
    // pivot rows.
    for (int j = 0; j < 3; ++j)
        std::memcpy(out->m[j], r[pivots[j]], sizeof r[0]);
    return K_ErrNone;
}

class Inverse3Elimination : public HostTest {};

TEST_F(Inverse3Elimination, EqualsTheStepByStepSequence) {
    std::mt19937_64 rng(77);
    int singular = 0;
    for (int n = 0; n < 20000; ++n) {
        K_Matrix3 m;
        for (auto& row : m.m) {
            for (double& e : row)
                e = awkwardValue(rng);
        }
        K_Matrix3 expected, actual;
        // The same fill pattern goes into both outputs, so an element the library fails to write
        // shows up as the pattern in the mismatch report instead of as leftover stack contents.
        std::memset(&expected, 0x5a, sizeof expected);
        std::memset(&actual, 0x5a, sizeof actual);
        const int32_t code = referenceInverse3(m, &expected);
        // The flag starts at 7 so that the check below proves it was written: 0 on success, 1 on
        // failure.
        unsigned char flag = 7;
        // Return codes must match, including the failure code on the singular path.
        ASSERT_EQ(K_InverseMatrixQuiet(&m, &actual, &flag), code) << "case " << n;
        EXPECT_EQ(flag, code == K_ErrNone ? 0 : 1) << "case " << n;
        ASSERT_TRUE(sameValues(flat(expected), flat(actual))) << "case " << n;
        singular += code != K_ErrNone;
    }
    // Singular inputs must reach at least 100 of the 20000 cases, or the failure branch went
    // largely untested.
    EXPECT_GT(singular, 100) << "the inputs must reach the singular paths too";
}

TEST_F(Inverse3Elimination, TiesGoToTheLaterRowInEveryColumn) {
    // Equal magnitudes of opposite signs in the pivot columns: a wrong tie rule picks the other
    // row and changes the rounding of every element.
    const K_Matrix3 cases[] = {
        {{{3, 1, 7}, {-3, 5, 2}, {3, -5, 9}}},
        {{{-2, 4, 1}, {2, -4, 3}, {1, 4, 6}}},
        {{{1, 3, 2}, {1, -3, 5}, {1, 3, -1}}},
    };
    // In the first case the magnitudes in column 0 are 3, 3, 3; x > y and y > z both fail, so row
    // 2 becomes the first pivot.
    for (const auto& m : cases) {
        K_Matrix3 expected, actual;
        ASSERT_EQ(referenceInverse3(m, &expected), K_ErrNone);
        // A null flag pointer is passed here, and the call must still succeed.
        ASSERT_EQ(K_InverseMatrixQuiet(&m, &actual, nullptr), K_ErrNone);
        EXPECT_TRUE(sameValues(flat(expected), flat(actual)));
    }
}

// The 4x4 row-vector product and the homogeneous divide of one point, as plain scalar steps.
struct Mapped {
    // The product components; x, y and z are divided by w when divided is set, and w is always
    // left undivided.
    double x, y, z, w;
    // True when w lay outside the zero band and the divide was done.
    bool divided;
};

Mapped referenceMap(const K_Matrix4& matrix, double x, double y, double z, double w) {
    const auto& m = matrix.m;
    Mapped r;
    // Row-vector product: component j is the point times column j of the matrix, summed left to
    // right in this order, so row 3 acts as the translation when w = 1.
    r.x = x * m[0][0] + y * m[1][0] + z * m[2][0] + w * m[3][0];
    r.y = x * m[0][1] + y * m[1][1] + z * m[2][1] + w * m[3][1];
    r.z = x * m[0][2] + y * m[1][2] + z * m[2][2] + w * m[3][2];
    r.w = x * m[0][3] + y * m[1][3] + z * m[2][3] + w * m[3][3];
    // The band is open: w of exactly ±1e-12 divides. A NaN w fails both comparisons, so the
    // negation makes it divide as well.
    r.divided = !(-1e-12 < r.w && r.w < 1e-12);
    if (r.divided) {
        // Reciprocal then three multiplies: w = 2 gives k = 0.5, and (3, -5, 7) becomes (1.5,
        // -2.5, 3.5).
        const double k = 1.0 / r.w;
        r.x = r.x * k;
        r.y = r.y * k;
        r.z = r.z * k;
    }
    return r;
}

K_Matrix4 awkwardMatrix4(std::mt19937_64& rng) {
    K_Matrix4 m;
    for (auto& row : m.m) {
        for (double& e : row)
            e = awkwardValue(rng);
    }
    // Every third matrix has no projective part at all, so that w' lands in the zero band.
    if (rng() % 3 == 0) m.m[0][3] = m.m[1][3] = m.m[2][3] = m.m[3][3] = 0.0;
    return m;
}

// The 4x4 product, minors by the rule of Sarrus, expansion along row 0 and the adjugate over the
// determinant, one element at a time.
K_Matrix4 referenceProduct4(const K_Matrix4& a, const K_Matrix4& b) {
    K_Matrix4 p;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            // The four terms are summed left to right in k order; another grouping could change
            // the rounded bits.
            p.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] +
                        a.m[i][3] * b.m[3][j];
        }
    }
    return p;
}

double referenceMinor4(const K_Matrix4& m, int r, int c) {
    int rows[3], cols[3];
    // Builds the three rows and columns left after dropping r and c: r = 0, c = 2 keeps rows 1, 2,
    // 3 and columns 0, 1, 3.
    for (int k = 0, i = 0, j = 0; k < 4; ++k) {
        if (k != r) rows[i++] = k;
        if (k != c) cols[j++] = k;
    }
    double e[3][3];
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            e[i][j] = m.m[rows[i]][cols[j]];
    }
    // Three positive diagonal products, then three subtracted, evaluated left to right in exactly
    // this order.
    return e[0][0] * e[1][1] * e[2][2] + e[0][1] * e[1][2] * e[2][0] + e[0][2] * e[1][0] * e[2][1] -
           e[0][2] * e[1][1] * e[2][0] - e[0][1] * e[1][0] * e[2][2] - e[0][0] * e[1][2] * e[2][1];
}

double referenceDeterminant4(const K_Matrix4& m) {
    // Cofactor expansion along row 0 with alternating signs, each minor recomputed by
    // referenceMinor4.
    return m.m[0][0] * referenceMinor4(m, 0, 0) - m.m[0][1] * referenceMinor4(m, 0, 1) +
           m.m[0][2] * referenceMinor4(m, 0, 2) - m.m[0][3] * referenceMinor4(m, 0, 3);
}

int32_t referenceInverse4(const K_Matrix4& m, K_Matrix4* out) {
    const double det = referenceDeterminant4(m);
    // A NaN determinant fails the comparison and counts as regular, so its inverse is a NaN-filled
    // division.
    const bool singular = std::fabs(det) < 1e-16;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            // Element (i, j) takes the minor at (j, i), giving the transpose of the cofactor
            // matrix, the adjugate.
            const double minor = referenceMinor4(m, j, i);
            const double cofactor = (i + j) % 2 == 0 ? minor : -minor;
            // On the singular path the undivided adjugate is written out, so the output has
            // defined contents there too.
            out->m[i][j] = singular ? cofactor : cofactor / det;
        }
    }
    return singular ? K_ErrCannotInvert : K_ErrNone;
}

// Random matrices, and matrices of small integers whose determinant often vanishes exactly.
K_Matrix4 awkwardOrSingular4(std::mt19937_64& rng) {
    // Three draws in four give an awkward matrix; the rest use entries from -2 to 2, where rng() %
    // 5 = 0 gives -2 and 4 gives 2.
    if (rng() % 4 != 0) return awkwardMatrix4(rng);
    K_Matrix4 m;
    for (auto& row : m.m) {
        for (double& e : row)
            e = static_cast<double>(static_cast<int>(rng() % 5) - 2);
    }
    return m;
}

class Matrix4Lanes : public HostTest {};

TEST_F(Matrix4Lanes, ProductEqualsTheScalarSequenceInEveryAliasing) {
    std::mt19937_64 rng(41);
    for (int n = 0; n < 5000; ++n) {
        const K_Matrix4 a = awkwardMatrix4(rng), b = awkwardMatrix4(rng);
        const K_Matrix4 expected = referenceProduct4(a, b);
        // intoA and intoB are the copies that are overwritten in place, so the product must come
        // out the same when the output shares storage with either input.
        K_Matrix4 separate, intoA = a, intoB = b;
        ASSERT_EQ(K_ConcatMatrix4(&a, &b, &separate), 0);
        ASSERT_EQ(K_ConcatMatrix4(&intoA, &b, &intoA), 0);
        ASSERT_EQ(K_ConcatMatrix4(&a, &intoB, &intoB), 0);
        for (const K_Matrix4* actual : {&separate, &intoA, &intoB})
            ASSERT_TRUE(sameValues(flat(expected), flat(*actual))) << "case " << n;
    }
}

TEST_F(Matrix4Lanes, DeterminantAndInverseEqualTheScalarSequence) {
    std::mt19937_64 rng(42);
    int singular = 0;
    for (int n = 0; n < 5000; ++n) {
        const K_Matrix4 m = awkwardOrSingular4(rng);
        // det starts at 0.0 so that an unwritten result differs from most reference values.
        double det = 0.0;
        ASSERT_EQ(K_GetMatrix4Determinant(&m, &det), 0);
        // The determinant itself is compared bitwise, sign of zero included.
        ASSERT_TRUE(sameValue(referenceDeterminant4(m), det))
            << "case " << n << ": " << referenceDeterminant4(m) << " against " << det;
        K_Matrix4 expected, actual, inPlace = m;
        const int32_t code = referenceInverse4(m, &expected);
        unsigned char flag = 7;
        ASSERT_EQ(K_InverseMatrix4Quiet(&m, &actual, &flag), code) << "case " << n;
        EXPECT_EQ(flag, code == K_ErrNone ? 0 : 1) << "case " << n;
        ASSERT_TRUE(sameValues(flat(expected), flat(actual))) << "case " << n;
        // The in-place inverse must match too, on the singular path as well, where the adjugate is
        // written.
        ASSERT_EQ(K_InverseMatrix4Quiet(&inPlace, &inPlace, nullptr), code) << "case " << n;
        ASSERT_TRUE(sameValues(flat(expected), flat(inPlace))) << "in place, case " << n;
        singular += code != K_ErrNone;
    }
    // About a quarter of the inputs are small-integer matrices, which is what drives this count
    // past 100.
    EXPECT_GT(singular, 100) << "the inputs must reach the singular path too";
}

// Lengths around the groups of four and the pairs after them: empty, every remainder, and long
// arrays.
constexpr int32_t kLengths[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 64, 257};

TEST(PointArrays, AffinePointsEqualTheScalarSequence) {
    std::mt19937_64 rng(30);
    for (int round = 0; round < 40; ++round) {
        K_Matrix3 m;
        for (auto& row : m.m) {
            for (double& e : row)
                e = awkwardValue(rng);
        }
        for (int32_t n : kLengths) {
            // One element more than n: the last one is a guard that the call must leave byte for
            // byte as it was.
            std::vector<K_Vector2T<double>> points(static_cast<size_t>(n) + 1);
            for (auto& p : points)
                p = K_Vector2T<double>(awkwardValue(rng), awkwardValue(rng));
            const auto original = points;
            ASSERT_EQ(K_TransformFloatPoints(&m, n, points.data()), 0);
            for (int32_t i = 0; i < n; ++i) {
                const double x = original[i].x, y = original[i].y;
                // The affine form ignores column 2 of m and does no divide; row 2 supplies the
                // translation.
                const double expected[] = {x * m.m[0][0] + y * m.m[1][0] + m.m[2][0],
                                           x * m.m[0][1] + y * m.m[1][1] + m.m[2][1]};
                const double actual[] = {points[i].x, points[i].y};
                ASSERT_TRUE(sameValues(expected, actual)) << "point " << i << " of " << n;
            }
            // Catches any write past the n points, including from the last group or the remaining
            // tail.
            EXPECT_TRUE(ktest::sameBytes(points[n], original[n])) << "past the end, " << n;
        }
    }
}

TEST(PointArrays, ThreeDPointsEqualTheScalarSequence) {
    std::mt19937_64 rng(31);
    for (int round = 0; round < 40; ++round) {
        const K_Matrix4 m = awkwardMatrix4(rng);
        for (int32_t n : kLengths) {
            std::vector<K_Vector3T<double>> points(static_cast<size_t>(n) + 1);
            for (auto& p : points)
                p = K_Vector3T<double>(awkwardValue(rng), awkwardValue(rng), awkwardValue(rng));
            const auto original = points;
            ASSERT_EQ(K_Transform3DFloatPoints(&m, n, points.data()), 0);
            for (int32_t i = 0; i < n; ++i) {
                const auto& o = original[i];
                // Points are taken with w = 1 and come back divided or undivided, as referenceMap
                // decides.
                const Mapped e = referenceMap(m, o.x, o.y, o.z, 1.0);
                const double expected[] = {e.x, e.y, e.z};
                const double actual[] = {points[i].x, points[i].y, points[i].z};
                ASSERT_TRUE(sameValues(expected, actual)) << "point " << i << " of " << n;
            }
            EXPECT_TRUE(ktest::sameBytes(points[n], original[n])) << "past the end, " << n;
        }
    }
}

// w' at and beside the ends of the zero band, at every lane of a group of four and in the tail.
const double kBandEdges[] = {1e-12,
                             -1e-12,
                             0.99e-12,
                             -0.99e-12,
                             std::nextafter(1e-12, 0.0),
                             std::nextafter(-1e-12, 0.0),
                             std::nextafter(1e-12, 1.0),
                             0.0,
                             -0.0,
                             5e-324,
                             2.0,
                             kNaN,
                             kInf};

TEST(PointArrays, ZeroBandEndsAreExclusiveInEveryLane) {
    K_Matrix4 m;
    // With the identity, w' equals the input w, so each value in kBandEdges hits the band test
    // directly.
    K_IdentityMatrix4(&m);
    for (size_t shift = 0; shift < 4; ++shift) {
        // Each added leading vector of ones moves every edge value one position later among the 13
        // to 16 vectors.
        std::vector<K_Vector4T<double>> v(shift, K_Vector4T<double>(1.0, 1.0, 1.0, 1.0));
        for (double w : kBandEdges)
            v.emplace_back(3.0, -5.0, 7.0, w);
        const auto original = v;
        K_TransformVector4(&m, static_cast<int32_t>(v.size()), v.data());
        for (size_t i = 0; i < v.size(); ++i) {
            const auto& o = original[i];
            const Mapped e = referenceMap(m, o.x, o.y, o.z, o.w);
            // A divided vector gets a fourth component of exactly 1.0 rather than w' * k; an
            // undivided one keeps w'. For w = 2 the vector (3, -5, 7, 2) becomes (1.5, -2.5, 3.5,
            // 1.0).
            const double expected[] = {e.x, e.y, e.z, e.divided ? 1.0 : e.w};
            const double actual[] = {v[i].x, v[i].y, v[i].z, v[i].w};
            EXPECT_TRUE(sameValues(expected, actual)) << "w = " << o.w << ", shift " << shift;
        }
    }
}

TEST(PointArrays, ThreeDZeroBandEndsAreExclusiveInEveryLane) {
    // w' = x: the point's x runs through the band's ends.
    K_Matrix4 m;
    K_IdentityMatrix4(&m);
    // Column 3 becomes (1, 0, 0, 0): w' = x. For x = 2 the point (2, -5, 7) becomes (1, -2.5,
    // 3.5); for x = 0.99e-12 it stays undivided.
    m.m[0][3] = 1.0;
    m.m[3][3] = 0.0;
    for (size_t shift = 0; shift < 4; ++shift) {
        std::vector<K_Vector3T<double>> v(shift, K_Vector3T<double>(1.0, 1.0, 1.0));
        for (double w : kBandEdges)
            v.emplace_back(w, -5.0, 7.0);
        const auto original = v;
        K_Transform3DFloatPoints(&m, static_cast<int32_t>(v.size()), v.data());
        for (size_t i = 0; i < v.size(); ++i) {
            const auto& o = original[i];
            const Mapped e = referenceMap(m, o.x, o.y, o.z, 1.0);
            const double expected[] = {e.x, e.y, e.z};
            const double actual[] = {v[i].x, v[i].y, v[i].z};
            EXPECT_TRUE(sameValues(expected, actual)) << "w = " << o.x << ", shift " << shift;
        }
    }
}

TEST(PointArrays, FourVectorsEqualTheScalarSequence) {
    std::mt19937_64 rng(32);
    // Counts vectors left undivided, fed by matrices from awkwardMatrix4 whose column 3 is zeroed.
    int undivided = 0;
    for (int round = 0; round < 40; ++round) {
        const K_Matrix4 m = awkwardMatrix4(rng);
        for (int32_t n : kLengths) {
            std::vector<K_Vector4T<double>> v(static_cast<size_t>(n) + 1);
            for (auto& p : v) {
                p = K_Vector4T<double>(awkwardValue(rng), awkwardValue(rng), awkwardValue(rng),
                                       awkwardValue(rng));
            }
            const auto original = v;
            ASSERT_EQ(K_TransformVector4(&m, n, v.data()), 0);
            for (int32_t i = 0; i < n; ++i) {
                const auto& o = original[i];
                const Mapped e = referenceMap(m, o.x, o.y, o.z, o.w);
                const double expected[] = {e.x, e.y, e.z, e.divided ? 1.0 : e.w};
                const double actual[] = {v[i].x, v[i].y, v[i].z, v[i].w};
                ASSERT_TRUE(sameValues(expected, actual)) << "vector " << i << " of " << n;
                // Undivided vectors keep their fourth component as computed, per the expected
                // value above.
                undivided += !e.divided;
            }
            EXPECT_TRUE(ktest::sameBytes(v[n], original[n])) << "past the end, " << n;
        }
    }
    EXPECT_GT(undivided, 100) << "the inputs must reach the zero band too";
}

// The screen projection: (x, y, z, 1)·eye divided, the near plane, screen·(final widened) formed
// in full and the eye point carried through it, one element at a time.
enum class Projected { kOnScreen, kBehind, kThrows };

Projected referenceToScreen(const K_Matrix4& eye, const K_Matrix4& screen, const K_Matrix3& last,
                            const double (&in)[3], double (&out)[3]) {
    // The input is taken as (x, y, z, 1); an eye w' inside the zero band makes the library throw.
    const Mapped e = referenceMap(eye, in[0], in[1], in[2], 1.0);
    if (!e.divided) return Projected::kThrows;
    // Eye depth below 0.1 is behind the near plane; exactly 0.1 passes, and a NaN depth fails the
    // comparison and goes on.
    if (e.z < 0.1) return Projected::kBehind;
    const auto& f = last.m;
    // The 3x3 affine matrix widened to 4x4 so that it maps x and y and leaves z and w as they are.
    const K_Matrix4 widened{{{f[0][0], f[0][1], 0.0, 0.0},
                             {f[1][0], f[1][1], 0.0, 0.0},
                             {0.0, 0.0, 1.0, 0.0},
                             {f[2][0], f[2][1], 0.0, 1.0}}};
    // screen times widened is formed first and the eye point is carried through that product,
    // which rounds differently from mapping through the two matrices in turn.
    const Mapped s = referenceMap(referenceProduct4(screen, widened), e.x, e.y, e.z, 1.0);
    // On both early returns out is left untouched, so the caller must have set it to what the
    // library leaves in place.
    if (!s.divided) return Projected::kThrows;
    out[0] = s.x;
    out[1] = s.y;
    out[2] = s.z;
    return Projected::kOnScreen;
}

// Mostly zeros of both signs and small integers, so that products and sums land on zeros whose
// sign depends on every term, with infinities and NaNs among them.
double signedZeroOrSmall(std::mt19937_64& rng) {
    // Six of the eleven entries are zeros of alternating sign, so most products and sums end on a
    // zero.
    static const double values[] = {0.0, -0.0, 0.0, -0.0, 0.0, -0.0, 1.0, -1.0, 1.0, -1.0, 0.5};
    // One draw in 32 gives +inf or a NaN, each half the time.
    return rng() % 32 == 0 ? (rng() % 2 == 0 ? kInf : kNaN) : values[rng() % std::size(values)];
}

// A camera: eye z pushed 5 ahead, a screen that divides by depth, each laced with awkward values
// now and then (or made of signed zeros and small values); otherwise matrices of awkward values.
K_Matrix4 cameraOrAwkward(std::mt19937_64& rng, bool screen, bool zeros) {
    // The awkward matrix is drawn first even when it is overwritten, so the random stream is used
    // the same way on both branches.
    K_Matrix4 m = awkwardMatrix4(rng);
    // Without zeros, one matrix in four is returned as fully awkward, with no camera structure.
    if (!zeros && rng() % 4 == 0) return m;
    std::uniform_real_distribution<double> d(-1.0, 1.0);
    for (auto& row : m.m) {
        for (double& e : row)
            e = zeros ? signedZeroOrSmall(rng) : rng() % 16 == 0 ? awkwardValue(rng) : d(rng);
    }
    if (screen) {
        m.m[2][3] = 1.0;  // w' = z, the eye depth
        m.m[0][3] = m.m[1][3] = m.m[3][3] = 0.0;
    } else {
        // Column 3 of the eye becomes (0, 0, 0, 1), so w' = 1 for finite input, and row 3 adds 5
        // to the eye z.
        m.m[3][2] = 5.0;
        m.m[0][3] = m.m[1][3] = m.m[2][3] = 0.0;
        m.m[3][3] = 1.0;
    }
    return m;
}

class ScreenProjection : public HostTest {};

TEST_F(ScreenProjection, BothPointFormsEqualTheStepByStepChain) {
    std::mt19937_64 rng(43);
    // Indexed by the Projected value: on screen, behind, throws.
    int outcomes[3] = {0, 0, 0};
    for (int n = 0; n < 20000; ++n) {
        const bool zeros = rng() % 2 == 0;
        const K_Matrix4 eye = cameraOrAwkward(rng, false, zeros);
        const K_Matrix4 screen = cameraOrAwkward(rng, true, zeros);
        auto value = [&] { return zeros ? signedZeroOrSmall(rng) : awkwardValue(rng); };
        K_Matrix3 last;
        for (auto& row : last.m) {
            for (double& e : row)
                e = value();
        }
        // z is +0 half the time so that the 2D form below gets compared.
        const double in[3] = {value(), value(), rng() % 2 == 0 ? 0.0 : value()};
        // Preset to the input, since on kBehind and kThrows the library must leave the point as it
        // was.
        double expected[3] = {in[0], in[1], in[2]};
        const Projected outcome = referenceToScreen(eye, screen, last, in, expected);
        ++outcomes[static_cast<int>(outcome)];

        K_Vector3T<double> p3(in[0], in[1], in[2]);
        K_Vector2T<double> p2(in[0], in[1]);
        bool front3 = false, front2 = false;
        long code3 = 0, code2 = 0;
        try {
            // The library signals a divide inside either zero band by throwing a long.
            front3 = K_TransformPoint3DtoScreen(eye, screen, last, &p3);
        } catch (long thrown) {
            code3 = thrown;
        }
        EXPECT_EQ(code3, outcome == Projected::kThrows ? 4364 : 0) << "case " << n;
        EXPECT_EQ(front3, outcome == Projected::kOnScreen) << "case " << n;
        const double actual3[3] = {p3.x, p3.y, p3.z};
        ASSERT_TRUE(sameValues(expected, actual3)) << "case " << n;
        // Only z = +0 goes on; -0 equals 0.0, so signbit is what rules it out.
        if (in[2] != 0.0 || std::signbit(in[2])) continue;
        // The 2D form is the 3D form at z = +0, writing back x and y.
        try {
            // The 2D overload, starting from the same x and y.
            front2 = K_TransformPoint3DtoScreen(eye, screen, last, &p2);
        } catch (long thrown) {
            code2 = thrown;
        }
        EXPECT_EQ(code2, code3) << "case " << n;
        EXPECT_EQ(front2, front3) << "case " << n;
        const double expected2[2] = {expected[0], expected[1]}, actual2[2] = {p2.x, p2.y};
        ASSERT_TRUE(sameValues(expected2, actual2)) << "case " << n;
    }
    // Each of the three outcomes must occur in more than 500 of the 20000 cases.
    for (int k = 0; k < 3; ++k)
        EXPECT_GT(outcomes[k], 500) << "outcome " << k << " must be reached often";
}

TEST_F(ScreenProjection, EdgesOfTheNearPlaneAndOfBothZeroBands) {
    K_Matrix4 identity, byX;
    K_IdentityMatrix4(&identity);
    // w' = x: the point's x runs through the zero band of either divide.
    K_IdentityMatrix4(&byX);
    // Column 3 becomes (1, 0, 0, 0): w' = x.
    byX.m[0][3] = 1.0;
    byX.m[3][3] = 0.0;
    K_Matrix3 last{{{2.0, -0.0, 7.0}, {0.5, 3.0, 9.0}, {10.0, -20.0, 5.0}}};
    // The near-plane bound 0.1 and its two neighbours, plus -0 and NaN depths.
    const double depths[] = {0.1, std::nextafter(0.1, 0.0), std::nextafter(0.1, 1.0), -0.0, kNaN};
    for (double w : kBandEdges) {
        for (double z : depths) {
            // Three chains: identity twice keeps both divides at 1 and probes only the near plane;
            // byX as the eye puts the eye divide's w' at w; byX as the screen leaves the eye
            // divide at 1 and puts the screen divide's w' at the eye x, which is w.
            const struct {
                const K_Matrix4& eye;
                const K_Matrix4& screen;
                double x;
            } chains[] = {{identity, identity, w}, {byX, identity, 1.0}, {identity, byX, w}};
            for (const auto& c : chains) {
                // With byX as the eye matrix the eye point is (x, y, z) / x; x = w there.
                const double in[3] = {c.eye.m[0][3] == 1.0 ? w : c.x, -3.0, z};
                double expected[3] = {in[0], in[1], in[2]};
                const Projected outcome = referenceToScreen(c.eye, c.screen, last, in, expected);
                K_Vector3T<double> p(in[0], in[1], in[2]);
                long code = 0;
                bool front = false;
                try {
                    front = K_TransformPoint3DtoScreen(c.eye, c.screen, last, &p);
                } catch (long thrown) {
                    code = thrown;
                }
                // Only a throwing outcome may leave a nonzero code.
                EXPECT_EQ(code, outcome == Projected::kThrows ? 4364 : 0) << w << ", " << z;
                EXPECT_EQ(front, outcome == Projected::kOnScreen) << w << ", " << z;
                const double actual[3] = {p.x, p.y, p.z};
                EXPECT_TRUE(sameValues(expected, actual)) << w << ", " << z;
            }
        }
    }
}

// The matrix classes' unchecked divides: four points per step, each point as the single-point
// member leaves it, whatever w' is.
template <class Matrix, class Point>
void ExpectFastArrayEqualsSinglePoints(const Matrix& m, std::vector<Point> v, int32_t n) {
    // The number of doubles in a point, which assumes Point holds nothing else.
    constexpr size_t kComponents = sizeof(Point) / sizeof(double);
    const auto original = v;
    // v is taken by value, so the array call works on a copy and the caller's vector is untouched.
    m.TransformPointsAndDivideFast(n, v.data());
    for (int32_t i = 0; i < n; ++i) {
        Point single = original[i];
        // Each point's expected value is the single-point member applied to its original, compared
        // bitwise whatever w' is.
        m.TransformPointAndDivideFast(&single);
        const auto& expected = reinterpret_cast<const double(&)[kComponents]>(single);
        const auto& actual = reinterpret_cast<const double(&)[kComponents]>(v[i]);
        ASSERT_TRUE(sameValues(expected, actual)) << "point " << i << " of " << n;
    }
    // The element past n must keep its original bytes.
    EXPECT_TRUE(ktest::sameBytes(v[n], original[n])) << "past the end, " << n;
}

TEST(PointArrays, ClassFastDividesEqualTheSinglePointForm) {
    std::mt19937_64 rng(33);
    for (int round = 0; round < 40; ++round) {
        const K_Matrix4 m4 = awkwardMatrix4(rng);
        K_Matrix3 m3;
        for (auto& row : m3.m) {
            for (double& e : row)
                e = awkwardValue(rng);
        }
        for (int32_t n : kLengths) {
            std::vector<K_Vector3T<double>> v3(static_cast<size_t>(n) + 1);
            std::vector<K_Vector4T<double>> v4(static_cast<size_t>(n) + 1);
            for (auto& p : v3)
                p = K_Vector3T<double>(awkwardValue(rng), awkwardValue(rng), awkwardValue(rng));
            for (auto& p : v4) {
                p = K_Vector4T<double>(awkwardValue(rng), awkwardValue(rng), awkwardValue(rng),
                                       awkwardValue(rng));
            }
            // The 3x3 matrix goes with 3D points and the 4x4 with 4D vectors, each checked at
            // every length in kLengths.
            ExpectFastArrayEqualsSinglePoints(m3, v3, n);
            ExpectFastArrayEqualsSinglePoints(m4, v4, n);
        }
    }
}

}  // namespace
