// The video drivers CScreen lets SDL try.
//
// SDL 2.26 falls back to its offscreen driver when there is no display, and
// the program would run unseen; so, unless a driver is asked for, SDL gets
// the list of the others and fails with its own text.

#include <cstring>
#include <string>

#include "display/CSDL.h"
#include "display/CScreen.h"

namespace {

// Drivers that run without showing anything.
bool ShowsNothing(const char* driver) {
    return strcmp(driver, "offscreen") == 0 || strcmp(driver, "dummy") == 0 || strcmp(driver, "evdev") == 0;
}

void Append(std::string& list, const char* driver) {
    if (!list.empty()) list += ',';
    list += driver;
}

}  // namespace

void CScreen::ChooseVideoDrivers() {
    const char* asked = g_sdl.GetHint(SDL_HINT_VIDEODRIVER);
    if (asked && *asked) return;
    std::string drivers;
    for (int i = 0, count = g_sdl.GetNumVideoDrivers(); i < count; ++i) {
        const char* driver = g_sdl.GetVideoDriver(i);
        if (!ShowsNothing(driver)) Append(drivers, driver);
    }
    // Above the environment, where an empty SDL_VIDEODRIVER asks for nothing.
    g_sdl.SetHintWithPriority(SDL_HINT_VIDEODRIVER, drivers.c_str(), SDL_HINT_OVERRIDE);
}
