// Converts a TGA image to a PNG of 8-bit RGBA, for the icon theme, which
// takes no TGA. No image library: the image data is zlib's "stored"
// deflate, blocks without compression, which every PNG reader takes.
//   tga_to_png IN.tga OUT.png

#include <cstdint>
#include <cstdio>
#include <vector>

#include "display/CColor.h"
#include "files/CFile.h"
#include "files/CTGA.h"

namespace {

using Bytes = std::vector<uint8_t>;

void PutU32(Bytes& out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(value >> shift));
}

// The CRC-32 of PNG's chunks (and zlib's gzip), polynomial 0xEDB88320.
uint32_t Crc32(const uint8_t* data, size_t length) {
    static uint32_t table[256];
    if (table[1] == 0) {
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            table[n] = c;
        }
    }
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < length; ++i) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

// Length, type, data and the CRC of type and data.
void PutChunk(Bytes& out, const char* type, const Bytes& data) {
    PutU32(out, uint32_t(data.size()));
    const size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    PutU32(out, Crc32(out.data() + start, out.size() - start));
}

// A zlib stream of `raw` in stored blocks of at most 65535 bytes.
Bytes Stored(const Bytes& raw) {
    Bytes out = {0x78, 0x01};
    size_t at = 0;
    do {
        const size_t length = raw.size() - at < 65535 ? raw.size() - at : 65535;
        const bool last = at + length == raw.size();
        out.push_back(last ? 1 : 0);
        out.push_back(uint8_t(length));
        out.push_back(uint8_t(length >> 8));
        out.push_back(uint8_t(~length));
        out.push_back(uint8_t(~length >> 8));
        out.insert(out.end(), raw.begin() + long(at), raw.begin() + long(at + length));
        at += length;
    } while (at < raw.size());
    uint32_t a = 1, b = 0;  // Adler-32
    for (uint8_t byte : raw) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    PutU32(out, b << 16 | a);
    return out;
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
    Bytes header;
    PutU32(header, uint32_t(width));
    PutU32(header, uint32_t(height));
    header.insert(header.end(), {8, 6, 0, 0, 0});  // 8 bits, RGBA, deflate, no filter, no interlace
    // Each row: filter type 0, then red, green, blue, alpha per pixel.
    Bytes raw;
    raw.reserve(size_t(height) * (size_t(width) * 4 + 1));
    for (int32_t y = 0; y < height; ++y) {
        raw.push_back(0);
        const CColor* row = pixels + size_t(y) * size_t(width);
        for (int32_t x = 0; x < width; ++x) raw.insert(raw.end(), {row[x].r, row[x].g, row[x].b, row[x].a});
    }
    delete[] pixels;

    Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    PutChunk(png, "IHDR", header);
    PutChunk(png, "IDAT", Stored(raw));
    PutChunk(png, "IEND", Bytes());
    FileHandle* file = g_file.Open(argv[2], "wb");
    g_file.Write(file, png.data(), png.size());
    g_file.Close(file);
    return 0;
}
