// The video drivers CScreen lets SDL try.
//
// SDL 2.26 falls back to its offscreen driver when there is no display, and
// the program would run unseen; so, unless a driver is asked for, SDL gets
// the list of the others and fails with its own text. A driver that cannot
// reach a display here is left out too: the Wayland client library would
// print a line of its own on standard error before SDL gives up on it.

#include <cstdlib>
#include <cstring>
#include <string>

#include "display/CSDL.h"
#include "display/CScreen.h"

namespace {

// Drivers that run without showing anything.
bool ShowsNothing(const char* driver) {
    return strcmp(driver, "offscreen") == 0 || strcmp(driver, "dummy") == 0 || strcmp(driver, "evdev") == 0;
}

bool IsSet(const char* name) {
    const char* value = getenv(name);
    return value && *value;
}

bool IsAbsolutePath(const char* name) {
    const char* value = getenv(name);
    return value && value[0] == '/';
}

// The tests that X11's and Wayland's client libraries make before they
// connect; every other driver (KMSDRM, Windows, the web) may show a window.
bool CanConnect(const char* driver) {
    if (strcmp(driver, "x11") == 0) return IsSet("DISPLAY");
    if (strcmp(driver, "wayland") == 0)
        return IsSet("WAYLAND_SOCKET") || IsAbsolutePath("WAYLAND_DISPLAY") || IsAbsolutePath("XDG_RUNTIME_DIR");
    return true;
}

void Append(std::string& list, const char* driver) {
    if (!list.empty()) list += ',';
    list += driver;
}

}  // namespace

void CScreen::ChooseVideoDrivers() {
    const char* asked = g_sdl.GetHint(SDL_HINT_VIDEODRIVER);
    if (asked && *asked) return;
    std::string shown, reachable;
    for (int i = 0, count = g_sdl.GetNumVideoDrivers(); i < count; ++i) {
        const char* driver = g_sdl.GetVideoDriver(i);
        if (ShowsNothing(driver)) continue;
        Append(shown, driver);
        if (CanConnect(driver)) Append(reachable, driver);
    }
    // With none reachable, all that show a window: SDL must fail on a list
    // with its own text, as an empty one would let it take offscreen. Above
    // the environment, where an empty SDL_VIDEODRIVER asks for nothing.
    const std::string& drivers = reachable.empty() ? shown : reachable;
    g_sdl.SetHintWithPriority(SDL_HINT_VIDEODRIVER, drivers.c_str(), SDL_HINT_OVERRIDE);
}
