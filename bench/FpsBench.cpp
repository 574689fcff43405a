// Frames per second under X: the globe beside bare_present's loop (upload,
// present, one event poll, 16 ms pause) at H = 512 (the shipped map) and
// H = 1024 (the map scaled to 2048 x 1024). One repetition is one slice: a
// fresh process that the preloaded shim (present_exit) ends kSlice seconds
// after its first present, its rate being the presents after the first over
// that time. Run with repetitions in random interleaving, the two programs'
// slices take turns, so that a change in the machine's load falls on both
// alike; and a program's rate differs from process to process by a few
// percent here, as much as the globe's draw costs, so it takes many slices
// of each to compare them.
//
// BM_Parts* time each program's frame in its parts with the other shim
// (frame_times) over slices of kPartsSlice seconds, ended by SIGTERM.
//
// Needs an X display: scripts/bench runs it under xvfb-run.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "Launch.h"
#include "RunRegistered.h"
#include "ScaledMap.h"
#include "support/TempFolder.h"

extern char** environ;

namespace {

constexpr double kSlice = 3.0;
constexpr double kPartsSlice = 1.0;
constexpr unsigned kLimit = 60;  // seconds a slice may take before it is ended

// A report file of this process's own.
std::string ReportPath(const char* what) {
    return testsupport::InTempFolder("earth-fps-" + std::string(what) + "-" + std::to_string(getpid()));
}

// A folder whose earth.tga is the map for a window of H: the shipped map
// (512 high), else the shipped map scaled to 2H x H, made once per process
// in a folder of its own that goes at exit.
struct MadeMaps {
    std::map<int, std::string> dirs;
    ~MadeMaps() {
        for (const auto& d : dirs) {
            remove((d.second + "/earth.tga").c_str());
            rmdir(d.second.c_str());
        }
    }
};

std::string MapDir(int H) {
    if (H == 512) return EARTH_ASSETS;
    static MadeMaps made;
    const auto found = made.dirs.find(H);
    if (found != made.dirs.end()) return found->second;
    std::string dir = testsupport::InTempFolder("earth-fps-XXXXXX");
    if (!mkdtemp(&dir[0])) return dir;  // its slices then fail for want of frames
    const std::vector<CColor> map = ScaledMap(2 * H, H);
    g_tga.Save((dir + "/earth.tga").c_str(), 2 * H, H, map.data(), false);
    made.dirs[H] = dir;
    return dir;
}

// This process's environment with `extra` added: the children need its
// DISPLAY and XAUTHORITY.
std::vector<std::string> EnvWith(const std::vector<std::string>& extra) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) env.push_back(*e);
    env.push_back("SDL_VIDEODRIVER=x11");
    env.insert(env.end(), extra.begin(), extra.end());
    return env;
}

struct Program {
    std::string path;
    std::vector<std::string> args;
};

Program Globe(int) { return {BuildDir() + "/../src/app/earth", {}}; }
Program Bare(int H) { return {BuildDir() + "/bare_present", {std::to_string(H), "loop"}}; }

// Reads `count` numbers from the file at `path`, which it then removes.
bool ReadReport(const std::string& path, double* values, int count) {
    FILE* in = fopen(path.c_str(), "r");
    if (!in) return false;
    int read = 0;
    while (read < count && fscanf(in, "%lf", &values[read]) == 1) ++read;
    fclose(in);
    remove(path.c_str());
    return read == count;
}

// One benchmark's slices: which program, where its map is, the report file
// its shim writes (named by `variable`) and its environment with `shim`
// preloaded.
struct Slices {
    Program program;
    std::string dir;
    std::string report;
    std::vector<std::string> env;
};

Slices SlicesOf(benchmark::State& state, Program (*which)(int), const char* shim, const char* variable,
                std::vector<std::string> extra) {
    const int H = int(state.range(0));
    Slices s{which(H), MapDir(H), ReportPath(shim), {}};
    extra.push_back("LD_PRELOAD=" + BuildDir() + "/lib" + shim + ".so");
    extra.push_back(std::string(variable) + "=" + s.report);
    s.env = EnvWith(extra);
    return s;
}

void Rate(benchmark::State& state, Program (*which)(int)) {
    const Slices slices = SlicesOf(state, which, "present_exit", "EARTH_PRESENT_COUNT",
                                   {"EARTH_PRESENT_SECONDS=" + std::to_string(kSlice)});
    double presents = 0, seconds = 0;
    for (auto _ : state) {
        double got[2];  // presents, seconds from the first to the last
        remove(slices.report.c_str());
        if (!Launch(slices.program.path, slices.program.args, slices.dir, slices.env, 0, kLimit) ||
            !ReadReport(slices.report, got, 2) || got[0] < 2 || got[1] <= 0) {
            state.SkipWithError(("no frames from " + slices.program.path).c_str());
            break;
        }
        state.SetIterationTime(got[1]);
        presents += got[0] - 1;
        seconds += got[1];
    }
    if (seconds > 0) state.counters["fps"] = presents / seconds;
}

void Parts(benchmark::State& state, Program (*which)(int)) {
    const Slices slices = SlicesOf(state, which, "frame_times", "EARTH_FRAME_TIMES", {});
    double parts[4] = {0, 0, 0, 0};  // draw, upload, present, pause (ms)
    for (auto _ : state) {
        remove(slices.report.c_str());
        Launch(slices.program.path, slices.program.args, slices.dir, slices.env, kPartsSlice, kLimit);
        if (!ReadReport(slices.report, parts, 4)) {
            state.SkipWithError(("no frame times from " + slices.program.path).c_str());
            break;
        }
        state.SetIterationTime(kPartsSlice);
    }
    const char* const names[4] = {"draw_ms", "upload_ms", "present_ms", "pause_ms"};
    for (int k = 0; k < 4; ++k) state.counters[names[k]] = parts[k];
}

void BM_FpsGlobe(benchmark::State& state) { Rate(state, Globe); }
void BM_FpsBare(benchmark::State& state) { Rate(state, Bare); }
void BM_PartsGlobe(benchmark::State& state) { Parts(state, Globe); }
void BM_PartsBare(benchmark::State& state) { Parts(state, Bare); }

}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("DISPLAY")) {
        printf("FpsBench needs an X display (DISPLAY); run it under xvfb-run\n");
        return 1;
    }
    const struct {
        const char* name;
        void (*run)(benchmark::State&);
    } benches[] = {{"BM_FpsGlobe", BM_FpsGlobe},
                   {"BM_FpsBare", BM_FpsBare},
                   {"BM_PartsGlobe", BM_PartsGlobe},
                   {"BM_PartsBare", BM_PartsBare}};
    for (const auto& b : benches) {
        benchmark::RegisterBenchmark(b.name, b.run)
            ->Arg(512)
            ->Arg(1024)
            ->Iterations(1)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    }
    return RunRegistered(argc, argv);
}
