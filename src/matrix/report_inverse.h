// The reporting inversions are their quiet forms plus one report of a singular matrix.
#pragma once

#include <cstdint>

#include "K/frame.h"
#include "frame/sites.h"

namespace K {

template <class Matrix>
using QuietInverse = int32_t (*)(const Matrix*, Matrix*, unsigned char*);

// Inverts through `quiet` and reports a singular matrix at `site`; returns the inversion's code.
template <class Matrix>
int32_t InvertReporting(QuietInverse<Matrix> quiet, const Matrix* matrix, Matrix* result,
                        Site site) {
    unsigned char singular = 0;
    const int32_t code = quiet(matrix, result, &singular);
    if (code != K_ErrNone && singular != 0) return Kp_ReportErr(site, code, 0);
    return code;
}

}  // namespace K
