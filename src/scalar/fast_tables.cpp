/*
 * Builds three lookup tables in host handles held in the globals: a 256×256 byte product table, a
 * 256×256 byte quotient table, and a 256-entry quarter-wave sine table. The Start functions
 * allocate and fill them when a service starts, and the Stop functions free them. The Prepare and
 * Unprepare calls count readers and hand out the table pointers. When no prepare is outstanding
 * and a table's block has been discarded, a prepare reallocates and refills it; a table with
 * readers counted is never replaced.
 */
#include "scalar/fast_tables.h"

#include <cmath>

#include "K/scalar.h"
#include "frame/messages.h"
#include "frame/sites.h"
#include "host/host.h"

namespace {

using K::host::Handle;

// A prepare count that reaches this value is neither raised nor lowered again, so the tables under
// it are never rebuilt.
constexpr uint16_t kPinnedCount = 0xFFFF;

// Products of two 0..255 values scaled by 255 and rounded to nearest: row i, column j holds (i·j +
// 127) / 255. For example, 128·128 gives 16511 / 255 = 64.
void FillMultiply(unsigned char* table) {
    for (unsigned i = 0; i < 256; ++i) {
        for (unsigned j = 0; j < 256; ++j)
            table[i * 256 + j] = static_cast<unsigned char>((i * j + 127) / 255);
    }
}

// Row i is the divisor and column j the dividend: j / i scaled to 255, rounded to nearest, and
// saturating at 255 when j ≥ i. Row 0 therefore holds 255 throughout and never divides. For
// example, i = 200, j = 100 gives (25500 + 100) / 200 = 128.
void FillDivide(unsigned char* table) {
    for (unsigned i = 0; i < 256; ++i) {
        for (unsigned j = 0; j < 256; ++j) {
            table[i * 256 + j] = j >= i ? 255 : static_cast<unsigned char>((255 * j + i / 2) / i);
        }
    }
}

// Entry i is sin(i / 255 · pi/2), so the table runs from 0 at i = 0 up to 1 at i = 255.
void FillTrig(float* table) {
    // The quarter wave is defined by this order: i / 255, times 2, times atan(1), in double.
    const double quarterTurn = std::atan(1.0);
    for (size_t i = 0; i < K::kTrigTableEntries; ++i)
        table[i] = static_cast<float>(std::sin(static_cast<double>(i) / 255.0 * 2.0 * quarterTurn));
}

// Both handles are dereferenced to reach their blocks, so neither may be null or discarded here.
void FillCharMath(Handle multiply, Handle divide) {
    FillMultiply(static_cast<unsigned char*>(*multiply));
    FillDivide(static_cast<unsigned char*>(*divide));
}

// The handle itself remains but its block pointer reads null; prepare treats this as a discarded
// table.
bool Discarded(Handle handle) {
    return *handle == nullptr;
}

// A count at kPinnedCount stays there: wrapping to 0 would let a later prepare replace the
// tables under 65535 readers.
void CountPrepare(uint16_t& count) {
    if (count != kPinnedCount) ++count;
}

// Returns false when there is no prepare to release.
bool CountUnprepare(uint16_t& count) {
    if (count == 0) return false;
    if (count != kPinnedCount) --count;
    return true;
}

// Replaces the handles only once every new one is allocated: a failed rebuild keeps the old
// (discarded) handles, so the service stays started and a later prepare can try again.
bool RebuildCharMath(K_Globals& g) {
    const Handle multiply = K::host::AllocateHandleQuiet(K::kCharMathTableBytes);
    const Handle divide = K::host::AllocateHandleQuiet(K::kCharMathTableBytes);
    if (multiply == nullptr || divide == nullptr) {
        if (multiply != nullptr) K::host::FreeHandle(multiply);
        if (divide != nullptr) K::host::FreeHandle(divide);
        return false;
    }
    K::host::FreeHandle(g.multiplyTable);
    K::host::FreeHandle(g.divideTable);
    g.multiplyTable = multiply;
    g.divideTable = divide;
    // The new blocks are filled only after the globals point at them; the old handles were freed
    // first, discarded or not.
    FillCharMath(multiply, divide);
    return true;
}

// The same rule as for the char math tables applies: the old handle is freed only once the new one
// exists.
bool RebuildTrig(K_Globals& g) {
    const Handle trig = K::host::AllocateHandleQuiet(K::kTrigTableBytes);
    if (trig == nullptr) return false;
    K::host::FreeHandle(g.trigTable);
    g.trigTable = trig;
    FillTrig(static_cast<float*>(*trig));
    return true;
}

// The available flag is optional for the caller.
void StoreAvailable(unsigned char* available, bool value) {
    if (available != nullptr) *available = value ? 1 : 0;
}

}  // namespace

namespace K {

int32_t StartFastTrig(K_Globals& g) {
    const Handle trig = host::AllocateHandle(ReportNumber(kSiteTrigTableAlloc),
                                             host::Lookup(kMsgFastTableName), kTrigTableBytes);
    // The handle is stored even when null, so a failed start leaves trigTable null and
    // StopFastTrig frees nothing.
    g.trigTable = trig;
    if (trig == nullptr) return kTableUnavailable;
    FillTrig(static_cast<float*>(*trig));
    return 0;
}

int32_t StartFastCharMath(K_Globals& g) {
    const uint32_t report = ReportNumber(kSiteFcmdTableAlloc);
    const Handle multiply =
        host::AllocateHandle(report, host::Lookup(kMsgFastTableName), kCharMathTableBytes);
    g.multiplyTable = multiply;
    // divideTable is nulled before the second allocation so that StopFastCharMath, on that
    // failure, frees only the multiply handle.
    g.divideTable = nullptr;
    if (multiply == nullptr) return kTableUnavailable;
    const Handle divide =
        host::AllocateHandle(report, host::Lookup(kMsgFastTableName), kCharMathTableBytes);
    if (divide == nullptr) {
        StopFastCharMath(g);
        return kTableUnavailable;
    }
    g.divideTable = divide;
    FillCharMath(multiply, divide);
    return 0;
}

void StopFastTrig(K_Globals& g) {
    if (g.trigTable != nullptr) host::FreeHandle(g.trigTable);
    g.trigTable = nullptr;
}

void StopFastCharMath(K_Globals& g) {
    if (g.multiplyTable != nullptr) host::FreeHandle(g.multiplyTable);
    g.multiplyTable = nullptr;
    if (g.divideTable != nullptr) host::FreeHandle(g.divideTable);
    g.divideTable = nullptr;
}

}  // namespace K

K_API int32_t K_PrepareFCMD(unsigned char reportIfUnavailable, unsigned char noRebuild,
                            unsigned char* available, unsigned char** multiplyTable,
                            unsigned char** divideTable) {
    // The outputs are cleared first so that the early return leaves them null.
    if (multiplyTable != nullptr) *multiplyTable = nullptr;
    if (divideTable != nullptr) *divideTable = nullptr;
    K_Globals& g = Kp_G;
    if ((g.services & K_ServiceFastCharMath) == 0 || g.multiplyTable == nullptr ||
        g.divideTable == nullptr) {
        StoreAvailable(available, false);
        return Kp_ReportErr(K::kSitePrepareFcmd, K_ErrUnrequestedService, K::kCtxFastCharMath);
    }
    bool ok = true;
    // Tables may be replaced only with no prepare outstanding; a nonzero noRebuild turns a
    // discarded table into an unavailable one instead.
    if (g.charMathPrepareCount == 0 && (Discarded(g.multiplyTable) || Discarded(g.divideTable))) {
        ok = noRebuild == 0 && RebuildCharMath(g);
    }
    // A table discarded while counted cannot be rebuilt under its readers; say so rather than
    // hand out a null table as available.
    ok = ok && !Discarded(g.multiplyTable) && !Discarded(g.divideTable);
    // The count rises whether or not the tables are available, so each prepare, including an
    // unavailable one, needs its own unprepare.
    CountPrepare(g.charMathPrepareCount);
    int32_t result = 0;
    // Without reportIfUnavailable the pointers are still written (null for a discarded table), and
    // only available tells the caller.
    if (!ok && reportIfUnavailable != 0) {
        K::host::ReportErrString(K::ReportNumber(K::kSitePrepareFcmd),
                                 K::host::Lookup(K::kMsgFastCharMathUnavailable));
        result = K::kTableUnavailable;
    } else {
        if (multiplyTable != nullptr)
            *multiplyTable = static_cast<unsigned char*>(*g.multiplyTable);
        if (divideTable != nullptr) *divideTable = static_cast<unsigned char*>(*g.divideTable);
    }
    StoreAvailable(available, ok);
    return result;
}

K_API int32_t K_PrepareFTrig(unsigned char reportIfUnavailable, unsigned char noRebuild,
                             unsigned char* available, float** trigTable) {
    if (trigTable != nullptr) *trigTable = nullptr;
    K_Globals& g = Kp_G;
    if ((g.services & K_ServiceFastTrig) == 0 || g.trigTable == nullptr) {
        StoreAvailable(available, false);
        return Kp_ReportErr(K::kSiteFastTrig, K_ErrUnrequestedService, K::kCtxFastTrig);
    }
    bool ok = true;
    // The trig table follows the same rules as the char math tables: it is rebuilt only when
    // uncounted and discarded, and the count rises regardless of the outcome.
    if (g.trigPrepareCount == 0 && Discarded(g.trigTable)) ok = noRebuild == 0 && RebuildTrig(g);
    ok = ok && !Discarded(g.trigTable);
    CountPrepare(g.trigPrepareCount);
    int32_t result = 0;
    if (!ok && reportIfUnavailable != 0) {
        K::host::ReportErrString(K::ReportNumber(K::kSiteFastTrig),
                                 K::host::Lookup(K::kMsgFastTrigUnavailable));
        result = K::kTableUnavailable;
    } else if (trigTable != nullptr) {
        *trigTable = static_cast<float*>(*g.trigTable);
    }
    StoreAvailable(available, ok);
    return result;
}

K_API int32_t K_UnprepareFCMD(void) {
    K_Globals& g = Kp_G;
    if ((g.services & K_ServiceFastCharMath) == 0 || g.multiplyTable == nullptr ||
        g.divideTable == nullptr) {
        return Kp_ReportErr(K::kSiteUnprepareFcmd, K_ErrUnrequestedService, K::kCtxFastCharMath);
    }
    // An unprepare with no prepare counted is reported through the host's string report, yet the
    // call still returns 0.
    if (!CountUnprepare(g.charMathPrepareCount)) {
        K::host::ReportErrString(K::ReportNumber(K::kSiteUnprepareFcmd),
                                 K::host::Lookup(K::kMsgFcmdUnprepare));
    }
    return 0;
}

K_API int32_t K_UnprepareFTrig(void) {
    K_Globals& g = Kp_G;
    if ((g.services & K_ServiceFastTrig) == 0 || g.trigTable == nullptr)
        return Kp_ReportErr(K::kSiteFastTrig, K_ErrUnrequestedService, K::kCtxFastTrig);
    // As with the char math tables, an unmatched unprepare is reported but returns 0.
    if (!CountUnprepare(g.trigPrepareCount)) {
        K::host::ReportErrString(K::ReportNumber(K::kSiteFastTrig),
                                 K::host::Lookup(K::kMsgFastTrigUnprepare));
    }
    return 0;
}
