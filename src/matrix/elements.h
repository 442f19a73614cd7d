// Element-wise rules shared by the 3x3 and 4x4 classes.
#pragma once

#include <cmath>
#include <cstring>

namespace K {

template <int N>
using Elements = double[N][N];

// Byte for byte: +0 and -0 differ, a NaN equals the same NaN.
template <int N>
bool SameBytes(const Elements<N>& a, const Elements<N>& b) {
    return std::memcmp(a, b, sizeof(Elements<N>)) == 0;
}

// a := a + b and a := a - b in storage order; b may be a.
template <int N>
void AddElements(Elements<N>& a, const Elements<N>& b) {
    for (int r = 0; r < N; ++r) {
        for (int c = 0; c < N; ++c)
            a[r][c] = a[r][c] + b[r][c];
    }
}

template <int N>
void SubtractElements(Elements<N>& a, const Elements<N>& b) {
    for (int r = 0; r < N; ++r) {
        for (int c = 0; c < N; ++c)
            a[r][c] = a[r][c] - b[r][c];
    }
}

// False at the first element, in storage order, farther than epsilon from the identity's (or
// from 0). Written as "farther than", so that a NaN element or epsilon never fails.
template <int N>
bool IsIdentityWithin(const Elements<N>& a, double epsilon) {
    for (int r = 0; r < N; ++r) {
        for (int c = 0; c < N; ++c) {
            if (std::fabs(a[r][c] - (r == c ? 1.0 : 0.0)) > epsilon) return false;
        }
    }
    return true;
}

template <int N>
bool IsZeroWithin(const Elements<N>& a, double epsilon) {
    for (int r = 0; r < N; ++r) {
        for (int c = 0; c < N; ++c) {
            if (std::fabs(a[r][c]) > epsilon) return false;
        }
    }
    return true;
}

}  // namespace K
