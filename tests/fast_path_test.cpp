// The vectorised hot paths against the arithmetic written out one element at a time, on random
// inputs laced with zeros of both signs, infinities, NaNs and values at the thresholds.
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <random>

#include "K/matrix.h"
#include "support.h"

namespace {

using ktest::bits;
using ktest::HostTest;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Equal bits, except that any two NaNs match: IEEE 754 leaves the sign and payload of a NaN
// result open, and the compiler may swap the operands of a sum or product in either path.
bool sameValue(double a, double b) {
    return bits(a) == bits(b) || (std::isnan(a) && std::isnan(b));
}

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

template <class Matrix>
const double (&flat(const Matrix& m))[sizeof(Matrix) / sizeof(double)] {
    return reinterpret_cast<const double(&)[sizeof(Matrix) / sizeof(double)]>(m.m);
}

// Mostly ordinary values, with ties, zeros of both signs, infinities, NaNs, denormals and
// pivots on either side of the singular bound mixed in.
double awkwardValue(std::mt19937_64& rng) {
    static const double special[] = {0.0,   -0.0,    1.0,    -1.0,  2.0,    kNaN,
                                     -kNaN, kInf,    -kInf,  1e-20, -1e-20, 0.99e-20,
                                     1e300, -1e-300, 5e-324, 0.5,   1e-12,  -0.99e-12};
    std::uniform_int_distribution<int> kind(0, 9);
    if (kind(rng) < 7) return std::uniform_real_distribution<double>(-10.0, 10.0)(rng);
    std::uniform_int_distribution<size_t> pick(0, std::size(special) - 1);
    return special[pick(rng)];
}

// Gauss-Jordan elimination one element at a time, rows left in place. On failure the working
// result rows are what the caller gets.
int32_t referenceInverse3(const K_Matrix3& in, K_Matrix3* out) {
    double a[3][3], r[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    std::memcpy(a, in.m, sizeof a);
    int pivots[3];
    bool used[3] = {false, false, false};
    for (int j = 0; j < 3; ++j) {
        int p;
        if (j == 0) {
            const double x = std::fabs(a[0][0]), y = std::fabs(a[1][0]), z = std::fabs(a[2][0]);
            p = x > y ? (x > z ? 0 : 2) : (y > z ? 1 : 2);
        } else {
            int unused[2], n = 0;
            for (int i = 0; i < 3; ++i) {
                if (!used[i] && n < 2) unused[n++] = i;
            }
            const bool first = j == 2 || std::fabs(a[unused[0]][1]) > std::fabs(a[unused[1]][1]);
            p = first ? unused[0] : unused[1];
        }
        used[p] = true;
        pivots[j] = p;
        const double v = a[p][j];
        if (-1e-20 < v && v < 1e-20) {
            std::memcpy(out->m, r, sizeof r);
            return K_ErrCannotInvert;
        }
        const double f = 1.0 / v;
        a[p][j] = 1.0;
        for (int c = j + 1; c < 3; ++c)
            a[p][c] = a[p][c] * f;
        for (double& e : r[p])
            e = e * f;
        for (int i = 0; i < 3; ++i) {
            if (i == p) continue;
            const double g = -a[i][j];
            a[i][j] = 0.0;
            for (int c = j + 1; c < 3; ++c)
                a[i][c] = a[i][c] + g * a[p][c];
            for (int c = 0; c < 3; ++c)
                r[i][c] = r[i][c] + g * r[p][c];
        }
    }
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
        std::memset(&expected, 0x5a, sizeof expected);
        std::memset(&actual, 0x5a, sizeof actual);
        const int32_t code = referenceInverse3(m, &expected);
        unsigned char flag = 7;
        ASSERT_EQ(K_InverseMatrixQuiet(&m, &actual, &flag), code) << "case " << n;
        EXPECT_EQ(flag, code == K_ErrNone ? 0 : 1) << "case " << n;
        ASSERT_TRUE(sameValues(flat(expected), flat(actual))) << "case " << n;
        singular += code != K_ErrNone;
    }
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
    for (const auto& m : cases) {
        K_Matrix3 expected, actual;
        ASSERT_EQ(referenceInverse3(m, &expected), K_ErrNone);
        ASSERT_EQ(K_InverseMatrixQuiet(&m, &actual, nullptr), K_ErrNone);
        EXPECT_TRUE(sameValues(flat(expected), flat(actual)));
    }
}

}  // namespace
