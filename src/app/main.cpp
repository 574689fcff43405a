// The turning globe: loads earth.tga, opens a square window as tall as the
// map, and turns the map on a disc, one column per frame, until closed.

// SDL.h renames main where SDL2main holds the process's entry (Windows).
#include <SDL.h>

#include <cstdlib>

#include "app/GlobeFail.h"
#include "app/Projection.h"
#include "app/RunFrames.h"
#include "display/CColor.h"
#include "display/CScreen.h"
#include "files/CTGA.h"

int main(int argc, char* argv[]) {
    (void)argc;  // the program takes no options
    (void)argv;

    CColor* texels = g_tga.Load("earth.tga", &g_texWidth, &g_texHeight);
    // Every column is taken modulo the width, so a map without columns
    // cannot turn; refuse it before any window opens. A map without rows
    // goes on to its 0 x 0 texture, which SDL refuses with its own line.
    if (g_texWidth == 0 && g_texHeight >= 1) GlobeFail("earth.tga", "Map width is 0");

    g_screen.Open("Earth", g_texHeight, g_texHeight);
    g_screen.CreateBuffer();
    g_screen.Clear(CColor(0, 0, 0, 255));
    BuildProjection();

    RunFrames(texels);

    g_screen.Close();
    delete[] texels;
    free(g_projection);
    return 0;
}
