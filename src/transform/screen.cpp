/*
 * Projects points to the screen: both K_TransformPoint3DtoScreen overloads go through ToScreen,
 * which calls PointToScreenWide or PointToScreen through ScreenSteps. PointToScreen divides the
 * point through eye, returns false if it lies behind the near plane, and otherwise divides it
 * through screen·(final widened). A w' in the zero band throws rather than returning false.
 * K_TransformPoint2DtoScreen applies the two 3x3 matrices combined and never fails.
 */
#include "K/matrix.h"
#include "K/transform.h"
#include "frame/chosen_form.h"
#include "frame/sites.h"
#include "frame/typed_face.h"
#include "matrix/homogeneous.h"
#include "matrix/matrix4_steps.h"
#include "transform/near_plane.h"
#include "transform/screen_steps.h"

namespace {

using ScreenSteps =
    K::ChosenForm<decltype(&K::PointToScreen), K::PointToScreenWide, K::PointToScreen>;

// x, y and z are read out of in by value before anything is written, so out may be the same record
// as in, as the one-record overload passes.
bool ToScreen(const K_Matrix4& eye, const K_Matrix4& screen, const K_Matrix3& finalMatrix,
              const K_Vector3T<double>& in, K_Vector3T<double>* out) {
    return ScreenSteps::Call(eye, screen, finalMatrix, in.x, in.y, in.z, out);
}

}  // namespace

namespace K {

bool PointToScreen(const K_Matrix4& eye, const K_Matrix4& screen, const K_Matrix3& finalMatrix,
                   double x, double y, double z, K_Vector3T<double>* out) {
    // Starts with w = 1 so the translation row of eye applies.
    K_Vector4T<double> p(x, y, z, 1.0);
    if (!DivideByWChecked(eye, &p)) ThrowScreenWZero();
    // Returns before *out is written, so the caller's point is left unchanged.
    if (IsBehindNearPlane(p.z)) return false;
    // p.w is 1 after the divide: the eye point goes on as (x, y, z, 1).
    if (!DivideByWChecked(Matrix4Product(screen, WidenedMatrix3(finalMatrix)), &p))
        ThrowScreenWZero();
    *out = K_Vector3T<double>(p.x, p.y, p.z);
    return true;
}

[[gnu::cold, gnu::noinline]] void ThrowScreenWZero() {
    ThrowIfError(ReportHomogeneousWZero(kSiteMatrix4PointDivide));
    __builtin_unreachable();  // the code thrown is never 0
}

}  // namespace K

K_CPP_API bool K_TransformPoint2DtoScreen(const K_Matrix3& first, const K_Matrix3& second,
                                          K_Vector2T<double>* point) {
    // Works on a copy, so first is not modified.
    K_Matrix3 both = first;
    both *= second;
    both.TransformPoint(point);
    return true;
}

K_CPP_API bool K_TransformPoint3DtoScreen(const K_Matrix4& eye, const K_Matrix4& screen,
                                          const K_Matrix3& finalMatrix, K_Vector3T<double>* point) {
    return ToScreen(eye, screen, finalMatrix, *point, point);
}

K_CPP_API bool K_TransformPoint3DtoScreen(const K_Matrix4& eye, const K_Matrix4& screen,
                                          const K_Matrix3& finalMatrix, K_Vector2T<double>* point) {
    K_Vector3T<double> p;
    // The 2D point is lifted with z = 0. On false, *point is not written.
    if (!ToScreen(eye, screen, finalMatrix, K_Vector3T<double>(point->x, point->y, 0.0), &p))
        return false;
    *point = K_Vector2T<double>(p.x, p.y);
    return true;
}
