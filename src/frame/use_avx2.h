// Whether the AVX2 variants of the hot loops may run on this processor. They exist on x86-64
// only; elsewhere the portable forms are the only ones and UseAvx2() is false.
#pragma once

#if defined(__x86_64__)
#define K_AVX2_FORMS 1
#else
#define K_AVX2_FORMS 0
#endif

#include <atomic>
#include <cstdint>

namespace K {

// 0 until the first call of UseAvx2, then kAvx2Chosen or kBaselineChosen.
inline constexpr uint8_t kAvx2Chosen = 1;
inline constexpr uint8_t kBaselineChosen = 2;
extern std::atomic<uint8_t> gAvx2Choice;

// True when the environment variable K_PORTABLE_FORMS (or its first name, K_NO_AVX2) is set and
// not empty: every operation then takes its portable form, on every processor.
bool PortableFormsForced();

// Decides, stores and returns the choice; threads that race on it store the same value.
[[gnu::cold]] bool DecideAvx2();

// True when the processor and the operating system support AVX2 and the portable forms are not
// forced. Decided once per process, on the first call; after that one load and one test. The
// baseline paths give the same bits, so the switch serves to compare and to test them.
inline bool UseAvx2() {
#if K_AVX2_FORMS
    const uint8_t choice = gAvx2Choice.load(std::memory_order_relaxed);
    return choice != 0 ? choice == kAvx2Chosen : DecideAvx2();
#else
    return false;
#endif
}

}  // namespace K
