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
            for (int32_t j = 0; j < H; ++j)
                row[j] = mirror[j].v != 0 ? TexCoord{mirror[j].u, uint16_t(i)} : mirror[j];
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
    PlanFrames();
}

namespace {

// The texel one entry shows: column u + offset, wrapped once (u is at most W
// and offset below W, so one subtraction suffices), on row v.
inline const CColor* TexelAt(const CColor* texels, size_t W, TexCoord t, uint32_t offset) {
    size_t k = size_t(t.u) + offset;
    if (k >= W) k -= W;
    return texels + size_t(t.v) * W + k;
}

inline CColor Texel(const CColor* texels, size_t W, TexCoord t, uint32_t offset) {
    return *TexelAt(texels, W, t, offset);
}

// A frame straight from the table, for a table without a plan.
void DrawTable(const CColor* texels, uint32_t shift) {
    const int32_t H = g_texHeight;
    const size_t W = size_t(g_texWidth);
    const TexCoord* entry = g_projection;
    CColor* row = g_screen.pixels;
    for (int32_t i = 0; i < H; ++i, row += g_screen.width, entry += H) {
        for (int32_t j = 0; j < H; ++j) row[j] = Texel(texels, W, entry[j], shift);
    }
}

// The plan: each row of the table as segments. Through it a frame reads
// about a quarter of the table's bytes, and the background none at all.
enum class Kind : uint8_t {
    kRun,     // every pixel has `entry`
    kNear,    // blocks whose columns lie within 16 of the block's first
    kFar,     // blocks whose columns lie within 256
    kSingle,  // entries one by one, copied from the table
};

struct Segment {
    Kind kind;
    uint16_t v;      // blocks: the map row of all their entries
    TexCoord entry;  // kRun only
    int32_t count;   // pixels; a multiple of eight for blocks
};

// Eight entries: columns u + d[k] of their segment's map row.
struct Block {
    uint16_t u;
    uint8_t d[8];
};

// Where the far blocks and singles of one half of a window row read: map row
// v, columns lo to hi (before rotation). Only those on the map row of the
// half's first are counted; lo > hi when there are none.
struct Rim {
    uint16_t v;
    uint16_t lo;
    uint16_t hi;
};

struct Plan {
    const TexCoord* table = nullptr;  // what it was made from
    int32_t H = 0;
    int32_t W = 0;
    Segment* segments = nullptr;  // row after row, each row's add up to H
    Block* blocks = nullptr;      // in the order their segments use them
    TexCoord* singles = nullptr;  // likewise
    Rim* rims = nullptr;          // two a row: its left and right half

    ~Plan() { Release(); }
    void Release() {
        free(segments);
        free(blocks);
        free(singles);
        free(rims);
        segments = nullptr;
        blocks = nullptr;
        singles = nullptr;
        rims = nullptr;
        table = nullptr;
        H = W = 0;
    }
};

Plan g_plan;

// Appends `value` to an array grown by doubling; false if it cannot grow.
template <typename T>
bool Append(T*& array, size_t& count, size_t& room, const T& value) {
    if (count == room) {
        const size_t more = room ? 2 * room : 1024;
        void* grown = more <= SIZE_MAX / sizeof(T) ? realloc(array, more * sizeof(T)) : nullptr;
        if (!grown) return false;
        array = static_cast<T*>(grown);
        room = more;
    }
    array[count++] = value;
    return true;
}

// Cuts rows into segments: runs of at least eight equal entries, then blocks
// of eight on one map row, and what is left as single entries. `blocks` has
// room for H / 8 a row and `rims` for two; the rest grows as needed, and `ok`
// turns false for good if it cannot.
struct Planner {
    Segment* segments = nullptr;
    Block* blocks = nullptr;
    TexCoord* singles = nullptr;
    Rim* rims = nullptr;
    size_t segmentCount = 0;
    size_t segmentRoom = 0;
    size_t blockCount = 0;
    size_t singleCount = 0;
    size_t singleRoom = 0;
    bool ok = true;
    Kind lastKind = Kind::kRun;
    uint16_t lastV = 0;

    // Neighbours of one kind (and map row) share a segment, but runs never
    // do: each is as long as it can be, so its neighbour differs.
    void Add(Kind kind, uint16_t v, int32_t count, TexCoord entry, bool rowStart) {
        if (!rowStart && kind == lastKind && v == lastV && kind != Kind::kRun) {
            segments[segmentCount - 1].count += count;
            return;
        }
        if (!Append(segments, segmentCount, segmentRoom, Segment{kind, v, entry, count})) {
            ok = false;
            return;
        }
        lastKind = kind;
        lastV = v;
    }

    // Widens the rim of the row's half that holds window column j.
    static void Widen(Rim* rim, int32_t j, int32_t H, uint16_t v, int lo, int hi) {
        Rim& r = rim[j < H / 2 ? 0 : 1];
        if (r.lo > r.hi) {
            r = Rim{v, uint16_t(lo), uint16_t(hi)};
        } else if (r.v == v) {
            r.lo = uint16_t(lo < r.lo ? lo : r.lo);
            r.hi = uint16_t(hi > r.hi ? hi : r.hi);
        }
    }

    void Row(const TexCoord* e, int32_t H, int32_t i) {
        auto same = [](TexCoord a, TexCoord b) { return a.u == b.u && a.v == b.v; };
        Rim* rim = rims + 2 * size_t(i);
        rim[0] = rim[1] = Rim{0, 1, 0};
        int32_t j = 0;
        while (j < H) {
            int32_t run = 1;
            while (j + run < H && same(e[j + run], e[j])) ++run;
            if (run >= 8) {
                Add(Kind::kRun, 0, run, e[j], j == 0);
                j += run;
                continue;
            }
            if (j + 8 <= H) {
                int low = e[j].u;
                int high = e[j].u;
                int otherRows = 0;
                for (int32_t k = 1; k < 8; ++k) {
                    low = e[j + k].u < low ? e[j + k].u : low;
                    high = e[j + k].u > high ? e[j + k].u : high;
                    otherRows |= e[j + k].v ^ e[j].v;
                }
                if (otherRows == 0 && high - low <= 255) {
                    Block& b = blocks[blockCount++];
                    b.u = uint16_t(low);
                    for (int32_t k = 0; k < 8; ++k) b.d[k] = uint8_t(e[j + k].u - low);
                    const Kind kind = high - low <= 15 ? Kind::kNear : Kind::kFar;
                    Add(kind, e[j].v, 8, TexCoord{0, 0}, j == 0);
                    if (kind == Kind::kFar) Widen(rim, j, H, e[j].v, low, high);
                    j += 8;
                    continue;
                }
            }
            if (!Append(singles, singleCount, singleRoom, e[j])) ok = false;
            Add(Kind::kSingle, 0, 1, TexCoord{0, 0}, j == 0);
            Widen(rim, j, H, e[j].v, e[j].u, e[j].u);
            ++j;
        }
    }
};

bool Planned() {
    return g_plan.table && g_plan.table == g_projection && g_plan.H == g_texHeight && g_plan.W == g_texWidth;
}

// Pixels of a block one by one, as the table path computes them.
inline void BlockByLanes(const CColor* texels, size_t W, const Block& b, uint16_t v, uint32_t shift,
                         CColor* out) {
    for (int k = 0; k < 8; ++k) out[k] = Texel(texels, W, TexCoord{uint16_t(b.u + b.d[k]), v}, shift);
}

inline void Prefetch(const void* address) {
#if defined(__GNUC__) || defined(__clang__)
    __builtin_prefetch(address);
#else
    (void)address;
#endif
}

// How many rows ahead the rims are asked for.
constexpr int32_t kRimAhead = 2;

// Asks ahead for the texels the far blocks and singles of row i (if there is
// one) will read: towards the rim the columns jump, and the hardware cannot
// guess them. One address every 16 columns of each rim and its last, so each
// cache line it spans once, a few a row: asking lane by lane cost more than
// it saved.
inline void PrefetchRim(int32_t i, const CColor* texels, size_t W, uint32_t shift) {
    if (i >= g_plan.H) return;
    const Rim* rim = g_plan.rims + 2 * size_t(i);
    for (int half = 0; half < 2; ++half) {
        const Rim& r = rim[half];
        if (r.lo > r.hi) continue;
        const CColor* line = texels + size_t(r.v) * W;
        for (uint32_t u = r.lo;; u += 16) {
            if (u > r.hi) u = r.hi;
            Prefetch(TexelAt(line, W, TexCoord{uint16_t(u), 0}, shift));
            if (u == r.hi) break;
        }
    }
}

void DrawPlanPortable(const CColor* texels, uint32_t shift) {
    const int32_t H = g_plan.H;
    const size_t W = size_t(g_plan.W);
    const Segment* s = g_plan.segments;
    const Block* b = g_plan.blocks;
    const TexCoord* single = g_plan.singles;
    CColor* row = g_screen.pixels;
    for (int32_t i = 0; i < H; ++i, row += g_screen.width) {
        PrefetchRim(i + kRimAhead, texels, W, shift);
        for (int32_t j = 0; j < H; j += s->count, ++s) {
            CColor* out = row + j;
            switch (s->kind) {
                case Kind::kRun: {
                    const CColor c = Texel(texels, W, s->entry, shift);
                    for (int32_t n = 0; n < s->count; ++n) out[n] = c;
                    break;
                }
                case Kind::kNear:
                case Kind::kFar:
                    for (int32_t n = 0; n < s->count; n += 8, ++b)
                        BlockByLanes(texels, W, *b, s->v, shift, out + n);
                    break;
                case Kind::kSingle:
                    for (int32_t n = 0; n < s->count; ++n) out[n] = Texel(texels, W, *single++, shift);
                    break;
            }
        }
    }
}

#if EARTH_GLOBE_AVX2
#define EARTH_AVX2 __attribute__((target("avx2"), always_inline)) inline

EARTH_AVX2 __m256i Offsets(const Block& b) {
    return _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(b.d)));
}

// Eight texels of map row `line` for a block, each column wrapped on its
// own (columns and W are below 2^16, so every lane's sum fits).
EARTH_AVX2 __m256i Gather(const Block& b, __m256i d, const CColor* line, uint32_t shift, int32_t W) {
    const __m256i k = _mm256_add_epi32(d, _mm256_set1_epi32(int32_t(b.u + shift)));
    const __m256i wrapped = _mm256_cmpgt_epi32(k, _mm256_set1_epi32(W - 1));
    const __m256i column = _mm256_sub_epi32(k, _mm256_and_si256(wrapped, _mm256_set1_epi32(W)));
    return _mm256_i32gather_epi32(reinterpret_cast<const int*>(line), column, 4);
}

// The same for a near block. Where its first column, wrapped, has sixteen
// columns of the row from it (so no lane wraps apart from the first), two
// loads, a permutation of each and a blend: the permutation takes the low
// three bits, and 8 to 15 come from the second load.
EARTH_AVX2 __m256i Near(const Block& b, const CColor* line, uint32_t shift, int32_t W) {
    const __m256i d = Offsets(b);
    size_t k = size_t(b.u) + shift;
    k = k >= size_t(W) ? k - size_t(W) : k;
    if (k + 16 > size_t(W)) return Gather(b, d, line, shift, W);
    const __m256i* source = reinterpret_cast<const __m256i*>(line + k);
    // The next window row mostly reads the map row below, at much the same
    // columns: asking for them now saves starting each row on a cache miss.
    // (A hint only: an address past the map is never read.)
    _mm_prefetch(reinterpret_cast<const char*>(uintptr_t(source) + size_t(W) * sizeof(CColor)), _MM_HINT_T0);
    return _mm256_blendv_epi8(_mm256_permutevar8x32_epi32(_mm256_loadu_si256(source), d),
                              _mm256_permutevar8x32_epi32(_mm256_loadu_si256(source + 1), d),
                              _mm256_cmpgt_epi32(d, _mm256_set1_epi32(7)));
}

__attribute__((target("avx2"))) void DrawPlanAvx2(const CColor* texels, uint32_t shift) {
    const int32_t H = g_plan.H;
    const int32_t W = g_plan.W;
    const Segment* s = g_plan.segments;
    const Block* b = g_plan.blocks;
    const TexCoord* single = g_plan.singles;
    CColor* row = g_screen.pixels;
    for (int32_t i = 0; i < H; ++i, row += g_screen.width) {
        PrefetchRim(i + kRimAhead, texels, size_t(W), shift);
        for (int32_t j = 0; j < H; j += s->count, ++s) {
            CColor* out = row + j;
            const int32_t count = s->count;
            const CColor* line = texels + size_t(s->v) * size_t(W);
            switch (s->kind) {
                case Kind::kRun: {
                    const CColor c = Texel(texels, size_t(W), s->entry, shift);
                    const __m256i all = _mm256_set1_epi32(int32_t(c.Value()));
                    int32_t n = 0;
                    for (; n + 8 <= count; n += 8)
                        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + n), all);
                    for (; n < count; ++n) out[n] = c;
                    break;
                }
                case Kind::kNear:
                    for (int32_t n = 0; n < count; n += 8, ++b) {
                        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + n), Near(*b, line, shift, W));
                    }
                    break;
                case Kind::kFar:
                    for (int32_t n = 0; n < count; n += 8, ++b) {
                        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + n),
                                            Gather(*b, Offsets(*b), line, shift, W));
                    }
                    break;
                case Kind::kSingle:
                    for (int32_t n = 0; n < count; ++n) out[n] = Texel(texels, size_t(W), *single++, shift);
                    break;
            }
        }
    }
}
#endif

}  // namespace

void PlanFrames() {
    g_plan.Release();
    const int32_t H = g_texHeight;
    if (!g_projection || H <= 0 || g_texWidth <= 0) return;
    // Without a plan DrawGlobe reads the table, so a plan that cannot be
    // had is no failure.
    const uint64_t blockRoom = uint64_t(H) * uint64_t(H / 8) + 1;  // never malloc(0)
    if (blockRoom > SIZE_MAX / sizeof(Block)) return;
    Planner planner;
    planner.blocks = static_cast<Block*>(malloc(size_t(blockRoom) * sizeof(Block)));
    planner.rims = static_cast<Rim*>(malloc(2 * size_t(H) * sizeof(Rim)));
    if (planner.blocks && planner.rims) {
        for (int32_t i = 0; i < H && planner.ok; ++i) planner.Row(g_projection + size_t(i) * size_t(H), H, i);
    }
    g_plan.segments = planner.segments;
    g_plan.blocks = planner.blocks;
    g_plan.singles = planner.singles;
    g_plan.rims = planner.rims;
    if (!planner.blocks || !planner.rims || !planner.ok) {
        g_plan.Release();  // what was made, freed as a whole plan is
        return;
    }
    g_plan.table = g_projection;
    g_plan.H = H;
    g_plan.W = g_texWidth;
}

void DrawGlobe(const CColor* texels, int offset) {
    if (!Planned()) {
        DrawTable(texels, uint32_t(offset));
        return;
    }
#if EARTH_GLOBE_AVX2
    if (g_drawPath == DrawPath::kBest && __builtin_cpu_supports("avx2")) {
        DrawPlanAvx2(texels, uint32_t(offset));
        return;
    }
#endif
    DrawPlanPortable(texels, uint32_t(offset));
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
