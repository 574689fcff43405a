/*
 * Turns the map one column per frame until quit.
 */
#include "app/RunFrames.h"

#include "app/Globe.h"
#include "app/Projection.h"
#include "display/CInput.h"
#include "display/CScreen.h"

void RunFrames(const CColor* texels) {
    int offset = 0;
    while (!g_input.IsQuit()) {
        DrawGlobe(g_projection, g_texHeight, texels, g_texWidth, offset, g_screen.pixels, g_screen.width);
        offset = offset - 1;
        // Keeps DrawGlobe's 0 <= offset < texWidth: with 360 columns, -1 becomes 359.
        if (offset < 0) offset += g_texWidth;
        g_screen.Present();
        g_input.Poll();
        g_input.Delay(16);
    }
}
