// The near plane of eye space, a convention of the screen projection that the segment clip and
// the 3D layer outline share: a point is in front when its eye z is at least this, behind when
// below it.
#pragma once

#include <cmath>

namespace K {

inline constexpr double kNearPlaneZ = 0.1;

// z = 0.1 itself is in front; a NaN z is neither behind nor in front of anything.
inline bool IsBehindNearPlane(double z) {
    return z < kNearPlaneZ;
}

// The steps of K_Clip3DLine, inline for the 3D layer outline, which cuts four edges a frame: flags
// the ends behind the near plane and writes the point where the segment crosses it, or (0, 0, 0)
// when both ends lie on the same side.
inline void ClipToNearPlane(const double* p0, const double* p1, unsigned char* p0Clipped,
                            unsigned char* p1Clipped, double* clipped) {
    const double a0[3] = {p0[0], p0[1], p0[2]};
    const double a1[3] = {p1[0], p1[1], p1[2]};
    const bool behind0 = IsBehindNearPlane(a0[2]);
    const bool behind1 = IsBehindNearPlane(a1[2]);
    *p0Clipped = behind0 ? 1 : 0;
    *p1Clipped = behind1 ? 1 : 0;
    if (behind0 == behind1) {
        clipped[0] = 0.0;
        clipped[1] = 0.0;
        clipped[2] = 0.0;
        return;
    }
    // Choosing by the flag rather than by comparing the z values keeps a NaN end from being
    // taken for the one behind.
    const double* a = behind0 ? a0 : a1;
    const double* b = behind0 ? a1 : a0;
    const double t = (kNearPlaneZ - a[2]) / std::fabs(b[2] - a[2]);
    const double x = a[0] + (b[0] - a[0]) * t;
    const double y = a[1] + (b[1] - a[1]) * t;
    const double z = a[2] + (b[2] - a[2]) * t;
    clipped[0] = x;
    clipped[1] = y;
    clipped[2] = z;
}

}  // namespace K
