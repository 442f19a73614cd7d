// The peer libraries over K's matrices. K's row-major matrix with row vectors (p' = p·M) is, byte
// for byte, GLM's column-major matrix for column vectors (p' = M^T·p): the same memory is the
// same transform in both. Eigen maps the memory as a row-major matrix and multiplies row vectors
// from the left, as K does.
#pragma once

#include <Eigen/Dense>
#include <Eigen/Geometry>
#include <glm/glm.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "K/matrix.h"

namespace accuracy {

template <int N>
using EigenRow = Eigen::Matrix<double, N, N, Eigen::RowMajor>;
using EigenRow3 = EigenRow<3>;
using EigenRow4 = EigenRow<4>;

inline Eigen::Map<const EigenRow3> ToEigen(const K_Matrix3& m) {
    return Eigen::Map<const EigenRow3>(&m.m[0][0]);
}
inline Eigen::Map<const EigenRow4> ToEigen(const K_Matrix4& m) {
    return Eigen::Map<const EigenRow4>(&m.m[0][0]);
}
inline glm::dmat3 ToGlm(const K_Matrix3& m) {
    return glm::make_mat3(&m.m[0][0]);
}
inline glm::dmat4 ToGlm(const K_Matrix4& m) {
    return glm::make_mat4(&m.m[0][0]);
}

inline K_Matrix3 FromEigen(const EigenRow3& e) {
    K_Matrix3 r;
    Eigen::Map<EigenRow3>(&r.m[0][0]) = e;
    return r;
}
inline K_Matrix4 FromEigen(const EigenRow4& e) {
    K_Matrix4 r;
    Eigen::Map<EigenRow4>(&r.m[0][0]) = e;
    return r;
}
inline K_Matrix3 FromGlm(const glm::dmat3& g) {
    K_Matrix3 r;
    const double* p = glm::value_ptr(g);
    for (int i = 0; i < 9; ++i)
        (&r.m[0][0])[i] = p[i];
    return r;
}
inline K_Matrix4 FromGlm(const glm::dmat4& g) {
    K_Matrix4 r;
    const double* p = glm::value_ptr(g);
    for (int i = 0; i < 16; ++i)
        (&r.m[0][0])[i] = p[i];
    return r;
}

}  // namespace accuracy
