// Preloaded into the globe or the bare loop by scripts/fps: where a frame's
// time goes. Every call goes on to SDL. The frame's own work is the time from
// the end of one frame's pause to the next upload; at exit a line "draw
// upload present pause" (mean milliseconds per frame, the first frame left
// out) goes to the file named by EARTH_FRAME_TIMES.
#include <SDL.h>
#include <dlfcn.h>
#include <time.h>

#include <cstdio>
#include <cstdlib>

namespace {

double Now() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

template <typename Function>
Function Real(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

double g_pauseEnd = 0;  // 0 until the first pause has ended
double g_draw = 0, g_upload = 0, g_present = 0, g_pause = 0;
long g_frames = 0;  // frames whose draw was timed

}  // namespace

extern "C" int SDL_UpdateTexture(SDL_Texture* texture, const SDL_Rect* rect, const void* pixels, int pitch) {
    static const auto real = Real<int (*)(SDL_Texture*, const SDL_Rect*, const void*, int)>("SDL_UpdateTexture");
    const double start = Now();
    if (g_pauseEnd > 0) {
        g_draw += start - g_pauseEnd;
        ++g_frames;
    }
    const int result = real(texture, rect, pixels, pitch);
    if (g_pauseEnd > 0) g_upload += Now() - start;
    return result;
}

extern "C" int SDL_RenderCopy(SDL_Renderer* renderer, SDL_Texture* texture, const SDL_Rect* from, const SDL_Rect* to) {
    static const auto real =
        Real<int (*)(SDL_Renderer*, SDL_Texture*, const SDL_Rect*, const SDL_Rect*)>("SDL_RenderCopy");
    const double start = Now();
    const int result = real(renderer, texture, from, to);
    if (g_pauseEnd > 0) g_present += Now() - start;
    return result;
}

extern "C" void SDL_RenderPresent(SDL_Renderer* renderer) {
    static const auto real = Real<void (*)(SDL_Renderer*)>("SDL_RenderPresent");
    const double start = Now();
    real(renderer);
    if (g_pauseEnd > 0) g_present += Now() - start;
}

extern "C" void SDL_Delay(Uint32 ms) {
    static const auto real = Real<void (*)(Uint32)>("SDL_Delay");
    const double start = Now();
    real(ms);
    if (g_pauseEnd > 0) g_pause += Now() - start;
    g_pauseEnd = Now();
}

__attribute__((destructor)) static void Report() {
    const char* path = getenv("EARTH_FRAME_TIMES");
    if (!path || g_frames == 0) return;
    if (FILE* out = fopen(path, "w")) {
        const double n = double(g_frames) / 1e3;
        fprintf(out, "%.3f %.3f %.3f %.3f\n", g_draw / n, g_upload / n, g_present / n, g_pause / n);
        fclose(out);
    }
}
