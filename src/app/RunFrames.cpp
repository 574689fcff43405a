/*
 * Runs the frame cycle on g_screen and g_input until quit is seen.
 */
#include "app/RunFrames.h"

#include "app/Globe.h"
#include "app/Projection.h"
#include "display/CInput.h"
#include "display/CScreen.h"

void RunFrames(const CColor* texels) {
    int offset = 0;
    while (!g_input.IsQuit()) {
        DrawGlobe(texels, offset);
        offset = offset - 1;
        // One addition restores the range 0..W-1 that DrawGlobe needs, since the step is 1.
        if (offset < 0) offset += g_texWidth;
        g_screen.Present();
        g_input.Poll();
        g_input.Delay(16);
    }
}
