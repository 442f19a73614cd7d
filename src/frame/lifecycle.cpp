#include <cstring>

#include "K/frame.h"
#include "frame/fast_tables.h"
#include "frame/messages.h"
#include "frame/reports.h"
#include "frame/sites.h"
#include "host/host.h"

extern "C" {
K_VISIBLE K_Globals Kp_G = {};
}

namespace {

// Legacy codes of the lifecycle reports.
constexpr int32_t kLegacyImportNotBorn = 2;
constexpr int32_t kLegacyGaussian = 5;
constexpr int32_t kLegacyNotBorn = 11;
constexpr int32_t kLegacyAlreadyBorn = 12;

// Both lifecycle entries go to the log under this number and module.
constexpr int32_t kLogNumber = 10;
constexpr const char* kLogModule = "K";

// The services in the order they start and stop: the basic one does nothing, a table service
// builds and frees its tables, and the Gaussian table, never available, only says so.
struct Service {
    uint32_t bit;
    const K::TableService* tables;
    bool unavailable;
};

constexpr Service kServices[] = {
    {K_ServiceBasic, nullptr, false},
    {K_ServiceFastTrig, &K::kFastTrigService, false},
    {K_ServiceFastCharMath, &K::kFastCharMathService, false},
    {K_ServiceGaussian, nullptr, true},
};

bool Born() {
    return Kp_G.bornMark1 == K_BornMark && Kp_G.bornMark2 == K_BornMark;
}

void ClearBornMarks() {
    Kp_G.bornMark2 = 0;
    Kp_G.bornMark1 = 0;
}

int32_t ReportGaussian(K::Site site) {
    return K::ReportLegacy(site, kLegacyGaussian, K::MessageText(K::kMsgGaussianTableInit));
}

int32_t StartService(const Service& service) {
    if (service.unavailable) return ReportGaussian(K::kSiteGaussianStart);
    return service.tables != nullptr ? K::StartTables(*service.tables, Kp_G) : 0;
}

int32_t StopService(const Service& service) {
    if (service.unavailable) return ReportGaussian(K::kSiteGaussianStop);
    if (service.tables != nullptr) K::StopTables(*service.tables, Kp_G);
    return 0;
}

}  // namespace

K_API int32_t K_Birth(int32_t flags, uint32_t* services) {
    K::host::Log(kLogNumber, kLogModule, "Birth", "K Birth");
    if (Born()) return K::ReportLegacy(K::kSiteBirth, kLegacyAlreadyBorn, nullptr);

    const auto requested = static_cast<uint32_t>(flags);
    Kp_G.services = 0;
    uint32_t started = 0;
    int32_t result = 0;
    for (const Service& service : kServices) {
        if ((requested & service.bit) == 0) continue;
        const int32_t status = StartService(service);
        if (status == 0) started |= service.bit;
        if (status != 0 && result == 0) result = status;
        if (result == 0) Kp_G.services |= service.bit;
    }
    if (services != nullptr) *services = Kp_G.services;

    if (result != 0) {
        // The library stays unborn, so no K_Death would ever free these tables.
        for (const Service& service : kServices) {
            if ((started & service.bit) != 0 && service.tables != nullptr)
                K::StopTables(*service.tables, Kp_G);
        }
        return result;
    }
    Kp_G.bornMark1 = K_BornMark;
    Kp_G.bornMark2 = K_BornMark;
    return 0;
}

K_API int32_t K_Death(void) {
    K::host::Log(kLogNumber, kLogModule, "Death", "K Death");
    if (!Born()) return K::ReportLegacy(K::kSiteDeath, kLegacyNotBorn, nullptr);

    int32_t result = 0;
    for (const Service& service : kServices) {
        if ((Kp_G.services & service.bit) != 0) result = StopService(service);
    }
    ClearBornMarks();
    return result;
}

K_API int32_t K_GetGlobals(void* block) {
    if (!Born()) return K::ReportLegacy(K::kSiteGetGlobals, kLegacyNotBorn, nullptr);
    std::memcpy(block, &Kp_G, sizeof Kp_G);
    ClearBornMarks();
    // The copy owns the tables now; handing them out from here too would outlive a K_Death of
    // whichever instance the copy is installed in.
    for (const Service& service : kServices) {
        if (service.tables != nullptr) K::ForgetTables(*service.tables, Kp_G);
    }
    return 0;
}

K_API int32_t K_SetGlobals(const void* block) {
    if (Born()) return K::ReportLegacy(K::kSiteSetGlobals, kLegacyAlreadyBorn, nullptr);
    std::memcpy(&Kp_G, block, sizeof Kp_G);
    if (Born()) return 0;
    return K::ReportLegacy(K::kSiteSetGlobals, kLegacyImportNotBorn, nullptr);
}
