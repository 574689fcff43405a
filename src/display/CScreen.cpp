#include "display/CScreen.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include "display/CSDL.h"
#include "display/ErrorLine.h"

CScreen g_screen;

namespace {

// Pixels in a width x height buffer; 0 when either side is not positive.
uint64_t PixelCount(int32_t width, int32_t height) {
    if (width <= 0 || height <= 0) return 0;
    return uint64_t(width) * uint64_t(height);
}

}  // namespace

void CScreen::Open(const char* title, int width, int height) {
    ChooseVideoDrivers();
    g_sdl.Init(SDL_INIT_TIMER | SDL_INIT_VIDEO);
    this->width = width;
    this->height = height;
    window =
        g_sdl.CreateWindow(title, SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width, height, SDL_WINDOW_SHOWN);
    renderer = g_sdl.CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
}

void CScreen::CreateBuffer() {
    texture = g_sdl.CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, width, height);
    uint64_t count = PixelCount(width, height);
    // Past PTRDIFF_MAX bytes g++'s array new throws bad_array_new_length,
    // even in its nothrow form; such a buffer is out of memory as well.
    if (count > uint64_t(PTRDIFF_MAX) / sizeof(CColor)) Fail("CScreen::CreateBuffer", "Out of memory");
    pixels = new (std::nothrow) CColor[size_t(count)];
    if (!pixels) Fail("CScreen::CreateBuffer", "Out of memory");
    memset(static_cast<void*>(pixels), 0, size_t(count) * sizeof(CColor));
}

void CScreen::Clear(CColor color) {
    if (pixels) {
        for (int32_t y = 0; y < height; ++y) {
            CColor* row = pixels + size_t(y) * size_t(width);
            for (int32_t x = 0; x < width; ++x) row[x] = color;
        }
        return;
    }
    uint32_t value = color.Value();
    g_sdl.SetRenderDrawColor(renderer, Uint8(value >> 16), Uint8(value >> 8), Uint8(value), Uint8(value >> 24));
    g_sdl.RenderClear(renderer);
}

void CScreen::Present() {
    if (pixels) {
        g_sdl.UpdateTexture(texture, nullptr, pixels, width * 4);
        g_sdl.RenderCopy(renderer, texture, nullptr, nullptr);
    }
    g_sdl.RenderPresent(renderer);
}

void CScreen::Close() {
    if (pixels) {
        delete[] pixels;
        g_sdl.DestroyTexture(texture);
    }
    g_sdl.DestroyRenderer(renderer);
    g_sdl.DestroyWindow(window);
    g_sdl.Quit();
    // Drawing and Present after Close then find no buffer and no freed handle.
    pixels = nullptr;
    texture = nullptr;
    renderer = nullptr;
    window = nullptr;
}

void CScreen::Fail(const char* operation, const char* message) {
    PrintErrorLine(operation, message);
    exit(1);
}
