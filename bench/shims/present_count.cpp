// Preloaded into the program by scripts/soak: counts the frames it presents,
// without touching the program. Every call goes on to SDL; a line "seconds
// frames" (seconds since the first frame) is appended to $SOAK_PRESENT_LOG
// every ten seconds and once more at exit.
#include <dlfcn.h>
#include <time.h>

#include <cstdio>
#include <cstdlib>

struct SDL_Renderer;
using PresentFunction = void (*)(SDL_Renderer*);

static long g_frames = 0;
static double g_first = 0, g_latest = 0, g_logged = 0;
static FILE* g_log = nullptr;

static double Now() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

static void Log() {
    if (!g_log) return;
    fprintf(g_log, "%.3f %ld\n", g_latest - g_first, g_frames);
    fflush(g_log);
}

extern "C" void SDL_RenderPresent(SDL_Renderer* renderer) {
    static const PresentFunction real = reinterpret_cast<PresentFunction>(dlsym(RTLD_NEXT, "SDL_RenderPresent"));
    real(renderer);
    g_latest = Now();
    if (g_frames++ == 0) {
        g_first = g_logged = g_latest;
        const char* path = getenv("SOAK_PRESENT_LOG");
        if (path) g_log = fopen(path, "w");
    }
    if (g_latest - g_logged >= 10.0) {
        Log();
        g_logged = g_latest;
    }
}

__attribute__((destructor)) static void AtExit() {
    Log();
    if (g_log) fclose(g_log);
}
