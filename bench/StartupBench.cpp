// Start-up: from process start to the first presented frame, the globe on the
// shipped map beside a bare SDL program that opens the same window and
// presents one uploaded frame. Both run on SDL's offscreen driver with the
// same preloaded shim, which ends the process in its first
// SDL_RenderPresent; the time is from fork to the child's exit.
#include <benchmark/benchmark.h>

#include <string>

#include "Launch.h"

namespace {

bool RunToFirstPresent(const std::string& program, const char* arg) {
    static const std::vector<std::string> env{"LD_PRELOAD=" + BuildDir() + "/libpresent_exit.so",
                                              "SDL_VIDEODRIVER=offscreen"};
    std::vector<std::string> args;
    if (arg) args.push_back(arg);
    return Launch(program, args, EARTH_ASSETS, env, 0, 60);
}

void Run(benchmark::State& state, const std::string& program, const char* arg) {
    for (auto _ : state) {
        if (!RunToFirstPresent(program, arg)) {
            state.SkipWithError(("no frame from " + program).c_str());
            break;
        }
    }
}

void BM_StartupGlobe(benchmark::State& state) { Run(state, BuildDir() + "/../src/app/earth", nullptr); }
void BM_StartupBare(benchmark::State& state) { Run(state, BuildDir() + "/bare_present", "512"); }

}  // namespace

BENCHMARK(BM_StartupGlobe)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StartupBare)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
