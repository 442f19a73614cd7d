#include "K/matrix.h"
#include "K/transform.h"
#include "frame/typed_face.h"
#include "geometry/near_plane.h"

K_CPP_API bool K_TransformPoint2DtoScreen(const K_Matrix3& first, const K_Matrix3& second,
                                          K_Vector2T<double>* point) {
    K_Matrix3 both = first;
    both *= second;
    both.TransformPoint(point);
    return true;
}

K_CPP_API bool K_TransformPoint3DtoScreen(const K_Matrix4& eye, const K_Matrix4& screen,
                                          const K_Matrix3& finalMatrix, K_Vector3T<double>* point) {
    K_Vector3T<double> p = *point;
    eye.TransformPointAndDivide(&p);
    if (K::IsBehindNearPlane(p.z)) return false;
    K_Matrix4 toScreen = screen;
    toScreen *= finalMatrix;
    toScreen.TransformPointAndDivide(&p);
    *point = p;
    return true;
}

K_CPP_API bool K_TransformPoint3DtoScreen(const K_Matrix4& eye, const K_Matrix4& screen,
                                          const K_Matrix3& finalMatrix, K_Vector2T<double>* point) {
    K_Vector3T<double> p(point->x, point->y, 0.0);
    if (!K_TransformPoint3DtoScreen(eye, screen, finalMatrix, &p)) return false;
    *point = K_Vector2T<double>(p.x, p.y);
    return true;
}
