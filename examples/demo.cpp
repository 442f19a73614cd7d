// Composes, classifies and inverts 2D layer transforms, then shows what a singular matrix's
// report looks like from the host's side.
#include <cstdio>

#include "K/K.h"
#include "WTest.h"

namespace {

const char* typeName(int32_t type) {
    static const char* const names[] = {"identity",        "translation", "scale",
                                        "scale+translate", "affine",      "perspective"};
    return type >= 0 && type <= 5 ? names[type] : "?";
}

void show(const char* title, const K_Matrix3& m) {
    int32_t type = 0;
    K_GetMatrixType(&m, &type);
    std::printf("%s  [%s]\n", title, typeName(type));
    for (const auto& row : m.m)
        std::printf("    %10.4f %10.4f %12.5g\n", row[0], row[1], row[2]);
}

}  // namespace

int main() {
    // A layer placed at (100, 50), scaled 2x about its centre (32, 32), then turned 30 degrees
    // about the same centre: each call appends after what the matrix already does.
    K_Matrix3 layer;
    K_SetIdentityMatrix(&layer);
    show("identity", layer);
    K_TranslateMatrix(&layer, 100.0, 50.0);
    show("translated by (100, 50)", layer);
    K_ScaleMatrix(&layer, 2.0, 2.0, 132.0, 82.0);
    show("scaled 2x about the layer centre", layer);
    K_RotateMatrix(&layer, 30.0, 132.0, 82.0);
    show("rotated 30 degrees about the centre", layer);

    K_Matrix3 inverse;
    if (K_InverseMatrix(&layer, &inverse) == 0) show("inverse (screen to layer)", inverse);
    std::printf(
        "  (classification compares exactly: the rounding left in the projective column\n"
        "   makes the inverse read as perspective)\n");

    K_Matrix3 roundTrip = layer;
    K_ConcatMatrix(&inverse, &roundTrip);
    std::printf(
        "layer * inverse is the identity within 1e-12: %s\n\n",
        K_EqualMatrixWithinEpsilon(roundTrip, K_Matrix3{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, 1e-12)
            ? "yes"
            : "no");

    // A layer squashed to a line has no inverse: K reports through the host and returns 4359.
    K_Matrix3 flat;
    K_SetIdentityMatrix(&flat);
    K_ScaleMatrix(&flat, 1.0, 0.0, 0.0, 0.0);
    show("squashed to a line", flat);
    const int32_t code = K_InverseMatrix(&flat, &inverse);
    std::printf("K_InverseMatrix returned %d\n", static_cast<int>(code));
    for (const WTest_Report& r : WTest_Reports()) {
        std::printf("host received report 0x%X, level %d: \"%s\"\n",
                    static_cast<unsigned>(r.reportNumber), static_cast<int>(r.level),
                    r.text.c_str());
    }
    return code == K_ErrCannotInvert ? 0 : 1;
}
