// CSDL::Init through the recording fake: which video drivers SDL may take.
// Offscreen and dummy run without a window, so they are SDL's to choose only
// when SDL_VIDEODRIVER asks for them.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "display/CSDL.h"
#include "support/Child.h"
#include "support/FakeSDL.h"

namespace {

using Calls = std::vector<std::string>;
using fakesdl::Call;

const Uint32 kVideo = SDL_INIT_TIMER | SDL_INIT_VIDEO;

// The calls of an Init that lists `count` drivers and narrows SDL to `drivers`.
Calls NarrowedInit(int count, const char* drivers) {
    Calls calls = {Call("SDL_GetHint", SDL_HINT_VIDEODRIVER), Call("SDL_GetNumVideoDrivers")};
    for (int i = 0; i < count; ++i) calls.push_back(Call("SDL_GetVideoDriver", i));
    calls.push_back(Call("SDL_SetHintWithPriority", SDL_HINT_VIDEODRIVER, drivers, SDL_HINT_OVERRIDE));
    calls.push_back(Call("SDL_Init", kVideo));
    return calls;
}

struct DriverCase {
    const char* name;
    std::vector<std::string> drivers;  // as SDL lists them
    const char* asked;                 // SDL_VIDEODRIVER, null when unset
    Uint32 flags;
    Calls calls;
};

TEST(CSDLInit, OffscreenAndDummyOnlyWhenAsked) {
    const std::vector<std::string> debian = {"x11", "wayland", "KMSDRM", "offscreen", "dummy", "evdev"};
    const DriverCase cases[] = {
        {"Debian's SDL, nothing asked", debian, nullptr, kVideo, NarrowedInit(6, "x11,wayland,KMSDRM")},
        {"an empty variable asks for nothing", debian, "", kVideo, NarrowedInit(6, "x11,wayland,KMSDRM")},
        {"Windows", {"windows", "offscreen", "dummy"}, nullptr, kVideo, NarrowedInit(3, "windows")},
        {"the web", {"emscripten", "offscreen", "dummy"}, nullptr, kVideo, NarrowedInit(3, "emscripten")},
        {"offscreen asked", debian, "offscreen", kVideo,
         {Call("SDL_GetHint", SDL_HINT_VIDEODRIVER), Call("SDL_Init", kVideo)}},
        {"dummy asked", debian, "dummy", kVideo,
         {Call("SDL_GetHint", SDL_HINT_VIDEODRIVER), Call("SDL_Init", kVideo)}},
        {"a list asked", debian, "wayland,x11", kVideo,
         {Call("SDL_GetHint", SDL_HINT_VIDEODRIVER), Call("SDL_Init", kVideo)}},
        {"no video", debian, nullptr, SDL_INIT_TIMER, {Call("SDL_Init", SDL_INIT_TIMER)}},
    };
    for (const DriverCase& c : cases) {
        SCOPED_TRACE(c.name);
        fakesdl::Reset();
        fakesdl::SetVideoDrivers(c.drivers);
        fakesdl::PresetHint(SDL_HINT_VIDEODRIVER, c.asked);
        g_sdl.Init(c.flags);
        EXPECT_EQ(fakesdl::Calls(), c.calls);
    }
}

TEST(CSDLInit, RefusedHintPrintsItsLineAndExitsWith1) {
    fakesdl::Reset();
    fakesdl::FailNext("SDL_SetHintWithPriority", "Out of memory");
    EXPECT_CHILD_EXIT(g_sdl.Init(kVideo), 1, "Error in CSDL::SetHintWithPriority : Out of memory\n");
}

}  // namespace
