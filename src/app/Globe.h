#pragma once

#include <cstdint>

#include "display/CColor.h"

// One entry of the projection table: the texture column before rotation and
// the texture row of one window pixel. Pixels outside the disc hold 0, 0.
struct TexCoord {
    uint16_t u;
    uint16_t v;
};
static_assert(sizeof(TexCoord) == 4, "TexCoord must be exactly four bytes");

extern int32_t g_texWidth;      // map width W, set by the load
extern int32_t g_texHeight;     // map height H: also the window's side
extern TexCoord* g_projection;  // H x H entries, row-major; malloc'ed

// Which loop DrawGlobe runs over its plan: the fastest the processor has
// (checked at run time) or the portable one. Both write the same frame, as
// does the loop over a table without a plan.
enum class DrawPath { kBest, kPortable };
extern DrawPath g_drawPath;

// Allocates and fills g_projection for the current map size: across each
// row of the disc the columns follow a sphere, half the map spanning it.
// Then plans the frames (PlanFrames).
void BuildProjection();
// Derives from g_projection the plan DrawGlobe follows; BuildProjection
// calls it. A table changed in place needs another call; a plan made for
// another table or size is ignored, and DrawGlobe reads the table.
void PlanFrames();
// Writes every pixel of g_screen.pixels: the texel at column (u + offset)
// mod W and row v of `texels` (W x H) for each table entry, whose u is at
// most W and v below H; 0 <= offset < W.
void DrawGlobe(const CColor* texels, int offset);
// Frames until a quit request: draw, step the offset down (wrapping to
// W - 1), present, take one event, wait 16 ms. The first frame uses offset 0.
void RunFrames(const CColor* texels);
// Prints "<subject> : <message>" and exits with status 1.
[[noreturn]] void GlobeFail(const char* subject, const char* message);
