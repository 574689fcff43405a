// A small picture made with each drawing operation: it is shown in a window
// and saved as shapes.tga. Close the window to quit; with --once the program
// saves the picture and exits without waiting.
#include <cstring>

#include "display/CInput.h"
#include "display/CScreen.h"
#include "files/CTGA.h"

int main(int argc, char* argv[]) {
    const bool once = argc > 1 && strcmp(argv[1], "--once") == 0;
    const int width = 320, height = 240;

    g_screen.Open("Shapes", width, height);
    g_screen.CreateBuffer();
    g_screen.Clear(CColor(120, 180, 235));  // sky

    // The sun: a disc, a ring around it and eight rays.
    const CColor sun(255, 205, 60);
    g_screen.FillCircle(62, 58, 22, sun);
    g_screen.DrawCircle(62, 58, 27, sun);
    const int rays[8][4] = {{32, 0, 44, 0},   {23, 23, 31, 31},     {0, 32, 0, 44},   {-23, 23, -31, 31},
                            {-32, 0, -44, 0}, {-23, -23, -31, -31}, {0, -32, 0, -44}, {23, -23, 31, -31}};
    for (const auto& ray : rays) g_screen.DrawLine(62 + ray[0], 58 + ray[1], 62 + ray[2], 58 + ray[3], sun);

    // A cloud of overlapping discs on a flat base.
    const CColor cloud(250, 250, 250);
    g_screen.FillCircle(218, 58, 16, cloud);
    g_screen.FillCircle(243, 48, 22, cloud);
    g_screen.FillCircle(268, 60, 14, cloud);
    g_screen.FillRect(218, 58, 269, 75, cloud);

    // Two hills, mostly below the bottom edge: drawing clips to the buffer.
    g_screen.FillCircle(70, 330, 150, CColor(60, 150, 70));
    g_screen.FillCircle(270, 350, 170, CColor(90, 175, 80));

    // A house: filled walls with an outline, a roof of lines, door and window.
    const CColor outline(60, 40, 30);
    g_screen.FillRect(160, 150, 220, 200, CColor(235, 220, 190));
    g_screen.DrawRect(160, 150, 219, 199, outline);  // the filled rectangle's own edge
    g_screen.DrawLine(154, 150, 190, 118, CColor(190, 60, 50));
    g_screen.DrawLine(190, 118, 226, 150, CColor(190, 60, 50));
    g_screen.DrawLine(154, 150, 226, 150, CColor(190, 60, 50));
    g_screen.FillRect(182, 170, 198, 200, CColor(130, 80, 50));
    g_screen.FillRect(167, 160, 177, 170, CColor(255, 235, 120));
    g_screen.DrawRect(166, 159, 177, 170, outline);

    // A frame around the whole picture.
    g_screen.DrawRect(0, 0, width - 1, height - 1, outline);

    g_screen.Present();
    g_tga.Save("shapes.tga", width, height, g_screen.pixels, true);
    while (!once && !g_input.IsQuit()) {
        g_input.Poll();
        g_input.Delay(16);
        g_screen.Present();
    }
    g_screen.Close();
    return 0;
}
