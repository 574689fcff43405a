// Draws the desktop icon at build time: one frame of the globe as the viewer
// shows it (its projection table and frame copy), made SIZE x SIZE by
// averaging, with the pixels outside the disc transparent, saved as a 32-bit
// TGA.
//   icon_frame MAP SIZE OUT.tga

#include <cstdio>
#include <cstdlib>

#include "app/Globe.h"
#include "app/Projection.h"
#include "display/CColor.h"
#include "files/CTGA.h"

namespace {

// One icon pixel: the mean colour of the disc's pixels in its box of the
// frame, and as opaque as the share of the box the disc covers.
CColor Average(const CColor* frame, int x0, int x1, int y0, int y1) {
    const int H = g_texHeight;
    unsigned long r = 0, g = 0, b = 0, inside = 0;
    for (int y = y0; y < y1; ++y) {
        const CColor* row = frame + size_t(y) * size_t(H);
        const TexCoord* entry = g_projection + size_t(y) * size_t(H);
        for (int x = x0; x < x1; ++x) {
            // Only a pixel outside the disc has both 0.
            if (entry[x].u == 0 && entry[x].v == 0) continue;
            r += row[x].r;
            g += row[x].g;
            b += row[x].b;
            ++inside;
        }
    }
    if (inside == 0) return CColor(0, 0, 0, 0);
    const unsigned long all = (unsigned long)(x1 - x0) * (unsigned long)(y1 - y0);
    return CColor(uint8_t((r + inside / 2) / inside), uint8_t((g + inside / 2) / inside),
                  uint8_t((b + inside / 2) / inside), uint8_t((255 * inside + all / 2) / all));
}

}  // namespace

int main(int argc, char* argv[]) {
    const int size = argc == 4 ? atoi(argv[2]) : 0;
    if (size < 1) {
        printf("Usage: icon_frame MAP SIZE OUT.tga\n");
        return 1;
    }
    CColor* texels = g_tga.Load(argv[1], &g_texWidth, &g_texHeight);
    const int H = g_texHeight;
    if (g_texWidth == 0 || H < size) {
        printf("%s : Map too small for a %d pixel icon\n", argv[1], size);
        return 1;
    }
    BuildProjection();
    CColor* frame = new CColor[size_t(H) * size_t(H)];
    // Turned so that Africa and Europe face the viewer: the left limb at
    // 75 degrees west.
    DrawGlobe(g_projection, H, texels, g_texWidth, int(int64_t(g_texWidth) * 105 / 360), frame, H);

    CColor* icon = new CColor[size_t(size) * size_t(size)];
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            icon[size_t(y) * size_t(size) + size_t(x)] =
                Average(frame, x * H / size, (x + 1) * H / size, y * H / size, (y + 1) * H / size);
        }
    }
    g_tga.Save(argv[3], size, size, icon, false);

    delete[] icon;
    delete[] frame;
    free(g_projection);
    delete[] texels;
    return 0;
}
