// CScreen::ChooseVideoDrivers through the recording fake: which video
// drivers SDL may take. Offscreen and dummy run without a window, so they are
// SDL's to choose only when SDL_VIDEODRIVER asks for them.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "display/CScreen.h"
#include "support/FakeSDL.h"

namespace {

using Calls = std::vector<std::string>;
using fakesdl::Call;

// The calls that list `count` drivers and narrow SDL to `drivers`; with
// null, SDL_VIDEODRIVER is SDL's to follow and nothing but the look is made.
Calls Expected(size_t count, const char* drivers) {
    Calls calls = {Call("SDL_GetHint", SDL_HINT_VIDEODRIVER)};
    if (!drivers) return calls;
    calls.push_back(Call("SDL_GetNumVideoDrivers"));
    for (size_t i = 0; i < count; ++i) calls.push_back(Call("SDL_GetVideoDriver", int(i)));
    calls.push_back(Call("SDL_SetHintWithPriority", SDL_HINT_VIDEODRIVER, drivers, SDL_HINT_OVERRIDE));
    return calls;
}

struct DriverCase {
    const char* name;
    std::vector<std::string> drivers;  // as SDL lists them
    const char* asked;                 // SDL_VIDEODRIVER, null when unset
    const char* chosen;                // the list SDL gets, null for none
};

TEST(ChooseVideoDrivers, OffscreenAndDummyOnlyWhenAsked) {
    const std::vector<std::string> debian = {"x11", "wayland", "KMSDRM", "offscreen", "dummy", "evdev"};
    const DriverCase cases[] = {
        {"Debian's SDL, nothing asked", debian, nullptr, "x11,wayland,KMSDRM"},
        {"an empty variable asks for nothing", debian, "", "x11,wayland,KMSDRM"},
        {"SDL's own order", {"wayland", "offscreen", "x11"}, nullptr, "wayland,x11"},
        {"Windows", {"windows", "offscreen", "dummy"}, nullptr, "windows"},
        {"the web", {"emscripten", "offscreen", "dummy"}, nullptr, "emscripten"},
        {"offscreen asked", debian, "offscreen", nullptr},
        {"dummy asked", debian, "dummy", nullptr},
        {"a list asked", debian, "wayland,x11", nullptr},
    };
    for (const DriverCase& c : cases) {
        SCOPED_TRACE(c.name);
        fakesdl::Reset();
        fakesdl::SetVideoDrivers(c.drivers);
        fakesdl::PresetHint(SDL_HINT_VIDEODRIVER, c.asked);
        CScreen screen;
        screen.ChooseVideoDrivers();
        EXPECT_EQ(fakesdl::Calls(), Expected(c.drivers.size(), c.chosen));
    }
}

}  // namespace
