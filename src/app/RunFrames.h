#pragma once

#include "display/CColor.h"

// Frames until a quit request: draw `texels` (g_texWidth x g_texHeight)
// through g_projection into g_screen's buffer, step the offset down
// (wrapping to W - 1), present, take one event, wait 16 ms. The first frame
// uses offset 0.
void RunFrames(const CColor* texels);
