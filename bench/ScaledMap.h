#pragma once
// The shipped map scaled (bilinear) to the size a benchmark needs, so that
// its runs and noise are those of a real map.

#include <cstdint>
#include <vector>

#include "display/CColor.h"
#include "files/CTGA.h"

// The shipped map at width x height, top row first.
inline std::vector<CColor> ScaledMap(int width, int height) {
    int32_t w = 0, h = 0;
    CColor* map = g_tga.Load(EARTH_ASSETS "/earth.tga", &w, &h);
    std::vector<CColor> out(size_t(width) * size_t(height));
    for (int y = 0; y < height; ++y) {
        const double fy = (y + 0.5) * h / height - 0.5;
        const int y0 = fy < 0 ? 0 : int(fy);
        const int y1 = y0 + 1 < h ? y0 + 1 : h - 1;
        const double ty = fy < 0 ? 0 : fy - y0;
        for (int x = 0; x < width; ++x) {
            const double fx = (x + 0.5) * w / width - 0.5;
            const int x0 = fx < 0 ? 0 : int(fx);
            const int x1 = x0 + 1 < w ? x0 + 1 : w - 1;
            const double tx = fx < 0 ? 0 : fx - x0;
            auto mix = [&](uint8_t CColor::*c) {
                const double top = map[y0 * w + x0].*c * (1 - tx) + map[y0 * w + x1].*c * tx;
                const double bottom = map[y1 * w + x0].*c * (1 - tx) + map[y1 * w + x1].*c * tx;
                return uint8_t(top * (1 - ty) + bottom * ty + 0.5);
            };
            out[size_t(y) * size_t(width) + size_t(x)] = CColor(mix(&CColor::r), mix(&CColor::g), mix(&CColor::b), 255);
        }
    }
    delete[] map;
    return out;
}
