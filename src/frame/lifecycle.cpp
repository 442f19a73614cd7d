#include <cstring>

#include "K/frame.h"
#include "frame/messages.h"
#include "frame/sites.h"
#include "host/host.h"
#include "scalar/fast_tables.h"

extern "C" {
K_VISIBLE K_Globals Kp_G = {};
}

namespace {

// Legacy codes of the lifecycle reports.
constexpr int32_t kLegacyImportNotBorn = 2;
constexpr int32_t kLegacyGaussian = 5;
constexpr int32_t kLegacyNotBorn = 11;
constexpr int32_t kLegacyAlreadyBorn = 12;

// The services in the order they start and stop.
constexpr uint32_t kServiceOrder[] = {K_ServiceBasic, K_ServiceFastTrig, K_ServiceFastCharMath,
                                      K_ServiceGaussian};

bool Born() {
    return Kp_G.bornMark1 == K_BornMark && Kp_G.bornMark2 == K_BornMark;
}

void ClearBornMarks() {
    Kp_G.bornMark2 = 0;
    Kp_G.bornMark1 = 0;
}

// The Gaussian table was never available; starting and stopping it only says so.
int32_t ReportGaussian(K::Site site) {
    return K::host::ReportVexoErrString(K::ReportNumber(site), kLegacyGaussian,
                                        K::host::Lookup(K::kMsgGaussianTableInit));
}

int32_t StartService(uint32_t service) {
    switch (service) {
        case K_ServiceFastTrig:
            return K::StartFastTrig(Kp_G);
        case K_ServiceFastCharMath:
            return K::StartFastCharMath(Kp_G);
        case K_ServiceGaussian:
            return ReportGaussian(K::kSiteGaussianStart);
        default:
            return 0;
    }
}

int32_t StopService(uint32_t service) {
    switch (service) {
        case K_ServiceFastTrig:
            K::StopFastTrig(Kp_G);
            return 0;
        case K_ServiceFastCharMath:
            K::StopFastCharMath(Kp_G);
            return 0;
        case K_ServiceGaussian:
            return ReportGaussian(K::kSiteGaussianStop);
        default:
            return 0;
    }
}

}  // namespace

K_API int32_t K_Birth(int32_t flags, uint32_t* services) {
    K::host::Log("Birth", "K Birth");
    if (Born())
        return K::host::ReportVexoErrString(K::ReportNumber(K::kSiteBirth), kLegacyAlreadyBorn,
                                            nullptr);

    const auto requested = static_cast<uint32_t>(flags);
    Kp_G.services = 0;
    uint32_t started = 0;
    int32_t result = 0;
    for (const uint32_t service : kServiceOrder) {
        if ((requested & service) == 0) continue;
        const int32_t status = StartService(service);
        if (status == 0) started |= service;
        if (status != 0 && result == 0) result = status;
        if (result == 0) Kp_G.services |= service;
    }
    if (services != nullptr) *services = Kp_G.services;

    if (result != 0) {
        // The library stays unborn, so no K_Death would ever free these tables.
        if ((started & K_ServiceFastTrig) != 0) K::StopFastTrig(Kp_G);
        if ((started & K_ServiceFastCharMath) != 0) K::StopFastCharMath(Kp_G);
        return result;
    }
    Kp_G.bornMark1 = K_BornMark;
    Kp_G.bornMark2 = K_BornMark;
    return 0;
}

K_API int32_t K_Death(void) {
    K::host::Log("Death", "K Death");
    if (!Born())
        return K::host::ReportVexoErrString(K::ReportNumber(K::kSiteDeath), kLegacyNotBorn,
                                            nullptr);

    int32_t result = 0;
    for (const uint32_t service : kServiceOrder) {
        if ((Kp_G.services & service) != 0) result = StopService(service);
    }
    ClearBornMarks();
    return result;
}

K_API int32_t K_GetGlobals(void* block) {
    if (!Born()) {
        return K::host::ReportVexoErrString(K::ReportNumber(K::kSiteGetGlobals), kLegacyNotBorn,
                                            nullptr);
    }
    std::memcpy(block, &Kp_G, sizeof Kp_G);
    ClearBornMarks();
    // The copy owns the tables now; handing them out from here too would outlive a K_Death of
    // whichever instance the copy is installed in.
    Kp_G.multiplyTable = nullptr;
    Kp_G.divideTable = nullptr;
    Kp_G.trigTable = nullptr;
    return 0;
}

K_API int32_t K_SetGlobals(const void* block) {
    if (Born()) {
        return K::host::ReportVexoErrString(K::ReportNumber(K::kSiteSetGlobals), kLegacyAlreadyBorn,
                                            nullptr);
    }
    std::memcpy(&Kp_G, block, sizeof Kp_G);
    if (Born()) return 0;
    return K::host::ReportVexoErrString(K::ReportNumber(K::kSiteSetGlobals), kLegacyImportNotBorn,
                                        nullptr);
}
