// Loading a 4096 x 2048 TGA file, from its path to 32-bit pixels, beside
// stb_image (stbi_load, four channels) and SDL2_image (IMG_Load, then
// SDL_ConvertSurfaceFormat to ARGB8888), on the same five files:
//   truecolor24  24-bit, uncompressed
//   rle32        32-bit, run-length (our own writer)
//   rle32runs    32-bit, run-length, run packets of 1 to 12 pixels
//   mapped8rle   8-bit colour-mapped, run-length, 256 colours
//   grey8        8-bit grey, uncompressed
// and beside the floor: the file's bytes read once into memory and a pixel
// array of the image's size written once, both buffers taken in 2 MiB pages
// put in place by one call, as fast as the system gives memory.
// The files are made once, before any timing, from the shipped map scaled up
// four times (bilinear), so runs and noise are those of a real map.
//
// BM_FreshLoad (one load, one iteration) is for a fresh process each time:
//   TGALoadBench --benchmark_filter=BM_FreshLoad
#include <benchmark/benchmark.h>

#define STB_IMAGE_IMPLEMENTATION
#include <SDL.h>
#include <SDL_image.h>
#include <stb/stb_image.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <sys/mman.h>

#include "RunRegistered.h"
#include "ScaledMap.h"
#include "support/TempFolder.h"
#include "files/CTGA.h"

namespace {

constexpr int kWidth = 4096;
constexpr int kHeight = 2048;

enum Kind { kTrueColor24, kRle32, kRle32Runs, kMapped8Rle, kGrey8, kKinds };
const char* const kNames[kKinds] = {"truecolor24", "rle32", "rle32runs", "mapped8rle", "grey8"};

std::string PathOf(int kind) { return testsupport::InTempFolder("earth-load-" + std::string(kNames[kind]) + ".tga"); }

void WriteHeader(FILE* fp, uint8_t mapType, uint8_t type, uint16_t mapLength, uint8_t entryBits, uint8_t depth,
                 uint8_t descriptor = 0) {
    const uint8_t header[18] = {0,
                                mapType,
                                type,
                                0,
                                0,
                                uint8_t(mapLength),
                                uint8_t(mapLength >> 8),
                                entryBits,
                                0,
                                0,
                                0,
                                0,
                                uint8_t(kWidth),
                                uint8_t(kWidth >> 8),
                                uint8_t(kHeight),
                                uint8_t(kHeight >> 8),
                                depth,
                                descriptor};
    fwrite(header, 1, 18, fp);
}

// Run-length packets of one row of 8-bit indices.
void WriteRleRow(FILE* fp, const uint8_t* row) {
    int x = 0;
    while (x < kWidth) {
        int run = 1;
        while (x + run < kWidth && run < 128 && row[x + run] == row[x]) ++run;
        if (run >= 2) {
            fputc(0x80 | (run - 1), fp);
            fputc(row[x], fp);
            x += run;
            continue;
        }
        int raw = 1;
        while (x + raw < kWidth && raw < 128 && !(x + raw + 1 < kWidth && row[x + raw] == row[x + raw + 1]))
            ++raw;
        fputc(raw - 1, fp);
        fwrite(row + x, 1, size_t(raw), fp);
        x += raw;
    }
}

void MakeFiles() {
    const std::vector<CColor> map = ScaledMap(kWidth, kHeight);
    g_tga.Save(PathOf(kRle32).c_str(), kWidth, kHeight, map.data(), true);

    FILE* fp = fopen(PathOf(kTrueColor24).c_str(), "wb");
    WriteHeader(fp, 0, 2, 0, 0, 24);
    std::vector<uint8_t> row(size_t(kWidth) * 3);
    for (int y = kHeight - 1; y >= 0; --y) {
        for (int x = 0; x < kWidth; ++x) {
            const CColor c = map[size_t(y) * kWidth + x];
            row[3 * x] = c.b, row[3 * x + 1] = c.g, row[3 * x + 2] = c.r;
        }
        fwrite(row.data(), 1, row.size(), fp);
    }
    fclose(fp);

    // Grey: the luminance, bottom row first.
    // Run packets of 1 to 12 pixels in a fixed pseudo-random order, each of
    // the map's pixel where it starts; packets run on across rows.
    fp = fopen(PathOf(kRle32Runs).c_str(), "wb");
    WriteHeader(fp, 0, 10, 0, 0, 32, 8);
    uint32_t random = 1;
    for (size_t k = 0, total = size_t(kWidth) * kHeight; k < total;) {
        random = random * 1103515245u + 12345u;
        const size_t n = std::min<size_t>(1 + (random >> 16) % 12, total - k);
        const CColor c = map[(total - 1 - k) / kWidth * kWidth + k % kWidth];  // bottom row first
        const uint8_t packet[5] = {uint8_t(0x80 | (n - 1)), c.b, c.g, c.r, c.a};
        fwrite(packet, 1, 5, fp);
        k += n;
    }
    fclose(fp);

    fp = fopen(PathOf(kGrey8).c_str(), "wb");
    WriteHeader(fp, 0, 3, 0, 0, 8);
    for (int y = kHeight - 1; y >= 0; --y) {
        for (int x = 0; x < kWidth; ++x) {
            const CColor c = map[size_t(y) * kWidth + x];
            row[x] = uint8_t((299 * c.r + 587 * c.g + 114 * c.b + 500) / 1000);
        }
        fwrite(row.data(), 1, kWidth, fp);
    }
    fclose(fp);

    // 256 colours: 8 levels of red and green, 4 of blue, 24-bit map entries.
    fp = fopen(PathOf(kMapped8Rle).c_str(), "wb");
    WriteHeader(fp, 1, 9, 256, 24, 8);
    for (int n = 0; n < 256; ++n) {
        const uint8_t entry[3] = {uint8_t((n & 3) * 85), uint8_t(((n >> 2) & 7) * 255 / 7),
                                  uint8_t((n >> 5) * 255 / 7)};
        fwrite(entry, 1, 3, fp);
    }
    for (int y = kHeight - 1; y >= 0; --y) {
        for (int x = 0; x < kWidth; ++x) {
            const CColor c = map[size_t(y) * kWidth + x];
            row[x] =
                uint8_t(((c.r * 7 + 127) / 255) << 5 | ((c.g * 7 + 127) / 255) << 2 | (c.b * 3 + 127) / 255);
        }
        WriteRleRow(fp, row.data());
    }
    fclose(fp);
}

const std::string& FileOf(int kind) {
    static const bool made = (MakeFiles(), true);
    (void)made;
    static const std::string paths[kKinds] = {PathOf(0), PathOf(1), PathOf(2), PathOf(3), PathOf(4)};
    return paths[kind];
}

void Finish(benchmark::State& state, int kind) {
    state.SetLabel(kNames[kind]);
    state.SetBytesProcessed(int64_t(state.iterations()) * kWidth * kHeight * 4);
}

void BM_Load(benchmark::State& state) {
    const int kind = int(state.range(0));
    const std::string& path = FileOf(kind);
    for (auto _ : state) {
        int32_t w = 0, h = 0;
        CColor* pixels = g_tga.Load(path.c_str(), &w, &h);
        benchmark::DoNotOptimize(pixels);
        delete[] pixels;
    }
    Finish(state, kind);
}

// One load, for a process of its own: the first load's page faults and
// stalls, which the repeated loads above no longer meet.
void BM_FreshLoad(benchmark::State& state) { BM_Load(state); }

// Memory as fast as the system gives it, with `hugePages`: 2 MiB pages, put
// in place by one call. Without, 4 KiB pages faulted in one at a time, as
// the reader's new[] takes them.
void* TakeMemory(size_t bytes, bool hugePages) {
    void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) return nullptr;
    if (!hugePages) return p;
    madvise(p, bytes, MADV_HUGEPAGE);
#if defined(MADV_POPULATE_WRITE)
    madvise(p, bytes, MADV_POPULATE_WRITE);
#endif
    return p;
}

// The floor under any loader: the file's bytes read once, and a pixel array
// of the image's size written once. Argument 1: 2 MiB pages (1) or 4 KiB (0).
void BM_Floor(benchmark::State& state) {
    const int kind = int(state.range(0));
    const bool hugePages = state.range(1) != 0;
    const std::string& path = FileOf(kind);
    const size_t pixelBytes = size_t(kWidth) * kHeight * 4;
    for (auto _ : state) {
        FILE* fp = fopen(path.c_str(), "rb");
        fseek(fp, 0, SEEK_END);
        const size_t size = size_t(ftell(fp));
        fseek(fp, 0, SEEK_SET);
        void* bytes = TakeMemory(size, hugePages);
        void* pixels = TakeMemory(pixelBytes, hugePages);
        if (!fp || !bytes || !pixels || fread(bytes, 1, size, fp) != size) {
            state.SkipWithError("floor failed");
            break;
        }
        fclose(fp);
        memset(pixels, 0xFF, pixelBytes);
        benchmark::DoNotOptimize(bytes);
        benchmark::DoNotOptimize(pixels);
        munmap(bytes, size);
        munmap(pixels, pixelBytes);
    }
    Finish(state, kind);
}

void BM_StbLoad(benchmark::State& state) {
    const int kind = int(state.range(0));
    const std::string& path = FileOf(kind);
    for (auto _ : state) {
        int w = 0, h = 0, n = 0;
        unsigned char* pixels = stbi_load(path.c_str(), &w, &h, &n, 4);
        if (!pixels || w != kWidth || h != kHeight) {
            state.SkipWithError("stbi_load failed");
            break;
        }
        benchmark::DoNotOptimize(pixels);
        stbi_image_free(pixels);
    }
    Finish(state, kind);
}

void BM_SdlImageLoad(benchmark::State& state) {
    const int kind = int(state.range(0));
    const std::string& path = FileOf(kind);
    for (auto _ : state) {
        SDL_Surface* loaded = IMG_Load(path.c_str());
        SDL_Surface* pixels =
            loaded ? SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0) : nullptr;
        if (!pixels || pixels->w != kWidth || pixels->h != kHeight) {
            state.SkipWithError("IMG_Load failed");
            break;
        }
        benchmark::DoNotOptimize(pixels->pixels);
        SDL_FreeSurface(pixels);
        SDL_FreeSurface(loaded);
    }
    Finish(state, kind);
}

}  // namespace

// Each file's loaders and floor one after the other, so that each figure
// sits beside its rivals.
int main(int argc, char** argv) {
    for (int kind = 0; kind < kKinds; ++kind) {
        benchmark::RegisterBenchmark("BM_Load", BM_Load)->Arg(kind)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("BM_Floor", BM_Floor)->Args({kind, 1})->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("BM_Floor", BM_Floor)->Args({kind, 0})->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("BM_StbLoad", BM_StbLoad)->Arg(kind)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("BM_SdlImageLoad", BM_SdlImageLoad)
            ->Arg(kind)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::RegisterBenchmark("BM_FreshLoad", BM_FreshLoad)
        ->Arg(kRle32Runs)
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
    return RunRegistered(argc, argv);
}
