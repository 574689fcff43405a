// CSDL through the recording fake: each member is a pass-through, one call
// of the SDL function of its name with its arguments unchanged and nothing
// else. CScreenTest checks the failure lines of the ones that open a screen.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "display/CSDL.h"
#include "support/Child.h"
#include "support/FakeSDL.h"

namespace {

using fakesdl::Call;
using fakesdl::Renderer;
using fakesdl::Texture;
using fakesdl::Window;

// One row of the table below: the member is run through call, and logged holds the line its SDL
// function should leave behind. A new CSDL member is covered by adding a row.
struct MemberCase {
    const char* name;
    // The lambdas have statement bodies that drop any result, so members with different return
    // types fit this one signature.
    std::function<void()> call;
    std::string logged;  // the one call the fake must see
};

// Runs the table of members one by one against the fake's call log. The expected text is mostly
// built by Call from the same arguments as the call itself, so a pointer must arrive as the same
// pointer, not as an equal copy.
TEST(CSDL, EachMemberMakesOnlyItsOwnCall) {
    // Distinct arguments, so that one dropped, swapped or changed shows.
    static SDL_Rect rect = {1, 2, 3, 4}, other = {5, 6, 7, 8};
    // Static, like the rectangles and pixels, because the lambdas capture nothing: they can name
    // objects of static storage but not ordinary locals.
    static SDL_Event event;
    static const uint32_t pixels[4] = {};
    const MemberCase cases[] = {
        {"Init", [] { g_sdl.Init(SDL_INIT_TIMER | SDL_INIT_VIDEO); },
         Call("SDL_Init", SDL_INIT_TIMER | SDL_INIT_VIDEO)},
        {"Init without video", [] { g_sdl.Init(SDL_INIT_TIMER); }, Call("SDL_Init", SDL_INIT_TIMER)},
        {"CreateWindow", [] { g_sdl.CreateWindow("T", 1, 2, 3, 4, 5); }, Call("SDL_CreateWindow", "T", 1, 2, 3, 4, 5u)},
        {"DestroyWindow", [] { g_sdl.DestroyWindow(Window()); }, Call("SDL_DestroyWindow", Window())},
        {"CreateRenderer", [] { g_sdl.CreateRenderer(Window(), 3, 6); }, Call("SDL_CreateRenderer", Window(), 3, 6u)},
        {"DestroyRenderer", [] { g_sdl.DestroyRenderer(Renderer()); }, Call("SDL_DestroyRenderer", Renderer())},
        {"Quit", [] { g_sdl.Quit(); }, Call("SDL_Quit")},
        {"Delay", [] { g_sdl.Delay(16); }, Call("SDL_Delay", 16u)},
        {"PollEvent", [] { g_sdl.PollEvent(&event); }, "SDL_PollEvent(event)"},
        {"SetRenderDrawColor", [] { g_sdl.SetRenderDrawColor(Renderer(), 1, 2, 3, 4); },
         Call("SDL_SetRenderDrawColor", Renderer(), 1, 2, 3, 4)},
        {"RenderClear", [] { g_sdl.RenderClear(Renderer()); }, Call("SDL_RenderClear", Renderer())},
        {"RenderPresent", [] { g_sdl.RenderPresent(Renderer()); }, Call("SDL_RenderPresent", Renderer())},
        {"CreateTexture", [] { g_sdl.CreateTexture(Renderer(), SDL_PIXELFORMAT_ARGB8888, 1, 7, 9); },
         Call("SDL_CreateTexture", Renderer(), SDL_PIXELFORMAT_ARGB8888, 1, 7, 9)},
        {"UpdateTexture", [] { g_sdl.UpdateTexture(Texture(), &rect, pixels, 12); },
         Call("SDL_UpdateTexture", Texture(), &rect, pixels, 12)},
        {"DestroyTexture", [] { g_sdl.DestroyTexture(Texture()); }, Call("SDL_DestroyTexture", Texture())},
        {"RenderCopy", [] { g_sdl.RenderCopy(Renderer(), Texture(), &rect, &other); },
         Call("SDL_RenderCopy", Renderer(), Texture(), &rect, &other)},
        {"GetHint", [] { g_sdl.GetHint(SDL_HINT_VIDEODRIVER); }, Call("SDL_GetHint", SDL_HINT_VIDEODRIVER)},
        {"SetHintWithPriority", [] { g_sdl.SetHintWithPriority("A_HINT", "a value", SDL_HINT_NORMAL); },
         Call("SDL_SetHintWithPriority", "A_HINT", "a value", SDL_HINT_NORMAL)},
        {"GetNumVideoDrivers", [] { g_sdl.GetNumVideoDrivers(); }, Call("SDL_GetNumVideoDrivers")},
        {"GetVideoDriver", [] { g_sdl.GetVideoDriver(1); }, Call("SDL_GetVideoDriver", 1)},
    };
    for (const MemberCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The log must start empty for each row, or the calls of earlier rows would count against
        // this one.
        fakesdl::Reset();
        c.call();
        // Comparing with a vector of exactly one line catches an extra call or a missing one as
        // well as a wrong argument.
        EXPECT_EQ(fakesdl::Calls(), std::vector<std::string>{c.logged});
    }
}

// A refused hint ends the process instead of returning an error, so the test looks at the exit
// status and the printed line.
TEST(CSDL, RefusedHintPrintsItsLineAndExitsWith1) {
    fakesdl::Reset();
    // Set up before the call under test; the text given here is what the expected line must show
    // after its colon.
    fakesdl::FailNext("SDL_SetHintWithPriority", "Out of memory");
    EXPECT_CHILD_EXIT(g_sdl.SetHintWithPriority(SDL_HINT_VIDEODRIVER, "x11", SDL_HINT_OVERRIDE), 1,
                      "Error in CSDL::SetHintWithPriority : Out of memory\n");
}

}  // namespace
