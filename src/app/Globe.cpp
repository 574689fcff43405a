#include "app/Globe.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "display/CInput.h"
#include "display/CScreen.h"

// The table depends on every intermediate being rounded to exactly float or
// double; x87 arithmetic keeps excess precision (build with SSE2 instead).
#if defined(FLT_EVAL_METHOD) && FLT_EVAL_METHOD != 0
#error "BuildProjection needs FLT_EVAL_METHOD == 0 (e.g. -msse2 -mfpmath=sse)"
#endif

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

namespace {

// The texel one entry shows: column u + offset, wrapped once (both are below
// W, so one subtraction suffices), on row v. W x H stays below 2^32.
inline CColor Texel(const CColor* texels, size_t W, TexCoord t, uint32_t offset) {
    size_t k = size_t(t.u) + offset;
    if (k >= W) k -= W;
    return texels[size_t(t.v) * W + k];
}

}  // namespace

void DrawGlobe(const CColor* texels, int offset) {
    const int32_t H = g_texHeight;
    const size_t W = size_t(g_texWidth);
    const uint32_t shift = uint32_t(offset);
    const TexCoord* entry = g_projection;
    CColor* row = g_screen.pixels;
    for (int32_t i = 0; i < H; ++i, row += g_screen.width, entry += H) {
        // Four pixels a step: the loop's own bookkeeping costs as much as a
        // pixel's arithmetic.
        int32_t j = 0;
        for (; j + 4 <= H; j += 4) {
            row[j] = Texel(texels, W, entry[j], shift);
            row[j + 1] = Texel(texels, W, entry[j + 1], shift);
            row[j + 2] = Texel(texels, W, entry[j + 2], shift);
            row[j + 3] = Texel(texels, W, entry[j + 3], shift);
        }
        for (; j < H; ++j) row[j] = Texel(texels, W, entry[j], shift);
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
