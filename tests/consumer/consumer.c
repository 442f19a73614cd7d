// A C program of another project: the flat face through <K/K.h>.
#include <K/K.h>
#include <stdio.h>

int main(void) {
    uint32_t started = 0;
    if (K_Birth((int32_t)K_ServiceBasic, &started) != K_ErrNone) return 1;

    K_Matrix3 m;
    K_SetIdentityMatrix(&m);
    K_TranslateMatrix(&m, 3.0, 4.0);
    K_Vector2d p = {1.0, 2.0};
    K_TransformFloatPoints(&m, 1, &p);
    K_Matrix3 inverse;
    const int32_t code = K_InverseMatrix(&m, &inverse);
    const int ok = code == K_ErrNone && p.x == 4.0 && p.y == 6.0 && inverse.m[2][0] == -3.0 &&
                   inverse.m[2][1] == -4.0;

    K_Death();
    printf("C: (1, 2) -> (%g, %g), %s\n", p.x, p.y, ok ? "as expected" : "WRONG");
    return ok ? 0 : 1;
}
