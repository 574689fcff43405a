// A frame of the globe beside a plain copy of the same number of bytes into
// the same buffer: the copy is the floor a frame cannot go below.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "RunRegistered.h"
#include "app/Globe.h"
#include "app/Projection.h"

namespace {

// A 2H x H map with distinct texels, the table for it, and a frame buffer.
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
    }
    ~Scene() {
        free(g_projection);
        g_projection = nullptr;
    }

    CopyKernel Draw(int offset, CopyKernel kernel = kVectorKernel) {
        return DrawGlobe(g_projection, g_texHeight, texels.data(), g_texWidth, offset, buffer.data(), g_texHeight,
                         kernel);
    }
};

// The kernel DrawGlobe picks on this processor, and the portable one; the
// label says which kernel ran.
void DrawFrames(benchmark::State& state, CopyKernel kernel) {
    Scene scene(int32_t(state.range(0)));
    int offset = 0;
    CopyKernel ran = kernel;
    for (auto _ : state) {
        ran = scene.Draw(offset, kernel);
        benchmark::DoNotOptimize(scene.buffer.data());
        benchmark::ClobberMemory();
        offset = offset == 0 ? g_texWidth - 1 : offset - 1;
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(scene.buffer.size()) * 4);
    state.SetLabel(KernelName(ran));
}

void BM_DrawGlobe(benchmark::State& state) { DrawFrames(state, kVectorKernel); }

// In the program the renderer's upload and present run between two frames
// and pass their own megabytes through the cache. These variants write a
// buffer larger than the cache (untimed) before each frame or copy, so both
// start from memory rather than from the cache.
void Evict() {
    static std::vector<uint8_t> scratch(size_t(64) << 20);
    for (size_t n = 0; n < scratch.size(); n += 64) scratch[n] = uint8_t(scratch[n] + 1);
    benchmark::DoNotOptimize(scratch.data());
    benchmark::ClobberMemory();
}

void BM_DrawGlobeCold(benchmark::State& state) {
    Scene scene(int32_t(state.range(0)));
    int offset = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Evict();
        state.ResumeTiming();
        scene.Draw(offset);
        benchmark::DoNotOptimize(scene.buffer.data());
        benchmark::ClobberMemory();
        offset = offset == 0 ? g_texWidth - 1 : offset - 1;
    }
}

void BM_MemcpyCold(benchmark::State& state) {
    Scene scene(int32_t(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        Evict();
        state.ResumeTiming();
        memcpy(scene.buffer.data(), scene.source.data(), scene.buffer.size() * sizeof(CColor));
        benchmark::DoNotOptimize(scene.buffer.data());
        benchmark::ClobberMemory();
    }
}
void BM_DrawGlobePortable(benchmark::State& state) { DrawFrames(state, CopyKernel::kPortable); }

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

// Each size's frames beside its copy.
int main(int argc, char** argv) {
    for (int H : {512, 1024, 2048}) {
        benchmark::RegisterBenchmark("BM_DrawGlobe", BM_DrawGlobe)->Arg(H)->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark("BM_DrawGlobePortable", BM_DrawGlobePortable)
            ->Arg(H)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark("BM_Memcpy", BM_Memcpy)->Arg(H)->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark("BM_DrawGlobeCold", BM_DrawGlobeCold)->Arg(H)->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark("BM_MemcpyCold", BM_MemcpyCold)->Arg(H)->Unit(benchmark::kMicrosecond);
    }
    return RunRegistered(argc, argv);
}
