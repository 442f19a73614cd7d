// The library frame: error codes, the reporter and the message table.
#pragma once

#include <cstddef>
#include <cstdint>

#include "K/export.h"

// Error codes. 0 is success and always will be; the flat functions return these, the typed face
// throws them as `long`.
inline constexpr int32_t K_ErrNone = 0;
inline constexpr int32_t K_ErrOverflow = 4354;              // arithmetic overflow
inline constexpr int32_t K_ErrUnderflow = 4355;             // arithmetic underflow
inline constexpr int32_t K_ErrDivideByZero = 4356;          // division by zero
inline constexpr int32_t K_ErrUnrequestedService = 4357;    // math service not started by K_Birth
inline constexpr int32_t K_ErrZeroDenominator = 4358;       // a ratio with denominator 0
inline constexpr int32_t K_ErrCannotInvert = 4359;          // singular matrix
inline constexpr int32_t K_ErrCannotDecompose = 4360;       // matrix cannot be decomposed
inline constexpr int32_t K_ErrCannotCalcNormal = 4361;      // no normal vector
inline constexpr int32_t K_ErrCannotIntersectPlane = 4362;  // ray parallel to plane
inline constexpr int32_t K_ErrZeroVector = 4363;            // reserved: normalizing a zero vector
inline constexpr int32_t K_ErrHomogeneousWZero = 4364;      // divide by a homogeneous W of 0

// The message table record handed to the utility library's string cache. Each entry is a key
// "$$$/QV/K/LStr/NNNN=default text" followed by three words owned by the cache.
struct K_MessageTableEntry {
    const char* key;
    uint64_t cache[3];
};

struct K_MessageTable {
    const char* module;            // "K"
    uint64_t count;                // 42 messages plus the closing entry
    K_MessageTableEntry* entries;  // the last one has a null key
    uint64_t reserved;
};

static_assert(sizeof(K_MessageTableEntry) == 32, "the string cache reads four 64-bit words");
static_assert(offsetof(K_MessageTableEntry, cache) == 8, "the key pointer comes first");
static_assert(sizeof(K_MessageTable) == 32, "the string cache reads four 64-bit words");
static_assert(offsetof(K_MessageTable, count) == 8 && offsetof(K_MessageTable, entries) == 16 &&
                  offsetof(K_MessageTable, reserved) == 24,
              "the string cache reads module, count, entries, reserved in this order");

// The library's message table, as given to every lookup.
K_API K_MessageTable* K_G_zref;

// Reports `code` through the utility library under report number 0x110000 + site and returns
// `code` unchanged; code 0 returns 0 without any call. Codes 4354 to 4358 take the context
// message `context` into their text; 4359 to 4362 have a fixed text; any other code is reported
// as unknown with its number. Level 4 for underflow (4355), 8 for everything else. Safe to call
// from several threads: the text is composed in the calling thread's logging buffer.
K_API int32_t Kp_ReportErr(uint16_t site, int32_t code, int16_t context);

// ---------------------------------------------------------------------------------------------
// Lifecycle and the globals block.
