// Saving a 4096 x 2048 picture as TGA, raw and run-length, beside
// stb_image_write's TGA writer. Both write a file in the temporary folder and
// the timing covers opening, writing and closing it.
//
// The picture is map-like: flat blocks of colour (long runs), noisy patches
// where neighbours almost never repeat (raw packets), and banded gradients
// whose colour steps every few pixels (short runs and pairs). stb wants RGBA
// bytes, so it gets its own copy of the picture, converted once before any
// timing; the conversion is not timed.
#include <benchmark/benchmark.h>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "files/CTGA.h"
#include "support/TempFolder.h"

namespace {

constexpr int kWidth = 4096;
constexpr int kHeight = 2048;

struct Picture {
    std::vector<CColor> bgra;   // ours: CColor, blue first
    std::vector<uint8_t> rgba;  // stb's: red, green, blue, alpha bytes
};

void Fill(std::vector<CColor>& pixels, int x0, int y0, int w, int h, CColor c) {
    for (int y = y0; y < y0 + h && y < kHeight; ++y) {
        CColor* row = &pixels[size_t(y) * kWidth];
        for (int x = x0; x < x0 + w && x < kWidth; ++x) row[x] = c;
    }
}

Picture MakePicture() {
    std::mt19937 rng(20261222);
    auto next = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    // Draws are sequenced one per statement so that every compiler makes the
    // same picture (each compiler picks its own order for arguments).
    auto colour = [&] {
        uint8_t r = uint8_t(next(0, 255));
        uint8_t g = uint8_t(next(0, 255));
        uint8_t b = uint8_t(next(0, 255));
        return CColor(r, g, b);
    };
    struct Box {
        int x0, y0, w, h;
    };
    auto box = [&](int wLo, int wHi, int hLo, int hHi) {
        Box b;
        b.x0 = next(0, kWidth);
        b.y0 = next(0, kHeight);
        b.w = next(wLo, wHi);
        b.h = next(hLo, hHi);
        return b;
    };

    Picture picture;
    std::vector<CColor>& pixels = picture.bgra;
    pixels.assign(size_t(kWidth) * kHeight, CColor(20, 40, 120));
    // Flat blocks: land masses and seas.
    for (int k = 0; k < 600; ++k) {
        const Box b = box(32, 600, 16, 300);
        Fill(pixels, b.x0, b.y0, b.w, b.h, colour());
    }
    // Banded gradients: the colour steps every 2 to 5 pixels.
    for (int k = 0; k < 40; ++k) {
        const Box b = box(200, 1200, 20, 200);
        const int step = next(2, 5);
        for (int y = b.y0; y < b.y0 + b.h && y < kHeight; ++y) {
            CColor* row = &pixels[size_t(y) * kWidth];
            for (int x = b.x0; x < b.x0 + b.w && x < kWidth; ++x) {
                uint8_t band = uint8_t((x - b.x0) / step);
                row[x] = CColor(band, uint8_t(band / 2 + y), 90, 255);
            }
        }
    }
    // Noisy patches: terrain texture, translucent in places.
    for (int k = 0; k < 60; ++k) {
        const Box b = box(100, 700, 50, 400);
        const CColor base = colour();
        const uint8_t alpha = k % 3 == 0 ? uint8_t(next(0, 255)) : 255;
        for (int y = b.y0; y < b.y0 + b.h && y < kHeight; ++y) {
            CColor* row = &pixels[size_t(y) * kWidth];
            for (int x = b.x0; x < b.x0 + b.w && x < kWidth; ++x) {
                int n = next(-12, 12);
                row[x] = CColor(uint8_t(base.r + n), uint8_t(base.g - n), uint8_t(base.b + n / 2), alpha);
            }
        }
    }
    picture.rgba.resize(pixels.size() * 4);
    for (size_t i = 0; i < pixels.size(); ++i) {
        picture.rgba[4 * i + 0] = pixels[i].r;
        picture.rgba[4 * i + 1] = pixels[i].g;
        picture.rgba[4 * i + 2] = pixels[i].b;
        picture.rgba[4 * i + 3] = pixels[i].a;
    }
    return picture;
}

const Picture& ThePicture() {
    static const Picture picture = MakePicture();
    return picture;
}

std::string OutputPath(const char* tag) {
    return testsupport::InTempFolder("earth-bench-" + std::string(tag) + ".tga");
}

long FileSize(const std::string& path) {
    FILE* fp = std::fopen(path.c_str(), "rb");
    if (!fp) return -1;
    std::fseek(fp, 0, SEEK_END);
    long size = std::ftell(fp);
    std::fclose(fp);
    return size;
}

void Finish(benchmark::State& state, const std::string& path) {
    state.SetBytesProcessed(int64_t(state.iterations()) * kWidth * kHeight * 4);
    state.counters["file_bytes"] = double(FileSize(path));
    std::remove(path.c_str());
}

void BM_Save(benchmark::State& state) {
    const bool rle = state.range(0) != 0;
    const Picture& picture = ThePicture();
    const std::string path = OutputPath(rle ? "ours-rle" : "ours-raw");
    for (auto _ : state) g_tga.Save(path.c_str(), kWidth, kHeight, picture.bgra.data(), rle);
    Finish(state, path);
}

void BM_StbWriteTga(benchmark::State& state) {
    stbi_write_tga_with_rle = int(state.range(0));
    const Picture& picture = ThePicture();
    const std::string path = OutputPath(state.range(0) ? "stb-rle" : "stb-raw");
    for (auto _ : state) {
        if (!stbi_write_tga(path.c_str(), kWidth, kHeight, 4, picture.rgba.data())) {
            state.SkipWithError("stbi_write_tga failed");
            break;
        }
    }
    Finish(state, path);
}

}  // namespace

BENCHMARK(BM_Save)->ArgName("rle")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StbWriteTga)->ArgName("rle")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
