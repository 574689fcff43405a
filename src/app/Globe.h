#pragma once

// The frame copy: each window pixel gets the map texel its table entry names,
// with the column turned by the frame's offset.
//
// What it reads: g_projection, g_texWidth and g_texHeight, afresh in every
// call. It derives nothing from the table and keeps nothing between frames,
// so a caller may rewrite entries, or free the table and build another, at
// any time between two frames, and has nothing to redo after it.
//
// What it relies on: the table holds H x H entries with u <= W and v < H
// (so one subtraction wraps u + offset); the map has W x H texels; the
// screen's buffer has H rows of g_screen.width >= H pixels; 0 <= offset < W.
//
// The loops: a portable one, pixel by pixel, and a vector one (AVX2, chosen
// at run time where the processor has it, on x86-64 and 32-bit x86 alike).
// The vector loop takes eight entries at a time and wraps their columns by a
// compare and a subtraction; where the eight texels lie within the sixteen
// from the first one's on, it reads them with two loads, a permutation of
// each and a blend, elsewhere with a gather. Both write the same frame. On
// aarch64 the vector loop is a NEON one instead (see kVectorLoop).

#include "app/Projection.h"
#include "display/CColor.h"

// Which loop copies a frame.
enum class FrameLoop { kPortable, kAvx2, kNeon };

// The vector loop of this build's processor: on aarch64 NEON (Advanced
// SIMD, in every 64-bit ARM processor, so chosen without a check), four
// entries at a time, the texels of the same sixteen-wide window picked by one
// table lookup, lane by lane otherwise; AVX2 on other processors.
#if defined(__aarch64__)
constexpr FrameLoop kVectorLoop = FrameLoop::kNeon;
#else
constexpr FrameLoop kVectorLoop = FrameLoop::kAvx2;
#endif

// Writes every pixel of g_screen.pixels: the texel at column (u + offset)
// mod W and row v of `texels` for each table entry. Runs `wanted` where it
// can (kAvx2 needs the processor's AVX2 and a map below 2^31 texels, kNeon
// an aarch64 build; else the portable loop runs) and returns the loop that ran.
FrameLoop DrawGlobe(const CColor* texels, int offset, FrameLoop wanted = kVectorLoop);
