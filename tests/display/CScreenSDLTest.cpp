// CScreen against the real SDL2 with the offscreen video driver: no display
// is needed, and what Present shows can be read back from the renderer.

#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "display/CColor.h"
#include "display/CSDL.h"
#include "display/CScreen.h"
#include "support/Child.h"

#if defined(__SANITIZE_ADDRESS__)
#define EARTH_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define EARTH_LEAK_CHECKED 1
#endif
#endif

namespace {

void UseOffscreenVideo() {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
#if defined(EARTH_LEAK_CHECKED)
    // Mesa's GL drivers leak when SDL unloads them, which the leak checker
    // reports; the sanitized build takes SDL's software renderer instead.
    setenv("SDL_RENDER_DRIVER", "software", 1);
    setenv("SDL_FRAMEBUFFER_ACCELERATION", "0", 1);
#endif
}

// The renderer's name, to tell which one a failure came from.
std::string RendererName(SDL_Renderer* renderer) {
    SDL_RendererInfo info;
    return SDL_GetRendererInfo(renderer, &info) == 0 ? info.name : SDL_GetError();
}

TEST(CScreenSDL, PresentShowsTheBufferUnchanged) {
    UseOffscreenVideo();
    const int width = 5, height = 3;
    g_screen.Open("Earth", width, height);
    g_screen.CreateBuffer();
    SCOPED_TRACE("renderer " + RendererName(g_screen.renderer));
    ASSERT_NE(g_screen.pixels, nullptr);
    // Every pixel and every channel distinct, so that a mirrored, shifted or
    // channel-swapped picture cannot pass. Opaque, because a new ARGB texture
    // is blended by its alpha onto whatever the window held.
    std::vector<uint32_t> picture;
    for (int y = 0; y < height; ++y) {
        CColor* row = g_screen.pixels + y * width;
        for (int x = 0; x < width; ++x) {
            const int i = y * width + x;
            row[x] = CColor(uint8_t(1 + i), uint8_t(100 + 3 * i), uint8_t(250 - 7 * i), 255);
            picture.push_back(row[x].Value());
        }
    }
    g_screen.Present();

    std::vector<uint32_t> shown(size_t(width * height), 0);
    ASSERT_EQ(SDL_RenderReadPixels(g_screen.renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, shown.data(), width * 4), 0)
        << SDL_GetError();
    EXPECT_EQ(shown, picture);
    g_screen.Close();
    EXPECT_EQ(g_screen.pixels, nullptr);
}

// SDL's own text for a texture without columns, on the renderer the screen
// would get.
std::string ZeroWidthTextureError(int height) {
    EXPECT_EQ(SDL_Init(SDL_INIT_TIMER | SDL_INIT_VIDEO), 0) << SDL_GetError();
    SDL_Window* window =
        SDL_CreateWindow("Earth", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 0, height, SDL_WINDOW_SHOWN);
    EXPECT_NE(window, nullptr) << SDL_GetError();
    SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
    EXPECT_NE(renderer, nullptr) << SDL_GetError();
    SDL_ClearError();
    SDL_Texture* texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, 0, height);
    EXPECT_EQ(texture, nullptr);
    const std::string error = SDL_GetError();
    if (texture) SDL_DestroyTexture(texture);
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return error;
}

TEST(CScreenSDL, ZeroWidthEndsAtTheTexture) {
    // SDL's text comes from the parent's own attempt; SDL is shut down again
    // before the child is forked.
    UseOffscreenVideo();
    const std::string error = ZeroWidthTextureError(4);
    ASSERT_FALSE(error.empty());
    EXPECT_CHILD_EXIT(
        {
            g_screen.Open("Earth", 0, 4);
            g_screen.CreateBuffer();
        },
        1, "Error in CSDL::CreateTexture : " + error + "\n");
}

}  // namespace
