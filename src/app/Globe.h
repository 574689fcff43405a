#pragma once

// The frame copy: each window pixel gets the map texel its table entry names,
// with the column turned by the frame's offset.

#include <cstdint>

#include "app/Projection.h"
#include "display/CColor.h"

// Which kernel copies a frame: pixel by pixel, eight pixels at a time with
// AVX2, or four with NEON. All write the same frame.
enum class CopyKernel { kPortable, kAvx2, kNeon };

// The kernels a build has besides the portable one: AVX2 where GCC or clang
// builds for x86-64 or 32-bit x86 (it runs where the processor has it),
// NEON on aarch64, where every processor has it.
#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
#define EARTH_COPY_AVX2 1
#else
#define EARTH_COPY_AVX2 0
#endif
#if defined(__aarch64__)
#define EARTH_COPY_NEON 1
#else
#define EARTH_COPY_NEON 0
#endif

// This build's vector kernel, the one DrawGlobe runs unless told otherwise.
constexpr CopyKernel kVectorKernel = EARTH_COPY_NEON   ? CopyKernel::kNeon
                                     : EARTH_COPY_AVX2 ? CopyKernel::kAvx2
                                                       : CopyKernel::kPortable;

// True when this build has `kernel` and this processor can run it, so that
// DrawGlobe runs it on a map below 2^31 texels (AVX2's limit).
bool KernelRuns(CopyKernel kernel);

// "portable loop", "AVX2 loop" or "NEON loop", as tests and benchmarks
// print it.
const char* KernelName(CopyKernel kernel);

// Writes `side` rows of `side` pixels at `frame`, `stride` pixels apart: for
// each entry of `table` (side x side, u <= texWidth, v < side) the texel at
// column (u + offset) mod texWidth and row v of `texels` (side rows of
// texWidth). Needs 0 <= offset < texWidth and stride >= side. Runs `wanted`
// where KernelRuns says so and the map is below 2^31 texels, else the
// portable loop; returns the kernel that ran.
CopyKernel DrawGlobe(const TexCoord* table, int32_t side, const CColor* texels, int32_t texWidth, int offset,
                     CColor* frame, int32_t stride, CopyKernel wanted = kVectorKernel);
