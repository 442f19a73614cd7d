// The library frame: error codes, the reporter and the message table, the lifecycle and globals
// block, and the fast lookup tables its services build.
#pragma once

#include <stddef.h>
#include <stdint.h>

#ifndef __cplusplus
#include <assert.h>  // static_assert
#endif

#include "K/export.h"

// Error codes. 0 is success and always will be; the flat functions return these, the typed face
// throws them as `long`.
#define K_ErrNone 0
#define K_ErrOverflow 4354              // arithmetic overflow
#define K_ErrUnderflow 4355             // arithmetic underflow
#define K_ErrDivideByZero 4356          // division by zero
#define K_ErrUnrequestedService 4357    // math service not started by K_Birth
#define K_ErrZeroDenominator 4358       // a ratio with denominator 0
#define K_ErrCannotInvert 4359          // singular matrix
#define K_ErrCannotDecompose 4360       // matrix cannot be decomposed
#define K_ErrCannotCalcNormal 4361      // no normal vector
#define K_ErrCannotIntersectPlane 4362  // ray parallel to plane
#define K_ErrZeroVector 4363            // reserved: normalizing a zero vector
#define K_ErrHomogeneousWZero 4364      // divide by a homogeneous W of 0

// The message table record handed to the utility library's string cache. Each entry is a key
// "$$$/QV/K/LStr/NNNN=default text" followed by three words owned by the cache.
typedef struct K_MessageTableEntry {
    const char* key;
    uint64_t cache[3];
} K_MessageTableEntry;

// The table itself: the module's name, the number of entries and the entries.
typedef struct K_MessageTable {
    const char* module;            // "K"
    uint64_t count;                // 42 messages plus the closing entry
    K_MessageTableEntry* entries;  // the last one has a null key
    uint64_t reserved;
} K_MessageTable;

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
//
// All of the library's state is one process-wide block of 56 bytes, exported as Kp_G. Its layout
// is also the format K_GetGlobals hands out and K_SetGlobals takes back, so a second loaded
// instance can take over a started library's services and tables. None of these functions, nor
// the prepare and unprepare calls of the fast tables, takes a lock: the host serialises them.

// Both born marks hold this while the library is born.
#define K_BornMark 0x27182818u

// Service bits of K_Birth's flags and of the services mask. Other bits are ignored.
#define K_ServiceBasic 0x1u         // nothing to start or stop
#define K_ServiceFastTrig 0x2u      // the quarter-sine table
#define K_ServiceFastCharMath 0x4u  // the 8-bit multiply and divide tables
#define K_ServiceGaussian 0x8u      // not available: always reported

// Where pointers have 4 bytes (WebAssembly), each handle of the globals block is followed by 4
// bytes that stay zero, so that the handles keep the 8-byte slots of 64-bit targets and the block
// its layout on every target.
#if UINTPTR_MAX == 0xFFFFFFFFu
#define K_HANDLE_SLOT_REST(name) uint32_t name;
#else
#define K_HANDLE_SLOT_REST(name)
#endif

// The globals block: the born marks, the services started, the tables they built and how many
// prepare calls hold each table.
typedef struct K_Globals {
    uint32_t bornMark1;
    uint32_t services;  // the services started by the last K_Birth
    uint64_t reserved1;
    void** multiplyTable;  // utility-library handles; null when the table does not exist
    K_HANDLE_SLOT_REST(multiplyTableRest)
    void** divideTable;
    K_HANDLE_SLOT_REST(divideTableRest)
    uint64_t reserved2;
    void** trigTable;
    K_HANDLE_SLOT_REST(trigTableRest)
    uint32_t bornMark2;
    uint16_t charMathPrepareCount;  // outstanding K_PrepareFCMD calls
    uint16_t trigPrepareCount;      // outstanding K_PrepareFTrig calls
} K_Globals;

static_assert(sizeof(K_Globals) == 56, "K_GetGlobals and K_SetGlobals move exactly 56 bytes");
static_assert(offsetof(K_Globals, bornMark1) == 0 && offsetof(K_Globals, services) == 4,
              "a block handed to another instance would be read with the wrong born mark");
static_assert(offsetof(K_Globals, reserved1) == 8 && offsetof(K_Globals, reserved2) == 32,
              "the reserved words keep the handles where another instance reads them");
static_assert(offsetof(K_Globals, multiplyTable) == 16 && offsetof(K_Globals, divideTable) == 24 &&
                  offsetof(K_Globals, trigTable) == 40,
              "another instance would free or hand out the wrong table handles");
static_assert(offsetof(K_Globals, bornMark2) == 48,
              "a block handed to another instance would be read with the wrong born mark");
static_assert(offsetof(K_Globals, charMathPrepareCount) == 52 &&
                  offsetof(K_Globals, trigPrepareCount) == 54,
              "another instance would rebuild tables that callers are still reading");

// The globals block itself. Zero at load.
K_API K_Globals Kp_G;

// Writes the log entry "K Birth", then starts the services named by the bits 0x1, 0x2, 0x4, 0x8
// of `flags`, in that order, and marks the library born if all of them started.
// - Already born: reported through the utility library with legacy code 12 and its result is
//   returned; nothing changes and `services` is not written.
// - A table allocation that fails gives 4 (the allocator reports it); the Gaussian table (0x8)
//   is always reported as unavailable and its reporter's result is returned when nonzero.
// After the first failure the remaining requested services are still started but no longer
// recorded, and the library stays unborn; every table built by the failed call is released
// before it returns, so nothing is left allocated. The result is the first failure.
// `services` (may be null) receives the mask of the services recorded.
K_API int32_t K_Birth(int32_t flags, uint32_t* services);

// Writes the log entry "K Death", then stops the recorded services in the order of K_Birth
// (freeing their tables) and clears both born marks; the mask and prepare counts keep their
// values. Returns the result of the last service stopped (0 unless the Gaussian bit was
// recorded). Not born: reported with legacy code 11 and the reporter's result is returned.
K_API int32_t K_Death(void);

// Copies the 56-byte globals block to `block` (any alignment) and leaves the library unborn.
// The copy owns the tables it names: the library forgets their handles, so that no prepare call
// of this instance hands out a table that the copy's new owner may free. Not born: reported with
// legacy code 11, the reporter's result is returned and `block` is not written.
K_API int32_t K_GetGlobals(void* block);

// Copies 56 bytes from `block` (any alignment) over the globals block. Returns 0 and the library
// is born with the block's services, tables and counts when both born marks of the copy hold
// K_BornMark. Otherwise the copy stays in place, the library stays unborn and the call is
// reported with legacy code 2. Already born: reported with legacy code 12 and nothing changes.
// Either report's result is returned unchanged. The block is trusted: its handles must be live
// handles of the utility library or null.
K_API int32_t K_SetGlobals(const void* block);

// ---------------------------------------------------------------------------------------------
// Fast lookup tables.
//
// Two optional services started by K_Birth build tables that callers read directly:
// - fast character math (K_ServiceFastCharMath): two tables of 65536 bytes indexed by
//   i·256 + j for bytes i and j: multiply[i·256 + j] = (i·j + 127) / 255, the product scaled to
//   255 and rounded; divide[i·256 + j] = 255 when j >= i, else (255·j + i/2) / i, the quotient
//   j / i scaled to 255 and rounded (so the whole row i = 0 is 255);
// - fast trig (K_ServiceFastTrig): 256 floats, entry i = sin(i / 255 · π/2) computed in double,
//   0 at i = 0 up to 1 at i = 255.
// Any index built from two bytes is in range; the library itself never reads the tables.
//
// Bracket every use with a prepare and an unprepare of the same service. While a service's
// prepare count is above 0 its tables stay where they are; at 0 the utility library may discard
// their memory, and the next prepare rebuilds them. The tables are read-only once built, so any
// number of threads may read them between a prepare and its unprepare; prepare and unprepare
// themselves change the globals block and are serialised by the host like K_Birth.
//
// Counts: each prepare on a started service counts once, also when it cannot provide the
// tables, and must be matched by one unprepare. A count that reaches 65535 stays there: the
// tables are then pinned, never tested or rebuilt, rather than wrapping to 0 under their
// readers. An unprepare that finds the count at 0 leaves it at 0 and reports "unprepare without
// prepare" (result 0), so an unbalanced call cannot leave the tables unprotected. K_Death keeps
// the counts, and the next K_Birth starts from them.

// Hands out the fast character math tables.
// - Service not started (or stopped): error 4357 reported, outputs null, *available = 0, the
//   count unchanged.
// - Otherwise counts the call. At count 0 a discarded table is rebuilt (both tables are
//   replaced) unless `noRebuild`. When the tables cannot be provided (`noRebuild`, no memory,
//   or a table discarded while counted), *available = 0 and, with `reportIfUnavailable`, "fast
//   character math will be unavailable." is reported, the outputs stay null and the result is
//   4; without it the result is 0 and each output gets its table's address, null where the table
//   has none.
// `available`, `multiplyTable` and `divideTable` may each be null.
K_API int32_t K_PrepareFCMD(unsigned char reportIfUnavailable, unsigned char noRebuild,
                            unsigned char* available, unsigned char** multiplyTable,
                            unsigned char** divideTable);
// The same for the fast trig table; reports "fast trig will be unavailable.".
K_API int32_t K_PrepareFTrig(unsigned char reportIfUnavailable, unsigned char noRebuild,
                             unsigned char* available, float** trigTable);

// Releases one prepare: 0, or error 4357 reported when the service is not running.
K_API int32_t K_UnprepareFCMD(void);
K_API int32_t K_UnprepareFTrig(void);
