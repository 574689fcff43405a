// Frames per second of the web build in a headless Chromium: the globe's page
// beside the page of bare_present's loop built the same way. One repetition
// is one slice: a fresh browser on a fresh local server, driven by
// tests/web/measure.py under the Python that has Selenium, which counts the
// texture uploads (one per frame) over kSlice seconds. Run with repetitions
// in random interleaving, the two pages' slices take turns, as FpsBench's
// programs do.
//
// Needs the pages: scripts/web-build, then point EARTH_WEB_BUILD at its
// folder (default build/web of the source tree).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "RunRegistered.h"

namespace {

constexpr double kSlice = 5.0;

std::string WebBuild() {
    const char* dir = std::getenv("EARTH_WEB_BUILD");
    return dir ? dir : EARTH_SOURCE_DIR "/build/web";
}

// The frame rate of one slice of `page` ("globe" or "bare"), or 0.
double SliceRate(const char* page) {
    std::string command = "'" EARTH_PYTHON "' '" EARTH_SOURCE_DIR "/tests/web/measure.py' slice ";
    command += "'" + WebBuild() + "' " + page + " " + std::to_string(kSlice);
    FILE* in = popen(command.c_str(), "r");
    if (!in) return 0;
    double rate = 0;
    if (fscanf(in, "%lf", &rate) != 1) rate = 0;
    return pclose(in) == 0 ? rate : 0;
}

void Rate(benchmark::State& state, const char* page) {
    double frames = 0, seconds = 0;
    for (auto _ : state) {
        const double rate = SliceRate(page);
        if (rate <= 0) {
            state.SkipWithError((std::string("no frames from the page ") + page).c_str());
            break;
        }
        state.SetIterationTime(kSlice);
        frames += rate * kSlice;
        seconds += kSlice;
    }
    if (seconds > 0) state.counters["fps"] = frames / seconds;
}

void BM_WebFpsGlobe(benchmark::State& state) { Rate(state, "globe"); }
void BM_WebFpsBare(benchmark::State& state) { Rate(state, "bare"); }

}  // namespace

int main(int argc, char** argv) {
    for (auto* b : {benchmark::RegisterBenchmark("BM_WebFpsGlobe", BM_WebFpsGlobe),
                    benchmark::RegisterBenchmark("BM_WebFpsBare", BM_WebFpsBare)}) {
        b->Arg(512)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
    }
    return RunRegistered(argc, argv);
}
