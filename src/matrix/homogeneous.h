// The one failure of the checked homogeneous divides of the matrix classes.
#pragma once

#include <cstdint>

#include "K/frame.h"
#include "frame/reports.h"

namespace K {

// Reports "homogeneous point has W=0" at `site` and returns the code to throw.
inline int32_t ReportHomogeneousWZero(Site site) {
    ReportMessage(site, kMsgHomogeneousWZero);
    return K_ErrHomogeneousWZero;
}

}  // namespace K
