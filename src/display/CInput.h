#pragma once

#include <SDL.h>

#include <cstdint>

// The user's input as the viewer needs it: a quit flag that SDL's quit request
// sets for good, the last mouse position, and the pause between frames.
class CInput {
public:
    int32_t mouseX = 0;
    int32_t mouseY = 0;
    bool quit = false;

    // Takes at most one pending event and applies it; never waits.
    void Poll();
    // True once a quit request has been taken.
    bool IsQuit() const;
    // Waits `milliseconds`.
    void Delay(Uint32 milliseconds);
};

extern CInput g_input;
