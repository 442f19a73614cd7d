// The flat face from C: start the library, place a layer with a 3x3 matrix, invert it, map the
// layer's corners to the screen and back, and show what the host receives when a matrix has no
// inverse. Exits with 1 when anything differs from what the headers promise.
#include <stdio.h>
#include <string.h>

#include "K/K.h"
#include "WTest.h"

static int failures = 0;

static void expect(int ok, const char* what) {
    if (!ok) {
        fprintf(stderr, "unexpected: %s\n", what);
        ++failures;
    }
}

static void show(const char* title, const K_Matrix3* m) {
    printf("%s\n", title);
    for (int r = 0; r < 3; ++r)
        printf("    %10.4f %10.4f %12.5g\n", m->m[r][0], m->m[r][1], m->m[r][2]);
}

int main(void) {
    uint32_t started = 0;
    expect(K_Birth((int32_t)K_ServiceBasic, &started) == K_ErrNone, "K_Birth succeeds");
    expect(started == K_ServiceBasic, "the basic service is recorded");
    // The library's own data, read from C (declared, not defined, by the headers).
    expect(Kp_G.bornMark1 == K_BornMark && strcmp(K_G_zref->module, "K") == 0,
           "Kp_G and K_G_zref are the library's");

    // A layer placed at (100, 50), scaled 2x about its centre (132, 82) and turned 30 degrees
    // about it: each call appends after what the matrix already does.
    K_Matrix3 layer;
    K_SetIdentityMatrix(&layer);
    K_TranslateMatrix(&layer, 100.0, 50.0);
    K_ScaleMatrix(&layer, 2.0, 2.0, 132.0, 82.0);
    K_RotateMatrix(&layer, 30.0, 132.0, 82.0);
    show("layer to screen", &layer);

    K_Matrix3 screenToLayer;
    expect(K_InverseMatrix(&layer, &screenToLayer) == K_ErrNone, "the layer matrix inverts");
    show("screen to layer", &screenToLayer);

    // The corners on the screen, then back through the inverse; the arrays are mapped in place.
    const K_Vector2d layerCorners[4] = {{0, 0}, {64, 0}, {64, 64}, {0, 64}};
    K_Vector2d corners[4];
    for (int i = 0; i < 4; ++i)
        corners[i] = layerCorners[i];
    K_TransformFloatPoints(&layer, 4, corners);
    for (int i = 0; i < 4; ++i)
        printf("corner (%g, %g) -> (%.4f, %.4f)\n", layerCorners[i].x, layerCorners[i].y,
               corners[i].x, corners[i].y);
    K_TransformFloatPoints(&screenToLayer, 4, corners);
    for (int i = 0; i < 4; ++i) {
        const double dx = corners[i].x - layerCorners[i].x, dy = corners[i].y - layerCorners[i].y;
        expect(dx < 1e-9 && dx > -1e-9 && dy < 1e-9 && dy > -1e-9, "the inverse maps back");
    }

    // The screen box in whole pixels; its first half is its top-left corner as a K_Point.
    K_Rect box;
    K_SetRect(&box, 0, 0, 64, 64);
    unsigned char rotated = 0;
    K_TransformRect(&layer, &box, NULL, &rotated);
    K_Point* topLeft = (K_Point*)&box;
    printf("screen box left %d, top %d, right %d, bottom %d (rotated: %d)\n", box.left, box.top,
           box.right, box.bottom, rotated);
    K_Point inside = *topLeft;
    expect(K_PtInRect(&inside, &box) && rotated == 1, "the box holds its own top-left corner");
    topLeft->h = (int16_t)(topLeft->h + 1);
    expect(box.left == inside.h + 1, "writing the corner writes the box");

    // A product too large for 32-bit terms comes back as the nearest ratio that fits.
    const K_Ratio a = {99991, 65536}, b = {131071, 65537};
    K_Ratio product;
    expect(K_MulRatio(&a, &b, &product, K_RatioApproximateStatus()) == K_ErrNone,
           "an overflowing product is approximated");
    printf("%d/%u * %d/%u ~ %d/%u\n", a.num, a.den, b.num, b.den, product.num, product.den);

    // A layer squashed to a line has no inverse: K reports it to the host and returns 4359.
    K_Matrix3 squashed;
    K_SetIdentityMatrix(&squashed);
    K_ScaleMatrix(&squashed, 1.0, 0.0, 0.0, 0.0);
    const size_t before = WTest_ReportCount();
    const int32_t code = K_InverseMatrix(&squashed, &screenToLayer);
    printf("K_InverseMatrix of a squashed layer returned %d\n", (int)code);
    expect(code == K_ErrCannotInvert, "a singular matrix gives K_ErrCannotInvert");
    expect(WTest_ReportCount() == before + 1, "the host receives one report");
    for (size_t i = before; i < WTest_ReportCount(); ++i) {
        uint32_t number = 0;
        int32_t level = 0;
        char text[W_LoggingBufferSize];
        WTest_CopyReport(i, &number, &level, text, sizeof text);
        printf("host received report 0x%X, level %d: \"%s\"\n", (unsigned)number, (int)level, text);
        expect(number == 0x110023 && level == 8 && strcmp(text, "unable to invert matrix.") == 0,
               "report 0x110023 at level 8 with the message table's text");
    }

    expect(K_Death() == K_ErrNone, "K_Death succeeds");
    return failures == 0 ? 0 : 1;
}
