/*
 * Keeps the user's input in g_input: Poll writes it, IsQuit reads the flag back.
 */
#include "display/CInput.h"

#include "display/CSDL.h"

CInput g_input;

void CInput::Poll() {
    SDL_Event event;
    // SDL fills the event only when it returns 1, so an empty queue leaves here.
    if (g_sdl.PollEvent(&event) == 0) return;
    if (event.type == SDL_QUIT) {
        quit = true;
    } else if (event.type == SDL_MOUSEMOTION) {
        mouseX = event.motion.x;
        mouseY = event.motion.y;
    }
}

bool CInput::IsQuit() const { return quit; }

void CInput::Delay(Uint32 milliseconds) { g_sdl.Delay(milliseconds); }
