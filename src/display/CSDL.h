#pragma once

#include <SDL.h>

// The checked SDL layer: each member calls the SDL function of its name with
// its arguments unchanged. Where SDL can report failure, the member tests the
// result and, on failure, prints "Error in CSDL::<Name> : <SDL_GetError()>"
// and exits with status 1, so a member that returns has worked.
class CSDL {
public:
    // Fails on any non-zero result.
    void Init(Uint32 flags);
    // Fails on a null window.
    SDL_Window* CreateWindow(const char* title, int x, int y, int w, int h, Uint32 flags);
    // Never fails.
    void DestroyWindow(SDL_Window* window);
    // Fails on a null renderer.
    SDL_Renderer* CreateRenderer(SDL_Window* window, int index, Uint32 flags);
    // Never fails.
    void DestroyRenderer(SDL_Renderer* renderer);
    // Shuts SDL down; never fails.
    void Quit();
    // Waits `ms` milliseconds; never fails.
    void Delay(Uint32 ms);
    // 1 when an event was taken into `event`, 0 when the queue was empty.
    int PollEvent(SDL_Event* event);
    // Fails on any non-zero result.
    void SetRenderDrawColor(SDL_Renderer* renderer, Uint8 r, Uint8 g, Uint8 b, Uint8 a);
    // Fails on any non-zero result.
    void RenderClear(SDL_Renderer* renderer);
    // Never fails.
    void RenderPresent(SDL_Renderer* renderer);
    // Fails on a null texture.
    SDL_Texture* CreateTexture(SDL_Renderer* renderer, Uint32 format, int access, int w, int h);
    // Fails on any non-zero result.
    void UpdateTexture(SDL_Texture* texture, const SDL_Rect* rect, const void* pixels, int pitch);
    // Never fails.
    void DestroyTexture(SDL_Texture* texture);
    // Fails on any non-zero result.
    void RenderCopy(SDL_Renderer* renderer, SDL_Texture* texture, const SDL_Rect* src, const SDL_Rect* dst);
    // The hint's value, or null when it is set neither as hint nor in the
    // environment; never fails.
    const char* GetHint(const char* name);
    // Fails when SDL refuses the hint.
    void SetHintWithPriority(const char* name, const char* value, SDL_HintPriority priority);
    // How many video drivers SDL was built with; never fails.
    int GetNumVideoDrivers();
    // The name of driver `index` (0..GetNumVideoDrivers() - 1); never fails.
    const char* GetVideoDriver(int index);

    // Prints "Error in <operation> : <SDL_GetError()>" and exits with 1;
    // releases nothing and does not quit SDL.
    [[noreturn]] void Fail(const char* operation);
};

extern CSDL g_sdl;
