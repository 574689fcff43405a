#pragma once

#include <cstdint>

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

// Allocates and fills g_projection for the current map size: across each
// row of the disc the columns follow a sphere, half the map spanning it.
// Entries have u <= W / 2 and v < H; the caller frees the table. A table
// that cannot be allocated ends the process: "BuildProjection : Out of memory".
void BuildProjection();
