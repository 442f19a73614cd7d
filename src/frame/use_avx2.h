// Whether the AVX2 variants of the hot loops may run on this processor.
#pragma once

namespace K {

// True when the processor and the operating system support AVX2 and the environment variable
// K_NO_AVX2 is unset or empty. Decided once per process, on the first call; the baseline paths
// give the same bits, so the variable serves to compare and to test them.
bool UseAvx2();

}  // namespace K
