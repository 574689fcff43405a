// CScreen::ChooseVideoDrivers through the recording fake: which video
// drivers SDL may take. Offscreen and dummy run without a window, so they are
// SDL's to choose only when SDL_VIDEODRIVER asks for them; x11 and wayland
// need what their client libraries connect through, as the environment
// gives it.

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "display/CScreen.h"
#include "support/FakeSDL.h"

namespace {

using Calls = std::vector<std::string>;
using fakesdl::Call;

// Sets `name` to `value`, or removes it for null.
void SetEnv(const char* name, const char* value) {
#if defined(_WIN32)
    _putenv_s(name, value ? value : "");  // an empty value removes it there
#else
    if (value)
        setenv(name, value, 1);
    else
        unsetenv(name);
#endif
}

const char* const kVariables[] = {"DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET", "XDG_RUNTIME_DIR"};

// The variables above, each case setting all of them, as they were before.
class ChooseVideoDrivers : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : kVariables) {
            const char* value = std::getenv(name);
            saved.push_back(value ? std::optional<std::string>(value) : std::nullopt);
        }
    }
    void TearDown() override {
        for (size_t i = 0; i < saved.size(); ++i) SetEnv(kVariables[i], saved[i] ? saved[i]->c_str() : nullptr);
    }
    std::vector<std::optional<std::string>> saved;
};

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

// Sets the variables above from `env`, words NAME=value; those it does not
// name are removed.
void SetEnvironment(const std::string& env) {
    for (const char* name : kVariables) SetEnv(name, nullptr);
    std::istringstream words(env);
    std::string word;
    while (words >> word) {
        const size_t at = word.find('=');
        SetEnv(word.substr(0, at).c_str(), word.substr(at + 1).c_str());
    }
}

const char* const kDesktop = "DISPLAY=:0 WAYLAND_DISPLAY=wayland-0 XDG_RUNTIME_DIR=/run/user/1000";

struct DriverCase {
    const char* name;
    std::vector<std::string> drivers;  // as SDL lists them
    const char* asked;                 // SDL_VIDEODRIVER, null when unset
    const char* env;
    const char* chosen;  // the list SDL gets, null for none
};

TEST_F(ChooseVideoDrivers, ThoseThatShowAWindowAndCanConnect) {
    const std::vector<std::string> debian = {"x11", "wayland", "KMSDRM", "offscreen", "dummy", "evdev"};
    const DriverCase cases[] = {
        {"a desktop with X11 and Wayland", debian, nullptr, kDesktop, "x11,wayland,KMSDRM"},
        {"an empty variable asks for nothing", debian, "", kDesktop, "x11,wayland,KMSDRM"},
        {"X11 without a runtime folder", debian, nullptr, "DISPLAY=:0", "x11,KMSDRM"},
        {"Wayland without X11", debian, nullptr, "WAYLAND_DISPLAY=wayland-1 XDG_RUNTIME_DIR=/run/user/1000",
         "wayland,KMSDRM"},
        // There the Wayland library tries the socket wayland-0.
        {"a runtime folder alone", debian, nullptr, "XDG_RUNTIME_DIR=/run/user/1000", "wayland,KMSDRM"},
        {"an absolute WAYLAND_DISPLAY", debian, nullptr, "WAYLAND_DISPLAY=/tmp/w/wayland-0", "wayland,KMSDRM"},
        {"a socket handed over", debian, nullptr, "WAYLAND_SOCKET=3", "wayland,KMSDRM"},
        // A root shell or a service: only KMSDRM may still show a window.
        {"no display at all", debian, nullptr, "", "KMSDRM"},
        {"a relative WAYLAND_DISPLAY alone", debian, nullptr, "WAYLAND_DISPLAY=wayland-0", "KMSDRM"},
        {"a relative runtime folder", debian, nullptr, "WAYLAND_DISPLAY=wayland-0 XDG_RUNTIME_DIR=run/user", "KMSDRM"},
        {"an empty DISPLAY", debian, nullptr, "DISPLAY=", "KMSDRM"},
        {"SDL's own order", {"wayland", "offscreen", "x11"}, nullptr, kDesktop, "wayland,x11"},
        // None can connect: all that show a window, as an empty list would
        // let SDL take offscreen again.
        {"none can connect", {"x11", "wayland", "offscreen", "dummy"}, nullptr, "", "x11,wayland"},
        {"Windows", {"windows", "offscreen", "dummy"}, nullptr, "", "windows"},
        {"the web", {"emscripten", "offscreen", "dummy"}, nullptr, "", "emscripten"},
        {"offscreen asked", debian, "offscreen", "", nullptr},
        {"dummy asked", debian, "dummy", kDesktop, nullptr},
        {"wayland asked without a runtime folder", debian, "wayland", "", nullptr},
        {"a list asked", debian, "wayland,x11", kDesktop, nullptr},
    };
    for (const DriverCase& c : cases) {
        SCOPED_TRACE(c.name);
        fakesdl::Reset();
        fakesdl::SetVideoDrivers(c.drivers);
        fakesdl::PresetHint(SDL_HINT_VIDEODRIVER, c.asked);
        SetEnvironment(c.env);
        CScreen screen;
        screen.ChooseVideoDrivers();
        EXPECT_EQ(fakesdl::Calls(), Expected(c.drivers.size(), c.chosen));
    }
}

}  // namespace
