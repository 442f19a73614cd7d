#include "inputs.h"

#include <algorithm>
#include <array>
#include <utility>

namespace accuracy {

Mp3 ToMp(const K_Matrix3& a) {
    Mp3 r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r.m[i][j] = Mp(a.m[i][j]);
    return r;
}

Mp4 ToMp(const K_Matrix4& a) {
    Mp4 r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.m[i][j] = Mp(a.m[i][j]);
    return r;
}

template <int N>
bool InverseMp(const Mp (&a)[N][N], Mp (&inverse)[N][N]) {
    Mp work[N][2 * N];
    for (int i = 0; i < N; ++i) {
        for (int j = 0; j < N; ++j) {
            work[i][j] = a[i][j];
            work[i][N + j] = Mp(i == j ? 1.0 : 0.0);
        }
    }
    for (int col = 0; col < N; ++col) {
        int pivot = col;
        for (int r = col + 1; r < N; ++r)
            if (Abs(work[pivot][col]) < Abs(work[r][col])) pivot = r;
        if (work[pivot][col].IsZero()) return false;
        for (int j = 0; j < 2 * N; ++j)
            std::swap(work[col][j], work[pivot][j]);
        Mp scale = Mp(1) / work[col][col];
        for (int j = 0; j < 2 * N; ++j)
            work[col][j] *= scale;
        for (int r = 0; r < N; ++r) {
            if (r == col || work[r][col].IsZero()) continue;
            Mp factor = work[r][col];
            for (int j = 0; j < 2 * N; ++j)
                work[r][j] -= factor * work[col][j];
        }
    }
    for (int i = 0; i < N; ++i)
        for (int j = 0; j < N; ++j)
            inverse[i][j] = work[i][N + j];
    return true;
}

template <int N>
Mp ConditionNumber(const Mp (&a)[N][N], const Mp (&inverse)[N][N]) {
    auto norm = [](const Mp(&m)[N][N]) {
        Mp largest;
        for (int i = 0; i < N; ++i) {
            Mp row;
            for (int j = 0; j < N; ++j)
                row += Abs(m[i][j]);
            largest = Max(largest, row);
        }
        return largest;
    };
    return norm(a) * norm(inverse);
}

template <int N>
void DeterminantMp(const Mp (&a)[N][N], Mp* determinant, Mp* scale) {
    std::array<int, N> perm;
    for (int i = 0; i < N; ++i)
        perm[i] = i;
    *determinant = Mp();
    *scale = Mp();
    do {
        int inversions = 0;
        for (int i = 0; i < N; ++i)
            for (int j = i + 1; j < N; ++j)
                inversions += perm[i] > perm[j];
        Mp term(1);
        for (int i = 0; i < N; ++i)
            term *= a[i][perm[i]];
        *determinant += inversions % 2 ? -term : term;
        *scale += Abs(term);
    } while (std::next_permutation(perm.begin(), perm.end()));
}

template bool InverseMp<3>(const Mp (&)[3][3], Mp (&)[3][3]);
template bool InverseMp<4>(const Mp (&)[4][4], Mp (&)[4][4]);
template Mp ConditionNumber<3>(const Mp (&)[3][3], const Mp (&)[3][3]);
template Mp ConditionNumber<4>(const Mp (&)[4][4], const Mp (&)[4][4]);
template void DeterminantMp<3>(const Mp (&)[3][3], Mp*, Mp*);
template void DeterminantMp<4>(const Mp (&)[4][4], Mp*, Mp*);

void RandomOrthogonal(Random& random, int n, double* rows) {
    for (int i = 0; i < n; ++i) {
        double* row = rows + i * n;
        for (;;) {
            for (int j = 0; j < n; ++j)
                row[j] = random.Uniform(-1, 1);
            // Twice, so that the rows come out orthogonal to double precision.
            for (int pass = 0; pass < 2; ++pass) {
                for (int k = 0; k < i; ++k) {
                    double dot = 0;
                    for (int j = 0; j < n; ++j)
                        dot += row[j] * rows[k * n + j];
                    for (int j = 0; j < n; ++j)
                        row[j] -= dot * rows[k * n + j];
                }
            }
            double length = 0;
            for (int j = 0; j < n; ++j)
                length += row[j] * row[j];
            length = std::sqrt(length);
            if (length < 0.1) continue;  // nearly dependent draw: draw again
            for (int j = 0; j < n; ++j)
                row[j] /= length;
            break;
        }
    }
}

void ConditionedMatrix(Random& random, int n, double kappa, double* rows) {
    double u[16], v[16];
    RandomOrthogonal(random, n, u);
    RandomOrthogonal(random, n, v);
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            double sum = 0;
            for (int k = 0; k < n; ++k) {
                double sigma = std::pow(kappa, 0.5 - static_cast<double>(k) / (n - 1));
                sum += u[i * n + k] * sigma * v[k * n + j];
            }
            rows[i * n + j] = sum;
        }
    }
}

}  // namespace accuracy
