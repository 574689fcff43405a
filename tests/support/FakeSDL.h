#pragma once

// A recording stand-in for the SDL functions the framework calls. Linked in
// place of SDL2, it records every call with its arguments as one line of
// text, returns scripted results and error texts, hands out queued events and
// keeps a copy of every uploaded buffer.

#include <SDL.h>

#include <cstdint>
#include <string>
#include <vector>

namespace fakesdl {

// The handles the fake hands out; they print as "window", "renderer" and
// "texture" in the call log.
SDL_Window* Window();
SDL_Renderer* Renderer();
SDL_Texture* Texture();

struct Upload {
    int width;   // of the texture, as created
    int height;
    int pitch;
    std::vector<uint32_t> pixels;  // height rows of pitch bytes, as 32-bit words
};

// Forgets calls, uploads, events, scripted failures and the error text.
void Reset();
// Forgets calls and uploads only: the texture made so far keeps its size.
void ClearCalls();
// Every call since Reset or ClearCalls, e.g. "SDL_CreateTexture(renderer, 372645892, 0, 8, 8)":
// integers in decimal, texts quoted, pointers by name, "null", or Ptr().
const std::vector<std::string>& Calls();
// How `p` appears in the call log.
std::string Ptr(const void* p);
// The next call of `function` fails: it returns `result` (pointer functions
// return null) and SDL_GetError returns `error` from then on.
void FailNext(const std::string& function, const std::string& error, int result = -1);
// Events that SDL_PollEvent hands out, first queued first.
void QueueEvent(const SDL_Event& event);
void QueueQuit();
void QueueMouseMotion(int x, int y);
void QueueKeyDown(SDL_Keycode key);
// A copy of every buffer passed to SDL_UpdateTexture.
const std::vector<Upload>& Uploads();

}  // namespace fakesdl
