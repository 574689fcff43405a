// CScreen and CSDL through the recording fake: the SDL calls of every
// operation in every state, the buffer's contents, and the failure lines.

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "display/CColor.h"
#include "display/CSDL.h"
#include "display/CScreen.h"
#include "support/Child.h"
#include "support/FakeSDL.h"

// A buffer too large for memory must come back as null from the nothrow
// allocation; AddressSanitizer aborts on such requests unless told not to.
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1"; }

namespace {

using Calls = std::vector<std::string>;
using fakesdl::Call;

// The calls that open a window `title` of w x h, and that give it a buffer.
// Before SDL starts, its video drivers are narrowed to the fake's window
// system, x11, with or without a display (see CScreenDriversTest).
Calls OpenCalls(const char* title, int w, int h) {
    return {Call("SDL_GetHint", SDL_HINT_VIDEODRIVER),
            Call("SDL_GetNumVideoDrivers"),
            Call("SDL_GetVideoDriver", 0),
            Call("SDL_GetVideoDriver", 1),
            Call("SDL_SetHintWithPriority", SDL_HINT_VIDEODRIVER, "x11", SDL_HINT_OVERRIDE),
            Call("SDL_Init", SDL_INIT_TIMER | SDL_INIT_VIDEO),
            Call("SDL_CreateWindow", title, SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, w, h, SDL_WINDOW_SHOWN),
            Call("SDL_CreateRenderer", fakesdl::Window(), -1, SDL_RENDERER_ACCELERATED)};
}
std::string BufferCall(int w, int h) {
    return Call("SDL_CreateTexture", fakesdl::Renderer(), SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, w, h);
}

enum class State { Constructed, Open, Buffered };

// A screen whose buffer goes with it, whether or not the test closed it.
class ScreenUnderTest : public CScreen {
public:
    ~ScreenUnderTest() { delete[] pixels; }
};

// A screen of `width` x `height` brought to `state` through the fake, with
// the call log emptied afterwards.
void Bring(CScreen& screen, State state, int width = 8, int height = 6) {
    fakesdl::Reset();
    if (state != State::Constructed) screen.Open("Earth", width, height);
    if (state == State::Buffered) screen.CreateBuffer();
    fakesdl::ClearCalls();
}

// The expected log with "pixels" standing for the screen's buffer address.
Calls WithBuffer(Calls calls, const CScreen& screen) {
    const std::string name = "pixels";
    for (std::string& call : calls) {
        size_t at = call.find(name);
        if (at != std::string::npos) call.replace(at, name.size(), fakesdl::Ptr(screen.pixels));
    }
    return calls;
}

struct OperationCase {
    const char* name;
    State state;
    std::function<void(CScreen&)> operation;
    Calls calls;
};

TEST(CScreenCalls, EachOperationInEachState) {
    // clang-format off
    const OperationCase cases[] = {
        {"Open", State::Constructed, [](CScreen& s) { s.Open("Earth", 8, 6); },
         OpenCalls("Earth", 8, 6)},
        {"CreateBuffer", State::Open, [](CScreen& s) { s.CreateBuffer(); }, {BufferCall(8, 6)}},
        {"Clear without buffer", State::Open, [](CScreen& s) { s.Clear(CColor(0x11, 0x22, 0x33, 0x44)); },
         {"SDL_SetRenderDrawColor(renderer, 17, 34, 51, 68)", "SDL_RenderClear(renderer)"}},
        {"Clear opaque black without buffer", State::Open, [](CScreen& s) { s.Clear(CColor(0, 0, 0, 255)); },
         {"SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255)", "SDL_RenderClear(renderer)"}},
        {"Clear with buffer", State::Buffered, [](CScreen& s) { s.Clear(CColor(0x11, 0x22, 0x33, 0x44)); }, {}},
        {"Present without buffer", State::Open, [](CScreen& s) { s.Present(); },
         {"SDL_RenderPresent(renderer)"}},
        {"Present with buffer", State::Buffered, [](CScreen& s) { s.Present(); },
         {"SDL_UpdateTexture(texture, null, pixels, 32)", "SDL_RenderCopy(renderer, texture, null, null)",
          "SDL_RenderPresent(renderer)"}},
        {"Close without buffer", State::Open, [](CScreen& s) { s.Close(); },
         {"SDL_DestroyRenderer(renderer)", "SDL_DestroyWindow(window)", "SDL_Quit()"}},
        {"Close with buffer", State::Buffered, [](CScreen& s) { s.Close(); },
         {"SDL_DestroyTexture(texture)", "SDL_DestroyRenderer(renderer)", "SDL_DestroyWindow(window)",
          "SDL_Quit()"}},
    };
    // clang-format on
    for (const OperationCase& c : cases) {
        SCOPED_TRACE(c.name);
        ScreenUnderTest screen;
        Bring(screen, c.state);
        const Calls expected = WithBuffer(c.calls, screen);
        c.operation(screen);
        EXPECT_EQ(fakesdl::Calls(), expected);
    }
}

TEST(CScreenCalls, OpenStoresTheSizeAndHandlesWithoutBuffer) {
    ScreenUnderTest screen;
    Bring(screen, State::Open, 5, 3);
    EXPECT_EQ(screen.width, 5);
    EXPECT_EQ(screen.height, 3);
    EXPECT_EQ(screen.window, fakesdl::Window());
    EXPECT_EQ(screen.renderer, fakesdl::Renderer());
    EXPECT_EQ(screen.texture, nullptr);
    EXPECT_EQ(screen.pixels, nullptr);
}

TEST(CScreenCalls, SizesReachSdlUnchanged) {
    // Zero and negative sizes are SDL's to refuse, not the screen's.
    const int sizes[][2] = {{0, 4}, {4, 0}, {-3, 7}, {2, 1}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(std::to_string(size[0]) + " x " + std::to_string(size[1]));
        ScreenUnderTest screen;
        Bring(screen, State::Constructed);
        screen.Open("T", size[0], size[1]);
        screen.CreateBuffer();
        Calls expected = OpenCalls("T", size[0], size[1]);
        expected.push_back(BufferCall(size[0], size[1]));
        EXPECT_EQ(fakesdl::Calls(), expected);
        screen.Close();
    }
}

TEST(CScreenCalls, CloseLeavesNoHandleBehind) {
    ScreenUnderTest screen;
    Bring(screen, State::Buffered);
    screen.Close();
    EXPECT_EQ(screen.window, nullptr);
    EXPECT_EQ(screen.renderer, nullptr);
    EXPECT_EQ(screen.texture, nullptr);
    EXPECT_EQ(screen.pixels, nullptr);
    // Without a buffer nothing freed is read or uploaded again.
    fakesdl::Reset();
    screen.Present();
    screen.Clear(CColor(1, 2, 3, 4));
    EXPECT_EQ(fakesdl::Calls(),
              (Calls{"SDL_RenderPresent(null)", "SDL_SetRenderDrawColor(null, 1, 2, 3, 4)", "SDL_RenderClear(null)"}));
}

TEST(CScreenBuffer, NewBufferIsAllZeroBytes) {
    ScreenUnderTest screen;
    Bring(screen, State::Buffered, 7, 5);
    ASSERT_NE(screen.pixels, nullptr);
    for (int i = 0; i < 7 * 5; ++i) EXPECT_EQ(screen.pixels[i].Value(), 0u) << "pixel " << i;
    screen.Close();
}

TEST(CScreenBuffer, ClearWritesExactlyEveryPixel) {
    const int sizes[][2] = {{5, 3}, {1, 1}, {1, 4}, {0, 3}, {3, 0}};
    const CColor color(0x11, 0x22, 0x33, 0x44);
    const uint32_t guard = 0xA5A5A5A5u;
    for (const auto& size : sizes) {
        const int w = size[0], h = size[1], count = w * h;
        SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
        ScreenUnderTest screen;
        Bring(screen, State::Buffered, w, h);
        // The buffer is public; swap in one with guard pixels on both sides
        // so that a write past either end shows.
        delete[] screen.pixels;
        CColor* block = new CColor[count + 2];
        for (int i = 0; i < count + 2; ++i) block[i] = CColor::FromValue(guard);
        screen.pixels = block + 1;
        screen.Clear(color);
        EXPECT_EQ(block[0].Value(), guard);
        for (int i = 0; i < count; ++i) EXPECT_EQ(screen.pixels[i].Value(), 0x44112233u) << "pixel " << i;
        EXPECT_EQ(block[count + 1].Value(), guard);
        EXPECT_TRUE(fakesdl::Calls().empty());
        screen.pixels = nullptr;
        delete[] block;
    }
}

TEST(CScreenBuffer, PresentUploadsTheWholeBuffer) {
    ScreenUnderTest screen;
    Bring(screen, State::Buffered, 4, 3);
    for (int i = 0; i < 12; ++i) screen.pixels[i] = CColor::FromValue(0x01020304u * uint32_t(i + 1));
    screen.Present();
    ASSERT_EQ(fakesdl::Uploads().size(), 1u);
    const fakesdl::Upload& upload = fakesdl::Uploads()[0];
    EXPECT_EQ(upload.pitch, 16);
    ASSERT_EQ(upload.pixels.size(), 12u);
    for (int i = 0; i < 12; ++i) EXPECT_EQ(upload.pixels[i], screen.pixels[i].Value()) << "pixel " << i;
    screen.Close();
}

// The calls that must not follow a failure: nothing is released and SDL is
// not shut down. Printed at exit so that they spoil the child's output.
void ReportReleasesAtExit() {
    std::atexit([] {
        for (const std::string& call : fakesdl::Calls())
            if (call.rfind("SDL_Destroy", 0) == 0 || call.rfind("SDL_Quit", 0) == 0)
                std::printf("released after failure: %s\n", call.c_str());
    });
}

struct FailureCase {
    const char* function;  // the SDL function that fails
    int result;            // its result for the int-returning ones
    State state;
    std::function<void(CScreen&)> operation;
    const char* error;  // SDL's text
    const char* line;   // the whole output
};

TEST(CScreenFailures, EachCheckedOperationPrintsItsLineAndExitsWith1) {
    auto open = [](CScreen& s) { s.Open("Earth", 8, 6); };
    auto createBuffer = [](CScreen& s) { s.CreateBuffer(); };
    auto clear = [](CScreen& s) { s.Clear(CColor(1, 2, 3, 4)); };
    auto present = [](CScreen& s) { s.Present(); };
    // clang-format off
    const FailureCase cases[] = {
        {"SDL_Init", -1, State::Constructed, open, "No video", "Error in CSDL::Init : No video\n"},
        {"SDL_Init", 1, State::Constructed, open, "Odd init", "Error in CSDL::Init : Odd init\n"},
        {"SDL_CreateWindow", 0, State::Constructed, open, "No window", "Error in CSDL::CreateWindow : No window\n"},
        {"SDL_CreateRenderer", 0, State::Constructed, open, "No renderer",
         "Error in CSDL::CreateRenderer : No renderer\n"},
        {"SDL_CreateTexture", 0, State::Open, createBuffer, "No texture",
         "Error in CSDL::CreateTexture : No texture\n"},
        {"SDL_SetRenderDrawColor", -1, State::Open, clear, "Bad colour",
         "Error in CSDL::SetRenderDrawColor : Bad colour\n"},
        {"SDL_SetRenderDrawColor", 1, State::Open, clear, "Odd colour",
         "Error in CSDL::SetRenderDrawColor : Odd colour\n"},
        {"SDL_RenderClear", -1, State::Open, clear, "Bad clear", "Error in CSDL::RenderClear : Bad clear\n"},
        {"SDL_RenderClear", 1, State::Open, clear, "Odd clear", "Error in CSDL::RenderClear : Odd clear\n"},
        {"SDL_UpdateTexture", -1, State::Buffered, present, "Bad upload",
         "Error in CSDL::UpdateTexture : Bad upload\n"},
        {"SDL_UpdateTexture", 1, State::Buffered, present, "Odd upload",
         "Error in CSDL::UpdateTexture : Odd upload\n"},
        {"SDL_RenderCopy", -1, State::Buffered, present, "Bad copy", "Error in CSDL::RenderCopy : Bad copy\n"},
        {"SDL_RenderCopy", 1, State::Buffered, present, "Odd copy", "Error in CSDL::RenderCopy : Odd copy\n"},
        // An empty error text still makes the whole line.
        {"SDL_RenderCopy", -1, State::Buffered, present, "", "Error in CSDL::RenderCopy : \n"},
    };
    // clang-format on
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(std::string(c.function) + " -> " + std::to_string(c.result));
        ScreenUnderTest screen;
        Bring(screen, c.state);
        fakesdl::FailNext(c.function, c.error, c.result);
        EXPECT_CHILD_EXIT((ReportReleasesAtExit(), c.operation(screen)), 1, c.line);
    }
}

TEST(CScreenFailures, ReleasesAfterFailureWouldShow) {
    // The exit hook above reports releases; make sure it can.
    ScreenUnderTest screen;
    Bring(screen, State::Open);
    EXPECT_CHILD_EXIT((ReportReleasesAtExit(), screen.Close(), std::exit(1)), 1,
                      "released after failure: SDL_DestroyRenderer(renderer)\n"
                      "released after failure: SDL_DestroyWindow(window)\n"
                      "released after failure: SDL_Quit()\n");
}

TEST(CScreenFailures, BufferTooLargeForMemoryIsOutOfMemory) {
    // Beyond the largest object the allocator can even be asked for, and
    // below it but far beyond any memory.
    const int sizes[][2] = {{0x7FFFFFFF, 0x7FFFFFFF}, {0x7FFFFFFF, 0x40000000}, {0x40000000, 0x1000000}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(std::to_string(size[0]) + " x " + std::to_string(size[1]));
        ScreenUnderTest screen;
        Bring(screen, State::Open, size[0], size[1]);
        EXPECT_CHILD_EXIT(screen.CreateBuffer(), 1, "Error in CScreen::CreateBuffer : Out of memory\n");
    }
}

}  // namespace
