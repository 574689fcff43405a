// Preloaded into a program under measurement. By default its first
// SDL_RenderPresent ends the process at once, so that the time from start to
// exit is the time to the first presented frame. With EARTH_PRESENT_COUNT
// set to a file name, every present goes through to SDL, and on SIGTERM the
// file gets the number of presents and the seconds from the first to the
// last one; with EARTH_PRESENT_SECONDS set as well, so it does by itself at
// the first present that many seconds after the first one.
#include <SDL.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>

namespace {

using Present = void (*)(SDL_Renderer*);
volatile sig_atomic_t g_presents = 0;
int g_countFd = -1;
timespec g_first, g_last;

double Seconds(const timespec& a, const timespec& b) {
    return double(b.tv_sec - a.tv_sec) + double(b.tv_nsec - a.tv_nsec) * 1e-9;
}

double g_seconds = 0;  // 0: until SIGTERM

void OnTerm(int) {
    char line[64];
    const int n = std::snprintf(line, sizeof line, "%ld %.6f\n", long(g_presents), Seconds(g_first, g_last));
    if (n > 0 && write(g_countFd, line, size_t(n)) < 0) _exit(1);
    _exit(0);
}

}  // namespace

extern "C" void SDL_RenderPresent(SDL_Renderer* renderer) {
    static const Present real = reinterpret_cast<Present>(dlsym(RTLD_NEXT, "SDL_RenderPresent"));
    static const bool counting = [] {
        const char* path = std::getenv("EARTH_PRESENT_COUNT");
        if (!path) return false;
        g_countFd = open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (const char* seconds = std::getenv("EARTH_PRESENT_SECONDS")) g_seconds = std::atof(seconds);
        // SDL turns SIGTERM into a quit event; the count wants it first.
        std::signal(SIGTERM, OnTerm);
        return true;
    }();
    if (!counting) _exit(0);
    real(renderer);
    clock_gettime(CLOCK_MONOTONIC, g_presents == 0 ? &g_first : &g_last);
    g_presents = g_presents + 1;
    if (g_seconds > 0 && g_presents > 1 && Seconds(g_first, g_last) >= g_seconds) {
        std::signal(SIGTERM, SIG_IGN);  // one report only
        OnTerm(SIGTERM);
    }
}
