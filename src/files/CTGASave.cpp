#include "files/CTGA.h"

#include <cstdlib>

#include "files/FailLine.h"

namespace {

bool FitsHeader(int size) { return size >= 0 && size <= 65535; }

}  // namespace

void CTGA::Save(const char* path, int width, int height, const CColor* pixels, bool rle) {
    // The header holds each size in 16 bits; a size it cannot hold would give
    // a file whose header contradicts its data, so it is refused before
    // anything is opened or written.
    if (!FitsHeader(width) || !FitsHeader(height)) Fail("Wrong image size", path);
    FileHandle* handle = g_file.Open(path, "wb");
    WriteHeader(handle, width, height, rle);
    WritePixels(handle, width, height, pixels, rle);
    g_file.Close(handle);
}

void CTGA::WriteHeader(FileHandle* handle, int width, int height, bool rle) {
    g_file.WriteU8(handle, 0);  // no image ID
    g_file.WriteU8(handle, 0);  // no colour map
    g_file.WriteU8(handle, rle ? 10 : 2);
    g_file.WriteU16(handle, 0);  // colour map origin, length, entry size
    g_file.WriteU16(handle, 0);
    g_file.WriteU8(handle, 0);
    g_file.WriteU16(handle, 0);  // x and y origin
    g_file.WriteU16(handle, 0);
    g_file.WriteU16(handle, uint16_t(width));
    g_file.WriteU16(handle, uint16_t(height));
    g_file.WriteU8(handle, 32);
    g_file.WriteU8(handle, 8);  // eight alpha bits, left to right, bottom row first
}

void CTGA::WritePixels(FileHandle* handle, int width, int height, const CColor* pixels, bool rle) {
    // A row of no pixels is no packet: the encoder would have nothing to put
    // in one, and a raw packet cannot say "zero".
    if (height <= 0 || width <= 0) return;
    for (int y = height - 1; y >= 0; --y) {
        // 65535 x 65535 pixels overflow int, so the row offset is taken wider.
        const CColor* row = pixels + ptrdiff_t(y) * width;
        if (rle) {
            WriteRLELine(handle, row, width);
        } else {
            for (int x = 0; x < width; ++x) WritePixel(handle, row[x].Value());
        }
    }
}

void CTGA::WriteRLELine(FileHandle* handle, const CColor* row, int count) {
    if (count <= 0) return;
    // p: first pixel not yet written; s: first pixel of the stretch of equal
    // pixels that ends at the last one looked at, whose value is `value`.
    int p = 0;
    int s = 0;
    bool run = false;
    uint32_t value = row[0].Value();
    auto writeRaw = [&](int first, int n) {
        g_file.WriteU8(handle, uint8_t(n - 1));
        for (int k = first; k < first + n; ++k) WritePixel(handle, row[k].Value());
    };
    auto writeRun = [&](int n) {
        g_file.WriteU8(handle, uint8_t(0x80 + n - 1));
        WritePixel(handle, value);
    };
    for (int i = 1; i < count; ++i) {
        const uint32_t pixel = row[i].Value();
        if (!run) {
            if (pixel != value) {
                s = i;
                value = pixel;
            }
            if (i - s == 2) {
                // Three equal pixels: what lies before them goes out first.
                if (p < s) writeRaw(p, s - p);
                p = s;
                run = true;
            } else if (s - p >= 128) {
                // A full raw packet; the stretch at s may still become a run.
                writeRaw(p, 128);
                p += 128;
            }
        } else if (pixel != value || i - s >= 128) {
            writeRun(i - s);
            p = s = i;
            value = pixel;
            run = false;
        }
    }
    if (run) {
        writeRun(count - s);
        return;
    }
    // At most 129 pixels are left: the stretch kept back from a full packet.
    if (count - p > 128) {
        writeRaw(p, 128);
        p += 128;
    }
    writeRaw(p, count - p);
}

void CTGA::WritePixel(FileHandle* handle, uint32_t pixel) {
    g_file.WriteU8(handle, uint8_t(pixel));
    g_file.WriteU8(handle, uint8_t(pixel >> 8));
    g_file.WriteU8(handle, uint8_t(pixel >> 16));
    g_file.WriteU8(handle, uint8_t(pixel >> 24));
}

void CTGA::Fail(const char* message, const char* path) {
    PrintTGALine(path, message);
    exit(1);
}
