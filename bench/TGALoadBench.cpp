// Loading a 4096 x 2048 TGA file, from its path to 32-bit pixels, beside
// stb_image (stbi_load, four channels) and SDL2_image (IMG_Load, then
// SDL_ConvertSurfaceFormat to ARGB8888), on the same five files:
//   truecolor24  24-bit, uncompressed
//   rle32        32-bit, run-length (our own writer)
//   rle32runs    32-bit, run-length, run packets of 1 to 12 pixels
//   mapped8rle   8-bit colour-mapped, run-length, 256 colours
//   grey8        8-bit grey, uncompressed
// and beside the floor: the file's bytes read into memory, the array of
// CColor made as the reader must make it (each element opaque black by its
// constructor) and every pixel written once.
//
// Memory is warm here: the heap keeps what is freed and gives it out again,
// as it does to a program that loads many images. BM_FreshLoad and
// BM_FreshFloor are the same two in fresh memory: each iteration is one
// load in a new run of this program, as a user starting the program meets
// it, and only the load is timed.
//
// Two more grey files, every packet one pixel, both 2 bytes a pixel: raw
// packets (rawones) against runs (runones), which cost the decoder the same
// work per pixel.
//
// The files are made once, before any timing, from the shipped map scaled up
// four times (bilinear), so runs and noise are those of a real map.
#include <benchmark/benchmark.h>

#define STB_IMAGE_IMPLEMENTATION
#include <SDL.h>
#include <SDL_image.h>
#include <stb/stb_image.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include "RunRegistered.h"
#include "ScaledMap.h"
#include "files/CTGA.h"
#include "support/TempFolder.h"

namespace {

constexpr int kWidth = 4096;
constexpr int kHeight = 2048;

enum Kind { kTrueColor24, kRle32, kRle32Runs, kMapped8Rle, kGrey8, kRawOnes, kRunOnes, kKinds };
// The first five are timed with every loader and the floors; the last two
// with ours alone.
constexpr int kCompared = kRawOnes;
const char* const kNames[kKinds] = {"truecolor24", "rle32", "rle32runs", "mapped8rle", "grey8", "rawones", "runones"};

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
        while (x + raw < kWidth && raw < 128 && !(x + raw + 1 < kWidth && row[x + raw] == row[x + raw + 1])) ++raw;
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
            row[x] = uint8_t(((c.r * 7 + 127) / 255) << 5 | ((c.g * 7 + 127) / 255) << 2 | (c.b * 3 + 127) / 255);
        }
        WriteRleRow(fp, row.data());
    }
    fclose(fp);

    // The grey levels again, one packet a pixel: raw packets, then runs.
    for (const int kind : {kRawOnes, kRunOnes}) {
        fp = fopen(PathOf(kind).c_str(), "wb");
        WriteHeader(fp, 0, 11, 0, 0, 8);
        for (int y = kHeight - 1; y >= 0; --y) {
            for (int x = 0; x < kWidth; ++x) {
                const CColor c = map[size_t(y) * kWidth + x];
                fputc(kind == kRunOnes ? 0x80 : 0x00, fp);
                fputc((299 * c.r + 587 * c.g + 114 * c.b + 500) / 1000, fp);
            }
        }
        fclose(fp);
    }
}

const std::string& FileOf(int kind) {
    static const bool made = (MakeFiles(), true);
    (void)made;
    static const std::string paths[kKinds] = {PathOf(0), PathOf(1), PathOf(2), PathOf(3),
                                              PathOf(4), PathOf(5), PathOf(6)};
    return paths[kind];
}

void Finish(benchmark::State& state, int kind) {
    state.SetLabel(kNames[kind]);
    state.SetBytesProcessed(int64_t(state.iterations()) * kWidth * kHeight * 4);
}

// One load; false if it gave another size.
bool Load(const std::string& path) {
    int32_t w = 0, h = 0;
    CColor* pixels = g_tga.Load(path.c_str(), &w, &h);
    benchmark::DoNotOptimize(pixels);
    delete[] pixels;
    return w == kWidth && h == kHeight;
}

// The floor under any loader of ours: the file's bytes read once, the pixel
// array made as the reader makes it, each pixel written once.
bool Floor(const std::string& path) {
    FILE* fp = fopen(path.c_str(), "rb");
    if (!fp) return false;
    fseek(fp, 0, SEEK_END);
    const size_t size = size_t(ftell(fp));
    fseek(fp, 0, SEEK_SET);
    uint8_t* bytes = new uint8_t[size];
    const bool read = fread(bytes, 1, size, fp) == size;
    fclose(fp);
    const size_t count = size_t(kWidth) * kHeight;
    CColor* pixels = new CColor[count];
    // Not one fill merged with the constructor's.
    benchmark::DoNotOptimize(pixels);
    benchmark::ClobberMemory();
    std::fill(pixels, pixels + count, CColor(1, 2, 3));
    benchmark::DoNotOptimize(bytes);
    benchmark::DoNotOptimize(pixels);
    benchmark::ClobberMemory();
    delete[] pixels;
    delete[] bytes;
    return read;
}

void BM_Load(benchmark::State& state) {
    const int kind = int(state.range(0));
    const std::string& path = FileOf(kind);
    for (auto _ : state) {
        if (!Load(path)) {
            state.SkipWithError("load failed");
            break;
        }
    }
    Finish(state, kind);
}

void BM_Floor(benchmark::State& state) {
    const int kind = int(state.range(0));
    const std::string& path = FileOf(kind);
    for (auto _ : state) {
        if (!Floor(path)) {
            state.SkipWithError("floor failed");
            break;
        }
    }
    Finish(state, kind);
}

// The argument that makes this program time one load or floor and print its
// nanoseconds, for the fresh-memory benchmarks.
constexpr const char* kFresh = "--fresh";

// Times `what` ("load" or "floor") on `kind` in a new run of this program;
// below 0 if that run failed.
double FreshSeconds(const char* what, int kind) {
    int out[2];
    if (pipe(out) != 0) return -1;
    const std::string kindText = std::to_string(kind);
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], 1);
        close(out[0]);
        close(out[1]);
        execl("/proc/self/exe", "TGALoadBench", kFresh, what, kindText.c_str(), static_cast<char*>(nullptr));
        _exit(101);
    }
    close(out[1]);
    char text[32] = {};
    size_t got = 0;
    for (ssize_t n; got < sizeof text - 1 && (n = read(out[0], text + got, sizeof text - 1 - got)) > 0;) {
        got += size_t(n);
    }
    close(out[0]);
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    return std::atof(text) * 1e-9;
}

// What a fresh run does: one load or floor, timed, its nanoseconds printed.
int FreshRun(const char* what, int kind) {
    if (kind < 0 || kind >= kKinds) return 2;
    const std::string path = PathOf(kind);
    const auto start = std::chrono::steady_clock::now();
    const bool done = std::strcmp(what, "load") == 0 ? Load(path) : Floor(path);
    const auto end = std::chrono::steady_clock::now();
    if (!done) return 1;
    const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(end - start).count();
    printf("%lld\n", static_cast<long long>(nanoseconds));
    return 0;
}

void Fresh(benchmark::State& state, const char* what) {
    const int kind = int(state.range(0));
    FileOf(kind);  // made here, before any timing
    for (auto _ : state) {
        const double seconds = FreshSeconds(what, kind);
        if (seconds < 0) {
            state.SkipWithError("the fresh run failed");
            break;
        }
        state.SetIterationTime(seconds);
    }
    Finish(state, kind);
}

void BM_FreshLoad(benchmark::State& state) { Fresh(state, "load"); }
void BM_FreshFloor(benchmark::State& state) { Fresh(state, "floor"); }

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
        SDL_Surface* pixels = loaded ? SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0) : nullptr;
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

// Each file's loaders and floors one after the other, so that each figure
// sits beside its rivals.
int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], kFresh) == 0) return FreshRun(argv[2], std::atoi(argv[3]));
    // Warm memory: large blocks come from the heap, not from the system, and
    // what is freed stays there for the next load.
    mallopt(M_MMAP_MAX, 0);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    for (int kind = 0; kind < kCompared; ++kind) {
        benchmark::RegisterBenchmark("BM_Load", BM_Load)->Arg(kind)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("BM_Floor", BM_Floor)->Arg(kind)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("BM_StbLoad", BM_StbLoad)->Arg(kind)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("BM_SdlImageLoad", BM_SdlImageLoad)->Arg(kind)->Unit(benchmark::kMillisecond);
        // Each repetition of these is the mean of ten runs of the program.
        for (auto* fresh : {benchmark::RegisterBenchmark("BM_FreshLoad", BM_FreshLoad),
                            benchmark::RegisterBenchmark("BM_FreshFloor", BM_FreshFloor)}) {
            fresh->Arg(kind)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);
        }
    }
    for (int kind : {kRawOnes, kRunOnes}) {
        benchmark::RegisterBenchmark("BM_Load", BM_Load)->Arg(kind)->Unit(benchmark::kMillisecond);
    }
    return RunRegistered(argc, argv);
}
