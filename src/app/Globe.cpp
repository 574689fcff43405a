#include "app/Globe.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "display/CInput.h"
#include "display/CScreen.h"

int32_t g_texWidth = 0;
int32_t g_texHeight = 0;
TexCoord* g_projection = nullptr;

void BuildProjection() {
    const int32_t H = g_texHeight;
    const int32_t W = g_texWidth;
    const uint64_t count = H > 0 ? uint64_t(H) * uint64_t(H) : 0;
    if (count > SIZE_MAX / sizeof(TexCoord)) GlobeFail("BuildProjection", "Out of memory");
    g_projection = static_cast<TexCoord*>(malloc(size_t(count) * sizeof(TexCoord)));
    if (!g_projection && count > 0) GlobeFail("BuildProjection", "Out of memory");

    // The rounding points are part of the result: half, a, r and s are
    // single precision, everything else double, so that the rim pixels and
    // the columns come out the same on every build.
    const float half = float(double(H) * 0.5);
    TexCoord* entry = g_projection;
    for (int32_t i = 0; i < H; ++i) {
        const double y = (double(i) - double(half)) / double(half);
        const float a = float(std::asin(y));
        const float r = float(std::cos(double(a)) * double(half));
        for (int32_t j = 0; j < H; ++j, ++entry) {
            const double x = (double(j) - double(half)) / double(r);
            if (!(x >= -1.0 && x <= 1.0)) {  // also catches NaN
                *entry = TexCoord{0, 0};
                continue;
            }
            const float s = float(std::asin(x) + 1.5707963267948966);
            const double q = ((double(W) * double(s)) * 0.5) / 3.141592653589793;
            entry->u = uint16_t(int32_t(q));
            entry->v = uint16_t(i);
        }
    }
}

void DrawGlobe(const CColor* texels, int offset) {
    const int32_t H = g_texHeight;
    const uint32_t W = uint32_t(g_texWidth);
    const TexCoord* entry = g_projection;
    CColor* row = g_screen.pixels;
    for (int32_t i = 0; i < H; ++i, row += g_screen.width, entry += H) {
        for (int32_t j = 0; j < H; ++j) {
            const TexCoord t = entry[j];
            uint32_t k = uint32_t(t.u) + uint32_t(offset);  // < 2W: one subtraction wraps it
            if (k >= W) k -= W;
            row[j] = texels[size_t(t.v) * W + k];
        }
    }
}

void RunFrames(const CColor* texels) {
    int offset = 0;
    while (!g_input.IsQuit()) {
        DrawGlobe(texels, offset);
        offset = offset - 1;
        if (offset < 0) offset += g_texWidth;
        g_screen.Present();
        g_input.Poll();
        g_input.Delay(16);
    }
}

void GlobeFail(const char* subject, const char* message) {
    printf("%s : %s\n", subject, message);
    exit(1);
}
