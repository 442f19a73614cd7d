// The one failure of the checked homogeneous divides of the matrix classes.
#pragma once

#include <cstdint>

#include "K/frame.h"
#include "frame/messages.h"
#include "frame/sites.h"
#include "host/host.h"

namespace K {

// Reports "homogeneous point has W=0" at `site` and returns the code to throw.
inline int32_t ReportHomogeneousWZero(Site site) {
    host::reportErrString(reportNumber(site), host::lookup(kMsgHomogeneousWZero));
    return K_ErrHomogeneousWZero;
}

}  // namespace K
