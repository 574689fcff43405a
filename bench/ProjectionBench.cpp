// Building the projection table beside its floor: H x H calls of asin alone,
// on arguments spread over -1..1 as the disc's are. The table's steps take one
// asin per disc pixel and one per row; for an even H, mirrored rows and
// columns leave about a quarter of those, so it can come in below the floor.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>

#include "RunRegistered.h"
#include "app/Projection.h"

namespace {

void BM_BuildProjection(benchmark::State& state) {
    g_texHeight = int32_t(state.range(0));
    g_texWidth = 2 * g_texHeight;
    for (auto _ : state) {
        BuildProjection();
        benchmark::DoNotOptimize(g_projection);
        free(g_projection);
        g_projection = nullptr;
    }
}

void BM_AsinOnly(benchmark::State& state) {
    const int64_t H = state.range(0);
    const double step = 2.0 / double(H * H);
    for (auto _ : state) {
        double sum = 0;
        double x = -1.0;
        for (int64_t n = 0; n < H * H; ++n, x += step) sum += std::asin(x);
        benchmark::DoNotOptimize(sum);
    }
}

}  // namespace

int main(int argc, char** argv) {
    for (int H : {512, 1024, 2048}) {
        benchmark::RegisterBenchmark("BM_BuildProjection", BM_BuildProjection)->Arg(H)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("BM_AsinOnly", BM_AsinOnly)->Arg(H)->Unit(benchmark::kMillisecond);
    }
    return RunRegistered(argc, argv);
}
