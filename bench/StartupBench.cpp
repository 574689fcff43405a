// Start-up: from process start to the first presented frame, the globe on the
// shipped map beside a bare SDL program that opens the same window and
// presents one uploaded frame. Both run on SDL's offscreen driver with the
// same preloaded shim, which ends the process in its first
// SDL_RenderPresent; the time is from fork to the child's exit.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <string>

namespace {

// This program's folder in the build tree: the globe is in ../src/app, the
// bare program and the shim beside it.
std::string BuildDir() {
    char self[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return ".";
    std::string path(self, size_t(n));
    return path.substr(0, path.rfind('/'));
}

bool RunToFirstPresent(const std::string& program, const char* arg) {
    static const std::string shim = "LD_PRELOAD=" + BuildDir() + "/libpresent_exit.so";
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(EARTH_ASSETS) != 0) _exit(100);
        char* const argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(arg), nullptr};
        char* const env[] = {const_cast<char*>(shim.c_str()), const_cast<char*>("SDL_VIDEODRIVER=offscreen"),
                             nullptr};
        execve(program.c_str(), argv, env);
        _exit(101);
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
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
