#include "scalar/fast_tables.h"

#include <cmath>

#include "K/scalar.h"
#include "frame/messages.h"
#include "frame/sites.h"
#include "host/host.h"

namespace {

using K::host::Handle;

constexpr uint16_t kPinnedCount = 0xFFFF;

void fillMultiply(unsigned char* table) {
    for (unsigned i = 0; i < 256; ++i) {
        for (unsigned j = 0; j < 256; ++j)
            table[i * 256 + j] = static_cast<unsigned char>((i * j + 127) / 255);
    }
}

void fillDivide(unsigned char* table) {
    for (unsigned i = 0; i < 256; ++i) {
        for (unsigned j = 0; j < 256; ++j) {
            table[i * 256 + j] = j >= i ? 255 : static_cast<unsigned char>((255 * j + i / 2) / i);
        }
    }
}

void fillTrig(float* table) {
    // The quarter wave is defined by this order: i / 255, times 2, times atan(1), in double.
    const double quarterTurn = std::atan(1.0);
    for (size_t i = 0; i < K::kTrigTableEntries; ++i)
        table[i] = static_cast<float>(std::sin(static_cast<double>(i) / 255.0 * 2.0 * quarterTurn));
}

void fillCharMath(Handle multiply, Handle divide) {
    fillMultiply(static_cast<unsigned char*>(*multiply));
    fillDivide(static_cast<unsigned char*>(*divide));
}

bool discarded(Handle handle) {
    return *handle == nullptr;
}

// A count at kPinnedCount stays there: wrapping to 0 would let a later prepare replace the
// tables under 65535 readers.
void countPrepare(uint16_t& count) {
    if (count != kPinnedCount) ++count;
}

// Returns false when there is no prepare to release.
bool countUnprepare(uint16_t& count) {
    if (count == 0) return false;
    if (count != kPinnedCount) --count;
    return true;
}

// Replaces the handles only once every new one is allocated: a failed rebuild keeps the old
// (discarded) handles, so the service stays started and a later prepare can try again.
bool rebuildCharMath(K_Globals& g) {
    const Handle multiply = K::host::allocateHandleQuiet(K::kCharMathTableBytes);
    const Handle divide = K::host::allocateHandleQuiet(K::kCharMathTableBytes);
    if (multiply == nullptr || divide == nullptr) {
        if (multiply != nullptr) K::host::freeHandle(multiply);
        if (divide != nullptr) K::host::freeHandle(divide);
        return false;
    }
    K::host::freeHandle(g.multiplyTable);
    K::host::freeHandle(g.divideTable);
    g.multiplyTable = multiply;
    g.divideTable = divide;
    fillCharMath(multiply, divide);
    return true;
}

bool rebuildTrig(K_Globals& g) {
    const Handle trig = K::host::allocateHandleQuiet(K::kTrigTableBytes);
    if (trig == nullptr) return false;
    K::host::freeHandle(g.trigTable);
    g.trigTable = trig;
    fillTrig(static_cast<float*>(*trig));
    return true;
}

void storeAvailable(unsigned char* available, bool value) {
    if (available != nullptr) *available = value ? 1 : 0;
}

}  // namespace

namespace K {

int32_t startFastTrig(K_Globals& g) {
    const Handle trig = host::allocateHandle(reportNumber(kSiteTrigTableAlloc),
                                             host::lookup(kMsgFastTableName), kTrigTableBytes);
    g.trigTable = trig;
    if (trig == nullptr) return kTableUnavailable;
    fillTrig(static_cast<float*>(*trig));
    return 0;
}

int32_t startFastCharMath(K_Globals& g) {
    const uint32_t report = reportNumber(kSiteFcmdTableAlloc);
    const Handle multiply =
        host::allocateHandle(report, host::lookup(kMsgFastTableName), kCharMathTableBytes);
    g.multiplyTable = multiply;
    g.divideTable = nullptr;
    if (multiply == nullptr) return kTableUnavailable;
    const Handle divide =
        host::allocateHandle(report, host::lookup(kMsgFastTableName), kCharMathTableBytes);
    if (divide == nullptr) {
        stopFastCharMath(g);
        return kTableUnavailable;
    }
    g.divideTable = divide;
    fillCharMath(multiply, divide);
    return 0;
}

void stopFastTrig(K_Globals& g) {
    if (g.trigTable != nullptr) host::freeHandle(g.trigTable);
    g.trigTable = nullptr;
}

void stopFastCharMath(K_Globals& g) {
    if (g.multiplyTable != nullptr) host::freeHandle(g.multiplyTable);
    g.multiplyTable = nullptr;
    if (g.divideTable != nullptr) host::freeHandle(g.divideTable);
    g.divideTable = nullptr;
}

}  // namespace K

K_API int32_t K_PrepareFCMD(unsigned char reportIfUnavailable, unsigned char noRebuild,
                            unsigned char* available, unsigned char** multiplyTable,
                            unsigned char** divideTable) {
    if (multiplyTable != nullptr) *multiplyTable = nullptr;
    if (divideTable != nullptr) *divideTable = nullptr;
    K_Globals& g = Kp_G;
    if ((g.services & K_ServiceFastCharMath) == 0 || g.multiplyTable == nullptr ||
        g.divideTable == nullptr) {
        storeAvailable(available, false);
        return Kp_ReportErr(K::kSitePrepareFcmd, K_ErrUnrequestedService, K::kCtxFastCharMath);
    }
    bool ok = true;
    if (g.charMathPrepareCount == 0 && (discarded(g.multiplyTable) || discarded(g.divideTable))) {
        ok = noRebuild == 0 && rebuildCharMath(g);
    }
    // A table discarded while counted cannot be rebuilt under its readers; say so rather than
    // hand out a null table as available.
    ok = ok && !discarded(g.multiplyTable) && !discarded(g.divideTable);
    countPrepare(g.charMathPrepareCount);
    int32_t result = 0;
    if (!ok && reportIfUnavailable != 0) {
        K::host::reportErrString(K::reportNumber(K::kSitePrepareFcmd),
                                 K::host::lookup(K::kMsgFastCharMathUnavailable));
        result = K::kTableUnavailable;
    } else {
        if (multiplyTable != nullptr)
            *multiplyTable = static_cast<unsigned char*>(*g.multiplyTable);
        if (divideTable != nullptr) *divideTable = static_cast<unsigned char*>(*g.divideTable);
    }
    storeAvailable(available, ok);
    return result;
}

K_API int32_t K_PrepareFTrig(unsigned char reportIfUnavailable, unsigned char noRebuild,
                             unsigned char* available, float** trigTable) {
    if (trigTable != nullptr) *trigTable = nullptr;
    K_Globals& g = Kp_G;
    if ((g.services & K_ServiceFastTrig) == 0 || g.trigTable == nullptr) {
        storeAvailable(available, false);
        return Kp_ReportErr(K::kSiteFastTrig, K_ErrUnrequestedService, K::kCtxFastTrig);
    }
    bool ok = true;
    if (g.trigPrepareCount == 0 && discarded(g.trigTable)) ok = noRebuild == 0 && rebuildTrig(g);
    ok = ok && !discarded(g.trigTable);
    countPrepare(g.trigPrepareCount);
    int32_t result = 0;
    if (!ok && reportIfUnavailable != 0) {
        K::host::reportErrString(K::reportNumber(K::kSiteFastTrig),
                                 K::host::lookup(K::kMsgFastTrigUnavailable));
        result = K::kTableUnavailable;
    } else if (trigTable != nullptr) {
        *trigTable = static_cast<float*>(*g.trigTable);
    }
    storeAvailable(available, ok);
    return result;
}

K_API int32_t K_UnprepareFCMD(void) {
    K_Globals& g = Kp_G;
    if ((g.services & K_ServiceFastCharMath) == 0 || g.multiplyTable == nullptr ||
        g.divideTable == nullptr) {
        return Kp_ReportErr(K::kSiteUnprepareFcmd, K_ErrUnrequestedService, K::kCtxFastCharMath);
    }
    if (!countUnprepare(g.charMathPrepareCount)) {
        K::host::reportErrString(K::reportNumber(K::kSiteUnprepareFcmd),
                                 K::host::lookup(K::kMsgFcmdUnprepare));
    }
    return 0;
}

K_API int32_t K_UnprepareFTrig(void) {
    K_Globals& g = Kp_G;
    if ((g.services & K_ServiceFastTrig) == 0 || g.trigTable == nullptr)
        return Kp_ReportErr(K::kSiteFastTrig, K_ErrUnrequestedService, K::kCtxFastTrig);
    if (!countUnprepare(g.trigPrepareCount)) {
        K::host::reportErrString(K::reportNumber(K::kSiteFastTrig),
                                 K::host::lookup(K::kMsgFastTrigUnprepare));
    }
    return 0;
}
