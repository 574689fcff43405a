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
    int width;  // of the texture, as created
    int height;
    int pitch;
    std::vector<uint32_t> pixels;  // height rows of pitch bytes, as 32-bit words
};

// Forgets calls, uploads, events, scripted failures, hints and the error
// text, and lists the video drivers "x11" and "offscreen" again.
void Reset();
// Forgets calls and uploads only: the texture made so far keeps its size.
void ClearCalls();
// Every call since Reset or ClearCalls, e.g. "SDL_RenderCopy(renderer, texture, null, null)":
// integers in decimal, texts quoted, pointers by name, "null", or Ptr().
const std::vector<std::string>& Calls();
// How `p` appears in the call log.
std::string Ptr(const void* p);
// How one argument appears in the call log.
std::string Arg(int v);
std::string Arg(unsigned v);
std::string Arg(const char* text);
std::string Arg(const void* p);
// One line of the call log, so that a test names SDL's constants rather
// than their values: Call("SDL_CreateTexture", Renderer(),
// SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, 8, 8).
template <typename... Args>
std::string Call(const char* function, const Args&... args) {
    std::string line;
    ((line += ", " + Arg(args)), ...);
    return std::string(function) + "(" + (line.empty() ? line : line.substr(2)) + ")";
}
// The next call of `function` fails: it returns `result` (pointer functions
// return null) and SDL_GetError returns `error` from then on.
void FailNext(const std::string& function, const std::string& error, int result = -1);
// The video drivers SDL_GetNumVideoDrivers and SDL_GetVideoDriver report.
void SetVideoDrivers(const std::vector<std::string>& drivers);
// A hint as the environment would give it, null for none. SDL_GetHint
// returns it, or the value SDL_SetHintWithPriority set last.
void PresetHint(const std::string& name, const char* value);
// Events that SDL_PollEvent hands out, first queued first.
void QueueEvent(const SDL_Event& event);
void QueueQuit();
void QueueMouseMotion(int x, int y);
void QueueKeyDown(SDL_Keycode key);
// A copy of every buffer passed to SDL_UpdateTexture.
const std::vector<Upload>& Uploads();

}  // namespace fakesdl
