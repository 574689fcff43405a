// main itself, run through the SDL fake in a folder that holds a small map:
// the start-up calls, one frame per event until the quit, and the shut-down.
// Its source is compiled into this test with main renamed to EarthMain.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "display/CInput.h"
#include "display/CScreen.h"
#include "files/CTGA.h"
#include "support/Child.h"
#include "support/FakeSDL.h"
#include "support/TempFile.h"

int EarthMain(int argc, char* argv[]);

namespace {

constexpr int kWidth = 6;
constexpr int kHeight = 4;

// The texel of column k and row m, distinct for every texel.
uint32_t Texel(int k, int m) { return 0xFF000000u | uint32_t(m) << 8 | uint32_t(k); }

class MainTest : public ::testing::Test {
protected:
    void SetUp() override {
        fakesdl::Reset();
        g_input = CInput();
        g_screen = CScreen();
        home = std::filesystem::current_path();
        dir = testsupport::TempPath("main");
        std::filesystem::create_directories(dir);
        std::filesystem::current_path(dir);
    }
    void TearDown() override {
        std::filesystem::current_path(home);
        std::filesystem::remove_all(dir);
    }
    void SaveMap(int width, int height) {
        std::vector<CColor> map;
        for (int m = 0; m < height; ++m)
            for (int k = 0; k < width; ++k) map.push_back(CColor::FromValue(Texel(k, m)));
        g_tga.Save("earth.tga", width, height, map.data(), false);
    }
    int Run() {
        char name[] = "earth";
        char option[] = "--any-option";
        char* argv[] = {name, option, nullptr};
        return EarthMain(2, argv);
    }

    std::filesystem::path home;
    std::string dir;
};

// The call log with the buffer's address, which is gone after Close, named.
std::vector<std::string> CallsWithBufferNamed() {
    std::vector<std::string> calls = fakesdl::Calls();
    const std::regex address("^SDL_UpdateTexture\\(texture, null, 0x[0-9a-f]+, ");
    for (std::string& call : calls)
        call = std::regex_replace(call, address, "SDL_UpdateTexture(texture, null, buffer, ");
    return calls;
}

TEST_F(MainTest, OpensTurnsOneFramePerEventUntilQuitAndShutsDown) {
    SaveMap(kWidth, kHeight);
    fakesdl::QueueMouseMotion(1, 2);
    fakesdl::QueueQuit();

    EXPECT_EQ(Run(), 0);

    const std::vector<std::string> frame = {
        "SDL_UpdateTexture(texture, null, buffer, 16)",
        "SDL_RenderCopy(renderer, texture, null, null)",
        "SDL_RenderPresent(renderer)",
        "SDL_PollEvent(event)",
        "SDL_Delay(16)",
    };
    // clang-format off
    std::vector<std::string> expected = {
        fakesdl::Call("SDL_GetHint", SDL_HINT_VIDEODRIVER),
        "SDL_GetNumVideoDrivers()",
        "SDL_GetVideoDriver(0)",
        "SDL_GetVideoDriver(1)",
        fakesdl::Call("SDL_SetHintWithPriority", SDL_HINT_VIDEODRIVER, "x11", SDL_HINT_OVERRIDE),
        fakesdl::Call("SDL_Init", SDL_INIT_TIMER | SDL_INIT_VIDEO),
        fakesdl::Call("SDL_CreateWindow", "Earth", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 4, 4,
                      SDL_WINDOW_SHOWN),
        fakesdl::Call("SDL_CreateRenderer", fakesdl::Window(), -1, SDL_RENDERER_ACCELERATED),
        fakesdl::Call("SDL_CreateTexture", fakesdl::Renderer(), SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC,
                      4, 4),
    };
    // clang-format on
    expected.insert(expected.end(), frame.begin(), frame.end());
    expected.insert(expected.end(), frame.begin(), frame.end());
    expected.insert(expected.end(), {"SDL_DestroyTexture(texture)", "SDL_DestroyRenderer(renderer)",
                                     "SDL_DestroyWindow(window)", "SDL_Quit()"});
    EXPECT_EQ(CallsWithBufferNamed(), expected);

    // The corner pixel lies outside the disc: it shows the top row's texel
    // at the frame's offset, 0 first and then W - 1.
    const std::vector<fakesdl::Upload>& uploads = fakesdl::Uploads();
    ASSERT_EQ(uploads.size(), 2u);
    ASSERT_EQ(uploads[0].pixels.size(), size_t(kHeight * kHeight));
    EXPECT_EQ(uploads[0].pixels[0], Texel(0, 0));
    EXPECT_EQ(uploads[1].pixels[0], Texel(kWidth - 1, 0));
    EXPECT_EQ(g_input.mouseX, 1);
    EXPECT_EQ(g_input.mouseY, 2);
    EXPECT_EQ(g_screen.pixels, nullptr);
}

TEST_F(MainTest, RefusesAMapWithoutColumns) {
    SaveMap(0, kHeight);
    EXPECT_CHILD_EXIT(Run(), 1, "earth.tga : Map width is 0\n");
}

TEST_F(MainTest, WithoutAMapEndsWithTheOpenFailure) {
    EXPECT_CHILD_EXIT(Run(), 1, "earth.tga : Error while opening file\n");
}

}  // namespace
