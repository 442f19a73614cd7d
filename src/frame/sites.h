// Report sites: each report names where it comes from as 0x110000 + site.
#pragma once

#include <cstdint>

namespace K {

inline constexpr uint32_t kReportBase = 0x110000;

enum Site : uint16_t {
    kSiteFix24Mul = 8,
    kSiteFix24Ratio = 9,
    kSiteRatioAddSub = 16,
    kSiteRatioMulDiv = 17,
    kSiteConvRatio = 18,
    kSiteShortConvRatio = 19,
    kSiteBirth = 20,
    kSiteDeath = 21,
    kSiteGetGlobals = 22,
    kSiteSetGlobals = 23,
    kSiteClipRatio = 24,
    kSiteTrigTableAlloc = 25,
    kSiteFcmdTableAlloc = 27,
    kSiteGaussianStart = 29,
    kSiteGaussianStop = 30,
    kSitePrepareFcmd = 31,
    kSiteUnprepareFcmd = 32,
    kSiteInverseMatrix = 35,
    kSiteTransformPoints = 38,
    kSiteTransformFixPoints = 39,
    kSiteFastTrig = 42,
    kSiteMatrix4 = 45,  // 4x4 inverse, normal matrix, decomposition
    kSiteRotateMatrix4 = 46,
    kSiteRayIntersectPlane = 47,
    kSiteMatrix3PointDivide = 57,
    kSiteMatrix3PointsDivide = 58,
    kSiteMatrix4PointDivide = 59,
    kSiteMatrix4PointsDivide = 60,
};

constexpr uint32_t ReportNumber(Site site) {
    return kReportBase + site;
}

// Every report of the library is made at this level, except underflow (4).
inline constexpr int32_t kLevelError = 8;
inline constexpr int32_t kLevelUnderflow = 4;

}  // namespace K
