// A C++ program of another project: the flat face and the typed one through <K/K.h>.
#include <K/K.h>

#include <cstdio>

int main() {
    uint32_t started = 0;
    if (K_Birth(K_ServiceBasic, &started) != K_ErrNone) return 1;

    K_Matrix3 m;
    K_SetIdentityMatrix(&m);
    K_ScaleMatrix(&m, 2.0, 2.0, 0.0, 0.0);
    K_Vector2T<double> p(1.5, -0.5);
    K_TransformFloatPoints(&m, 1, &p);
    const K_LRect bounds = K_TransformBounds(m, K_LRect{0, 0, 3, 5});
    K_Matrix3 inverse;
    K_InverseMatrix(&m, &inverse);
    K_ConcatMatrix(&m, &inverse);
    const bool ok =
        p.x == 3.0 && p.y == -1.0 && bounds.right == 6 && bounds.bottom == 10 &&
        K_EqualMatrixWithinEpsilon(inverse, K_Matrix3{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, 1e-15);

    K_Death();
    std::printf("C++: (1.5, -0.5) -> (%g, %g), %s\n", p.x, p.y, ok ? "as expected" : "WRONG");
    return ok ? 0 : 1;
}
