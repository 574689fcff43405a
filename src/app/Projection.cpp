#include "app/Projection.h"

#include <cfloat>
#include <cmath>
#include <cstdlib>

#include "app/GlobeFail.h"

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
    // For even H the disc is symmetric, to the bit: row H - i has the y of
    // row i negated, hence a negated and r the same (asin is odd, cos even),
    // so its columns are those of row i; and in a row, column H - j has the
    // x of column j negated, hence asin(x) negated. So the lower rows are
    // copies and each asin serves two columns, which quarters the calls.
    const bool even = H % 2 == 0;
    for (int32_t i = 0; i < H; ++i) {
        TexCoord* row = g_projection + size_t(i) * size_t(H);
        if (even && i > H / 2) {
            const TexCoord* mirror = g_projection + size_t(H - i) * size_t(H);
            // Row H - i is not row 0, so its disc entries have v != 0.
            for (int32_t j = 0; j < H; ++j) row[j] = mirror[j].v != 0 ? TexCoord{mirror[j].u, uint16_t(i)} : mirror[j];
            continue;
        }
        const double y = (double(i) - double(half)) / double(half);
        const float a = float(std::asin(y));
        const float r = float(std::cos(double(a)) * double(half));
        // The entry for column j, given asin of its x.
        auto store = [&](int32_t j, double x, double arcsine) {
            if (!(x >= -1.0 && x <= 1.0)) {  // also catches NaN
                row[j] = TexCoord{0, 0};
                return;
            }
            const float s = float(arcsine + 1.5707963267948966);
            const double q = ((double(W) * double(s)) * 0.5) / 3.141592653589793;
            row[j] = TexCoord{uint16_t(int32_t(q)), uint16_t(i)};
        };
        if (!even) {
            for (int32_t j = 0; j < H; ++j) {
                const double x = (double(j) - double(half)) / double(r);
                store(j, x, x >= -1.0 && x <= 1.0 ? std::asin(x) : 0.0);
            }
            continue;
        }
        const double x0 = (double(0) - double(half)) / double(r);
        store(0, x0, x0 >= -1.0 && x0 <= 1.0 ? std::asin(x0) : 0.0);
        for (int32_t j = H / 2; j < H; ++j) {
            const double x = (double(j) - double(half)) / double(r);
            const double arcsine = x >= -1.0 && x <= 1.0 ? std::asin(x) : 0.0;
            store(j, x, arcsine);
            if (H - j != j) store(H - j, -x, -arcsine);
        }
    }
}
