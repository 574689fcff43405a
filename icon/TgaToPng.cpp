// Converts a TGA image to a PNG of 8-bit RGBA, for the icon theme, which
// takes no TGA. stb_image_write encodes it in memory; the file is written
// through CFile, so that a path that cannot be written fails as elsewhere.
//   tga_to_png IN.tga OUT.png

#include <cstdint>
#include <cstdio>
#include <vector>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include <stb/stb_image_write.h>

#include "display/CColor.h"
#include "files/CFile.h"
#include "files/CTGA.h"

namespace {

using Bytes = std::vector<uint8_t>;

void Append(void* context, void* data, int size) {
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    static_cast<Bytes*>(context)->insert(static_cast<Bytes*>(context)->end(), bytes, bytes + size);
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc != 3) {
        printf("Usage: tga_to_png IN.tga OUT.png\n");
        return 1;
    }
    int32_t width = 0, height = 0;
    CColor* pixels = g_tga.Load(argv[1], &width, &height);
    if (width == 0 || height == 0) {
        printf("%s : A PNG cannot be empty\n", argv[1]);
        return 1;
    }
    // stb takes red, green, blue, alpha bytes; CColor holds blue first.
    Bytes rgba(size_t(width) * size_t(height) * 4);
    for (int32_t y = 0; y < height; ++y) {
        const CColor* in = pixels + size_t(y) * size_t(width);
        uint8_t* out = rgba.data() + size_t(y) * size_t(width) * 4;
        for (int32_t x = 0; x < width; ++x, out += 4) {
            out[0] = in[x].r;
            out[1] = in[x].g;
            out[2] = in[x].b;
            out[3] = in[x].a;
        }
    }
    delete[] pixels;

    Bytes png;
    if (!stbi_write_png_to_func(Append, &png, width, height, 4, rgba.data(), width * 4)) {
        printf("%s : Not enough memory\n", argv[2]);
        return 1;
    }
    FileHandle* file = g_file.Open(argv[2], "wb");
    g_file.Write(file, png.data(), png.size());
    g_file.Close(file);
    return 0;
}
