// The near plane of eye space, shared by the segment clip, the screen projection and the 3D layer
// outline: a point is in front when its eye z is at least this, behind when below it.
#pragma once

namespace K {

inline constexpr double kNearPlaneZ = 0.1;

// z = 0.1 itself is in front; a NaN z is neither behind nor in front of anything.
inline bool IsBehindNearPlane(double z) {
    return z < kNearPlaneZ;
}

}  // namespace K
