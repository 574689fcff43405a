#pragma once

#include <cstdint>

#include "display/CColor.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;

// One window with its renderer, a texture of the window's size and a pixel
// buffer in main memory (width x height CColor, row-major, top row first).
// Lifecycle: Open, optionally CreateBuffer once, then Clear/Present and
// drawing as often as needed, then Close. A second Open or CreateBuffer is
// not supported (the first window or buffer would be lost).
class CScreen {
public:
    int32_t width = 0;
    int32_t height = 0;
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    CColor* pixels = nullptr;

    // Chooses the video drivers, initialises SDL (timer and video) and makes
    // a shown window of width x height with an accelerated renderer.
    void Open(const char* title, int width, int height);
    // Unless SDL_VIDEODRIVER asks for a video driver, gives SDL the list of
    // its drivers that show a window and can reach a display here, in SDL's
    // own order (offscreen and dummy only when asked for). Before SDL starts.
    void ChooseVideoDrivers();
    // Makes the ARGB8888 static texture and the pixel buffer, all zero bytes
    // (not opaque black); a buffer that cannot be allocated fails with
    // "Error in CScreen::CreateBuffer : Out of memory".
    void CreateBuffer();
    // Fills the buffer with `color`; without a buffer, clears the renderer.
    void Clear(CColor color);
    // Uploads the whole buffer (if any) and shows it.
    void Present();
    // Frees the buffer and texture (if any), destroys renderer and window,
    // quits SDL, and sets the four handles to null (width and height stay).
    void Close();

    // Drawing into the buffer. Nothing outside the buffer is ever written,
    // and a screen without a buffer draws nothing.

    // Outline with corners (x0, y0) and (x1, y1), both included, unsorted.
    void DrawRect(int x0, int y0, int x1, int y1, CColor color);
    // Columns x0..x1-1 of rows y0..y1-1.
    void FillRect(int x0, int y0, int x1, int y1, CColor color);
    // Integer line from (x0, y0) to (x1, y1), both ends included.
    void DrawLine(int x0, int y0, int x1, int y1, CColor color);
    // Midpoint circle outline around (cx, cy); nothing for radius < 0.
    void DrawCircle(int cx, int cy, int radius, CColor color);
    // The disc: DrawCircle's outline and every pixel between its sides.
    void FillCircle(int cx, int cy, int radius, CColor color);

    // Prints "Error in <operation> : <message>" and exits with status 1.
    [[noreturn]] void Fail(const char* operation, const char* message);
};

extern CScreen g_screen;
