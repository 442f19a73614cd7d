// Starting and stopping the table services, for the lifecycle.
#pragma once

#include <cstddef>
#include <cstdint>

#include "K/frame.h"

namespace K {

inline constexpr size_t kCharMathTableBytes = 65536;
inline constexpr size_t kTrigTableEntries = 256;
inline constexpr size_t kTrigTableBytes = kTrigTableEntries * sizeof(float);

// The plain result of a table service that cannot get its memory.
inline constexpr int32_t kTableUnavailable = 4;

// Allocate and fill the tables into `g`'s handles: 0, or kTableUnavailable with the handles
// null and nothing left allocated.
int32_t StartFastTrig(K_Globals& g);
int32_t StartFastCharMath(K_Globals& g);

// Free the tables whose handles are not null and null the handles.
void StopFastTrig(K_Globals& g);
void StopFastCharMath(K_Globals& g);

}  // namespace K
