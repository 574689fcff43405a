// A frame of the globe beside a plain copy of the same number of bytes into
// the same buffer: the copy is the floor a frame cannot go below.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "app/Globe.h"
#include "display/CScreen.h"

namespace {

// A 2H x H map with distinct texels, the table for it, and the screen's
// buffer set up directly, without SDL.
struct Scene {
    std::vector<CColor> texels;
    std::vector<CColor> buffer;
    std::vector<CColor> source;  // the memcpy's input, one frame's worth

    explicit Scene(int32_t H) {
        g_texHeight = H;
        g_texWidth = 2 * H;
        const size_t count = size_t(g_texWidth) * size_t(H);
        for (size_t n = 0; n < count; ++n) texels.push_back(CColor::FromValue(uint32_t(n) * 2654435761u));
        BuildProjection();
        buffer.resize(size_t(H) * size_t(H));
        source.assign(texels.begin(), texels.begin() + long(buffer.size()));
        g_screen.width = H;
        g_screen.height = H;
        g_screen.pixels = buffer.data();
    }
    ~Scene() {
        free(g_projection);
        g_projection = nullptr;
        g_screen.pixels = nullptr;
    }
};

void BM_DrawGlobe(benchmark::State& state) {
    Scene scene(int32_t(state.range(0)));
    int offset = 0;
    for (auto _ : state) {
        DrawGlobe(scene.texels.data(), offset);
        benchmark::DoNotOptimize(scene.buffer.data());
        benchmark::ClobberMemory();
        offset = offset == 0 ? g_texWidth - 1 : offset - 1;
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(scene.buffer.size()) * 4);
}

void BM_Memcpy(benchmark::State& state) {
    Scene scene(int32_t(state.range(0)));
    for (auto _ : state) {
        memcpy(scene.buffer.data(), scene.source.data(), scene.buffer.size() * sizeof(CColor));
        benchmark::DoNotOptimize(scene.buffer.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(scene.buffer.size()) * 4);
}

}  // namespace

BENCHMARK(BM_DrawGlobe)->Arg(512)->Arg(1024)->Arg(2048)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Memcpy)->Arg(512)->Arg(1024)->Arg(2048)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
