#include "app/Globe.h"

#include <cstddef>
#include <cstdint>

#if EARTH_COPY_AVX2
#include <immintrin.h>
#endif
#if EARTH_COPY_NEON
#include <arm_neon.h>
#endif

namespace {

// The texel one entry shows: column u + offset, wrapped once (u is at most W
// and offset below W), on row v.
inline CColor Texel(const CColor* texels, size_t W, TexCoord t, uint32_t offset) {
    size_t k = size_t(t.u) + offset;
    if (k >= W) k -= W;
    return texels[size_t(t.v) * W + k];
}

// What a frame reads and where it goes, as DrawGlobe takes them.
struct Frame {
    const TexCoord* table;
    int32_t side;
    const CColor* texels;
    int32_t texWidth;
    CColor* pixels;
    int32_t stride;
};

void CopyPortable(const Frame& f, uint32_t offset) {
    const int32_t H = f.side;
    const size_t W = size_t(f.texWidth);
    const CColor* texels = f.texels;
    const int32_t stride = f.stride;
    const TexCoord* entry = f.table;
    CColor* row = f.pixels;
    for (int32_t i = 0; i < H; ++i, row += stride, entry += H) {
        for (int32_t j = 0; j < H; ++j) row[j] = Texel(texels, W, entry[j], offset);
    }
}

#if EARTH_COPY_AVX2
// Eight entries at a time, their columns wrapped by a compare and a
// subtraction. Where the eight texels lie within the sixteen from the first
// one's on, two loads, a permutation of each and a blend read them; elsewhere
// (towards the rim, at the wrap) a gather.

// An entry read as a 32-bit lane: u in the low half, v in the high half.
static_assert(offsetof(TexCoord, u) == 0 && offsetof(TexCoord, v) == 2, "TexCoord lanes are u | v << 16");

// The gather's indices are signed 32-bit, so the map has below 2^31 texels.
__attribute__((target("avx2"))) void CopyAvx2(const Frame& f, uint32_t offset) {
    const int32_t H = f.side;
    const int32_t W = f.texWidth;
    const CColor* texels = f.texels;
    const int32_t stride = f.stride;
    const size_t texelCount = size_t(W) * size_t(H);
    const __m256i lowHalf = _mm256_set1_epi32(0xFFFF);
    const __m256i width = _mm256_set1_epi32(W);
    const __m256i lastColumn = _mm256_set1_epi32(W - 1);
    const __m256i turn = _mm256_set1_epi32(int32_t(offset));
    const __m256i lastOfFirstLoad = _mm256_set1_epi32(7);
    const __m256i beyondSixteen = _mm256_set1_epi32(~15);
    const TexCoord* entry = f.table;
    CColor* row = f.pixels;
    for (int32_t i = 0; i < H; ++i, row += stride, entry += H) {
        int32_t j = 0;
        for (; j + 8 <= H; j += 8) {
            const __m256i e = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(entry + j));
            __m256i k = _mm256_add_epi32(_mm256_and_si256(e, lowHalf), turn);
            k = _mm256_sub_epi32(k, _mm256_and_si256(_mm256_cmpgt_epi32(k, lastColumn), width));
            const __m256i index = _mm256_add_epi32(_mm256_mullo_epi32(_mm256_srli_epi32(e, 16), width), k);
            // Each lane's place among the sixteen texels from the first lane's.
            const __m128i firstLane = _mm256_castsi256_si128(index);
            const __m256i d = _mm256_sub_epi32(index, _mm256_broadcastd_epi32(firstLane));
            const size_t first = uint32_t(_mm_cvtsi128_si32(firstLane));
            __m256i pixels;
            if (_mm256_testz_si256(d, beyondSixteen) && first + 16 <= texelCount) {
                const __m256i* source = reinterpret_cast<const __m256i*>(texels + first);
                // The next window row mostly reads the map row below, at much
                // the same columns: asking now saves it a cache miss. (A hint
                // only: an address past the map is never read.)
                _mm_prefetch(reinterpret_cast<const char*>(uintptr_t(source) + size_t(W) * sizeof(CColor)),
                             _MM_HINT_T0);
                // The permutation takes the low three bits; 8 to 15 come from
                // the second load.
                pixels = _mm256_blendv_epi8(_mm256_permutevar8x32_epi32(_mm256_loadu_si256(source), d),
                                            _mm256_permutevar8x32_epi32(_mm256_loadu_si256(source + 1), d),
                                            _mm256_cmpgt_epi32(d, lastOfFirstLoad));
            } else {
                pixels = _mm256_i32gather_epi32(reinterpret_cast<const int*>(texels), index, 4);
            }
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(row + j), pixels);
        }
        for (; j < H; ++j) row[j] = Texel(texels, size_t(W), entry[j], offset);
    }
}

#endif

#if EARTH_COPY_NEON
// Four entries at a time, their columns wrapped by a compare and a
// subtraction. Where the four texels lie within the sixteen from the first
// one's on, one table lookup over those sixteen reads them; elsewhere each is
// read by itself. Advanced SIMD is part of every aarch64 processor, so
// nothing is checked at run time.

// Each entry is read as a 32-bit lane: u in the low half, v in the high half.
// Indices are 32-bit unsigned, which any map of 16-bit sizes fits. Loads and
// stores go through bytes, so nothing relies on alignment.
void CopyNeon(const Frame& f, uint32_t offset) {
    const int32_t H = f.side;
    const uint32_t W = uint32_t(f.texWidth);
    const CColor* texels = f.texels;
    const int32_t stride = f.stride;
    const size_t texelCount = size_t(W) * size_t(H);
    const uint32x4_t lowHalf = vdupq_n_u32(0xFFFF);
    const uint32x4_t width = vdupq_n_u32(W);
    const uint32x4_t turn = vdupq_n_u32(offset);
    // Byte n of a lane is byte n of the texel the lane names.
    const uint8x16_t byteInTexel = {0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3};
    const TexCoord* entry = f.table;
    CColor* row = f.pixels;
    for (int32_t i = 0; i < H; ++i, row += stride, entry += H) {
        int32_t j = 0;
        for (; j + 4 <= H; j += 4) {
            const uint32x4_t e = vreinterpretq_u32_u8(vld1q_u8(reinterpret_cast<const uint8_t*>(entry + j)));
            uint32x4_t k = vaddq_u32(vandq_u32(e, lowHalf), turn);
            k = vsubq_u32(k, vandq_u32(vcgeq_u32(k, width), width));
            const uint32x4_t index = vmlaq_u32(k, vshrq_n_u32(e, 16), width);
            // Each lane's place among the sixteen texels from the first lane's
            // (a lane before it wraps to a large number).
            const uint32_t first = vgetq_lane_u32(index, 0);
            const uint32x4_t d = vsubq_u32(index, vdupq_n_u32(first));
            uint8x16_t pixels;
            if (vmaxvq_u32(d) < 16 && size_t(first) + 16 <= texelCount) {
                // One table lookup over the sixteen texels' 64 bytes: lane n
                // takes bytes 4 d[n] to 4 d[n] + 3.
                const uint8x16x4_t sixteen = vld1q_u8_x4(reinterpret_cast<const uint8_t*>(texels + first));
                const uint8x16_t bytes = vaddq_u8(vreinterpretq_u8_u32(vmulq_n_u32(d, 0x04040404)), byteInTexel);
                pixels = vqtbl4q_u8(sixteen, bytes);
            } else {
                uint32_t at[4];
                vst1q_u32(at, index);
                const CColor four[4] = {texels[at[0]], texels[at[1]], texels[at[2]], texels[at[3]]};
                pixels = vld1q_u8(reinterpret_cast<const uint8_t*>(four));
            }
            vst1q_u8(reinterpret_cast<uint8_t*>(row + j), pixels);
        }
        for (; j < H; ++j) row[j] = Texel(texels, size_t(W), entry[j], offset);
    }
}
#endif

}  // namespace

bool KernelRuns(CopyKernel kernel) {
    switch (kernel) {
        case CopyKernel::kPortable: return true;
        case CopyKernel::kAvx2:
#if EARTH_COPY_AVX2
            return __builtin_cpu_supports("avx2");
#else
            return false;
#endif
        case CopyKernel::kNeon: return EARTH_COPY_NEON;
    }
    return false;
}

const char* KernelName(CopyKernel kernel) {
    switch (kernel) {
        case CopyKernel::kAvx2: return "AVX2 loop";
        case CopyKernel::kNeon: return "NEON loop";
        case CopyKernel::kPortable: break;
    }
    return "portable loop";
}

CopyKernel DrawGlobe(const TexCoord* table, int32_t side, const CColor* texels, int32_t texWidth, int offset,
                     CColor* frame, int32_t stride, CopyKernel wanted) {
    const Frame f{table, side, texels, texWidth, frame, stride};
    // The gather's indices are signed 32-bit.
    const uint64_t texelCount = uint64_t(uint32_t(texWidth)) * uint64_t(uint32_t(side));
    if (!KernelRuns(wanted) || (wanted == CopyKernel::kAvx2 && texelCount > uint64_t(INT32_MAX))) {
        wanted = CopyKernel::kPortable;
    }
    switch (wanted) {
#if EARTH_COPY_AVX2
        case CopyKernel::kAvx2: CopyAvx2(f, uint32_t(offset)); return CopyKernel::kAvx2;
#endif
#if EARTH_COPY_NEON
        case CopyKernel::kNeon: CopyNeon(f, uint32_t(offset)); return CopyKernel::kNeon;
#endif
        default: CopyPortable(f, uint32_t(offset)); return CopyKernel::kPortable;
    }
}
