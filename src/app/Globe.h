#pragma once

// The frame copy: each window pixel gets the map texel its table entry names,
// with the column turned by the frame's offset.
//
// What it needs: g_projection, H x H entries with u <= W and v < H (so one
// subtraction wraps u + offset), and the sizes g_texWidth and g_texHeight;
// a map of W x H texels; the screen's buffer, H rows of g_screen.width >= H
// pixels; 0 <= offset < W.

#include "app/Projection.h"
#include "display/CColor.h"

// Which loop copies a frame: pixel by pixel, or eight pixels at a time with
// AVX2 (x86-64 and 32-bit x86), or four with NEON (aarch64). All write the
// same frame.
enum class FrameLoop { kPortable, kAvx2, kNeon };

// This build's vector loop: NEON on aarch64, where every processor has it,
// AVX2 elsewhere.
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
