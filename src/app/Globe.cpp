#include "app/Globe.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define EARTH_GLOBE_AVX2 1
#include <immintrin.h>
#else
#define EARTH_GLOBE_AVX2 0
#endif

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
DrawPath g_drawPath = DrawPath::kBest;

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

namespace {

// The texel one entry shows: column u + offset, wrapped once (both are below
// W, so one subtraction suffices), on row v. W x H stays below 2^32.
inline CColor Texel(const CColor* texels, size_t W, TexCoord t, uint32_t offset) {
    size_t k = size_t(t.u) + offset;
    if (k >= W) k -= W;
    return texels[size_t(t.v) * W + k];
}

void DrawPortable(const CColor* texels, uint32_t shift) {
    const int32_t H = g_texHeight;
    const size_t W = size_t(g_texWidth);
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

#if EARTH_GLOBE_AVX2
#define EARTH_AVX2 __attribute__((target("avx2"), always_inline)) inline

// Each lane minus `first` as words, v high: below 16 exactly when the lane
// has the first one's v and a u at most 15 past it.
EARTH_AVX2 __m256i Delta(__m256i t, TexCoord first) {
    return _mm256_sub_epi32(t, _mm256_set1_epi32(int32_t(uint32_t(first.v) << 16 | first.u)));
}

// Lane k is texel d[k] (0..15) of sixteen in `low` and `high`. The
// permutation takes the low three bits of each lane; 8 to 15 come from high.
EARTH_AVX2 __m256i Pick(__m256i low, __m256i high, __m256i d) {
    return _mm256_blendv_epi8(_mm256_permutevar8x32_epi32(low, d), _mm256_permutevar8x32_epi32(high, d),
                              _mm256_cmpgt_epi32(d, _mm256_set1_epi32(7)));
}

struct Avx2Frame {
    const CColor* texels;
    size_t shift;
    size_t W;
    size_t total;

    // The first of sixteen texels on the texture row of `first`, from column
    // u + shift wrapped, when none of those columns wraps; else null.
    EARTH_AVX2 const __m256i* Span(TexCoord first) const {
        size_t k0 = size_t(first.u) + shift;
        const bool clear = k0 >= W || k0 + 15 < W;
        if (k0 >= W) k0 -= W;
        const size_t start = size_t(first.v) * W + k0;
        return clear && start + 16 <= total ? reinterpret_cast<const __m256i*>(texels + start) : nullptr;
    }

    EARTH_AVX2 void Eight(const TexCoord* entry, __m256i* out) const {
        const __m256i t = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(entry));
        const __m256i d = Delta(t, entry[0]);
        if (_mm256_testz_si256(d, _mm256_set1_epi32(~15))) {
            if (const __m256i* source = Span(entry[0])) {
                _mm256_storeu_si256(out, Pick(_mm256_loadu_si256(source), _mm256_loadu_si256(source + 1), d));
                return;
            }
        }
        const __m256i width = _mm256_set1_epi32(int32_t(W));
        const __m256i k = _mm256_add_epi32(_mm256_and_si256(t, _mm256_set1_epi32(0xFFFF)),
                                           _mm256_set1_epi32(int32_t(shift)));
        const __m256i wrapped = _mm256_cmpgt_epi32(k, _mm256_set1_epi32(int32_t(W) - 1));
        const __m256i column = _mm256_sub_epi32(k, _mm256_and_si256(wrapped, width));
        const __m256i index = _mm256_add_epi32(_mm256_mullo_epi32(_mm256_srli_epi32(t, 16), width), column);
        _mm256_storeu_si256(out, _mm256_i32gather_epi32(reinterpret_cast<const int*>(texels), index, 4));
    }
};

// Sixteen or eight pixels a step. Where the entries lie on one texture row
// within sixteen columns of the first, clear of the wrap (half the disc and
// all the background for sixteen pixels, nine tenths of the disc for eight),
// two loads of eight texels and lane permutations give them; elsewhere a
// gather does. Either way each pixel is the texel its entry names. The
// caller makes sure that W x H fits 31 bits, the gather's index.
__attribute__((target("avx2"))) void DrawAvx2(const CColor* texels, uint32_t shift) {
    const int32_t H = g_texHeight;
    const Avx2Frame frame{texels, shift, size_t(g_texWidth), size_t(g_texWidth) * size_t(H)};
    const __m256i above15 = _mm256_set1_epi32(~15);
    const TexCoord* entry = g_projection;
    CColor* row = g_screen.pixels;
    for (int32_t i = 0; i < H; ++i, row += g_screen.width, entry += H) {
        int32_t j = 0;
        while (j + 16 <= H) {
            __m256i* out = reinterpret_cast<__m256i*>(row + j);
            const __m256i d0 = Delta(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(entry + j)), entry[j]);
            const __m256i d1 = Delta(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(entry + j + 8)), entry[j]);
            if (_mm256_testz_si256(_mm256_or_si256(d0, d1), above15)) {
                if (const __m256i* source = frame.Span(entry[j])) {
                    const __m256i low = _mm256_loadu_si256(source);
                    const __m256i high = _mm256_loadu_si256(source + 1);
                    _mm256_storeu_si256(out, Pick(low, high, d0));
                    _mm256_storeu_si256(out + 1, Pick(low, high, d1));
                    j += 16;
                    continue;
                }
            }
            frame.Eight(entry + j, out);
            j += 8;
        }
        for (; j + 8 <= H; j += 8) frame.Eight(entry + j, reinterpret_cast<__m256i*>(row + j));
        for (; j < H; ++j) row[j] = Texel(texels, frame.W, entry[j], shift);
    }
}
#endif

}  // namespace

void DrawGlobe(const CColor* texels, int offset) {
#if EARTH_GLOBE_AVX2
    if (g_drawPath == DrawPath::kBest && uint64_t(g_texWidth) * uint64_t(g_texHeight) <= uint64_t(INT32_MAX) &&
        __builtin_cpu_supports("avx2")) {
        DrawAvx2(texels, uint32_t(offset));
        return;
    }
#endif
    DrawPortable(texels, uint32_t(offset));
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
