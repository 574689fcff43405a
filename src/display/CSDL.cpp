/*
 * Forwards calls to SDL and sends each failure it detects to Fail, which ends the process, so
 * callers use returned handles without testing them. Calls that report no failure pass straight
 * through. No state is kept here: whoever creates a handle must also destroy it.
 */
#include "display/CSDL.h"

#include <cstdlib>

#include "display/ErrorLine.h"

CSDL g_sdl;

void CSDL::Init(Uint32 flags) {
    if (SDL_Init(flags) != 0) Fail("CSDL::Init");
}

SDL_Window* CSDL::CreateWindow(const char* title, int x, int y, int w, int h, Uint32 flags) {
    SDL_Window* window = SDL_CreateWindow(title, x, y, w, h, flags);
    if (!window) Fail("CSDL::CreateWindow");
    return window;
}

void CSDL::DestroyWindow(SDL_Window* window) { SDL_DestroyWindow(window); }

SDL_Renderer* CSDL::CreateRenderer(SDL_Window* window, int index, Uint32 flags) {
    SDL_Renderer* renderer = SDL_CreateRenderer(window, index, flags);
    if (!renderer) Fail("CSDL::CreateRenderer");
    return renderer;
}

void CSDL::DestroyRenderer(SDL_Renderer* renderer) { SDL_DestroyRenderer(renderer); }

void CSDL::Quit() { SDL_Quit(); }

void CSDL::Delay(Uint32 ms) { SDL_Delay(ms); }

// A null event only asks whether one is pending and leaves it queued.
int CSDL::PollEvent(SDL_Event* event) { return SDL_PollEvent(event); }

// The colour stays set on the renderer; RenderClear fills with it.
void CSDL::SetRenderDrawColor(SDL_Renderer* renderer, Uint8 r, Uint8 g, Uint8 b, Uint8 a) {
    if (SDL_SetRenderDrawColor(renderer, r, g, b, a) != 0) Fail("CSDL::SetRenderDrawColor");
}

void CSDL::RenderClear(SDL_Renderer* renderer) {
    if (SDL_RenderClear(renderer) != 0) Fail("CSDL::RenderClear");
}

void CSDL::RenderPresent(SDL_Renderer* renderer) { SDL_RenderPresent(renderer); }

SDL_Texture* CSDL::CreateTexture(SDL_Renderer* renderer, Uint32 format, int access, int w, int h) {
    SDL_Texture* texture = SDL_CreateTexture(renderer, format, access, w, h);
    if (!texture) Fail("CSDL::CreateTexture");
    return texture;
}

void CSDL::UpdateTexture(SDL_Texture* texture, const SDL_Rect* rect, const void* pixels, int pitch) {
    // The pitch is in bytes: rows of 100 four-byte pixels need 400.
    if (SDL_UpdateTexture(texture, rect, pixels, pitch) != 0) Fail("CSDL::UpdateTexture");
}

void CSDL::DestroyTexture(SDL_Texture* texture) { SDL_DestroyTexture(texture); }

void CSDL::RenderCopy(SDL_Renderer* renderer, SDL_Texture* texture, const SDL_Rect* src, const SDL_Rect* dst) {
    if (SDL_RenderCopy(renderer, texture, src, dst) != 0) Fail("CSDL::RenderCopy");
}

// SDL owns the string, so callers must not free it.
const char* CSDL::GetHint(const char* name) { return SDL_GetHint(name); }

void CSDL::SetHintWithPriority(const char* name, const char* value, SDL_HintPriority priority) {
    // Returns SDL_bool, so zero is the failure here, unlike the int calls above. An environment
    // variable of that name refuses priorities below SDL_HINT_OVERRIDE.
    if (!SDL_SetHintWithPriority(name, value, priority)) Fail("CSDL::SetHintWithPriority");
}

int CSDL::GetNumVideoDrivers() { return SDL_GetNumVideoDrivers(); }

const char* CSDL::GetVideoDriver(int index) { return SDL_GetVideoDriver(index); }

void CSDL::Fail(const char* operation) {
    // Reads SDL's message before another SDL call can replace it.
    PrintErrorLine(operation, SDL_GetError());
    exit(1);
}
