// CInput through the recording fake: one event per Poll, the quit flag, the
// mouse position and the pause.

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "display/CInput.h"
#include "support/FakeSDL.h"

namespace {

// Zeroes the whole union before setting the type, so a field that a case does not fill in reads as
// 0 and not as leftover stack bytes.
SDL_Event Event(Uint32 type) {
    SDL_Event event;
    memset(&event, 0, sizeof event);
    event.type = type;
    return event;
}

SDL_Event Quit() { return Event(SDL_QUIT); }

SDL_Event Motion(int x, int y) {
    SDL_Event event = Event(SDL_MOUSEMOTION);
    event.motion.x = x;
    event.motion.y = y;
    return event;
}

// The key is Escape, and the table expects the quit flag to stay false after it: a key press is
// taken from the queue without ending the program.
SDL_Event Key() {
    SDL_Event event = Event(SDL_KEYDOWN);
    event.key.keysym.sym = SDLK_ESCAPE;
    return event;
}

// A click carries a position too; it must not move the mouse.
SDL_Event Click(int x, int y) {
    SDL_Event event = Event(SDL_MOUSEBUTTONDOWN);
    event.button.button = SDL_BUTTON_LEFT;
    event.button.x = x;
    event.button.y = y;
    return event;
}

// A close request for one window is a different event from SDL_QUIT, and the table expects it to
// change nothing.
SDL_Event WindowClose() {
    SDL_Event event = Event(SDL_WINDOWEVENT);
    event.window.event = SDL_WINDOWEVENT_CLOSE;
    return event;
}

// Used both to seed a CInput and to state what it must hold after a Poll.
struct Seen {
    int32_t mouseX;
    int32_t mouseY;
    bool quit;
};

// The length of afterEachPoll, not of events, sets how often the test polls. A case can so poll on
// past its last event: one motion with two entries checks that a drained queue keeps the position.
struct PollCase {
    const char* name;
    Seen start;
    std::vector<SDL_Event> events;
    std::vector<Seen> afterEachPoll;
};

TEST(CInputPoll, OneEventPerPoll) {
    const PollCase cases[] = {
        {"empty queue", {5, 7, false}, {}, {{5, 7, false}}},
        {"empty queue after quit", {5, 7, true}, {}, {{5, 7, true}}},
        {"motion ahead of quit", {0, 0, false}, {Motion(12, 34), Quit()}, {{12, 34, false}, {12, 34, true}}},
        {"quit after quit", {3, 4, false}, {Quit(), Quit()}, {{3, 4, true}, {3, 4, true}}},
        {"key press", {5, 7, false}, {Key()}, {{5, 7, false}}},
        {"mouse click", {5, 7, false}, {Click(40, 50)}, {{5, 7, false}}},
        {"window event", {5, 7, false}, {WindowClose()}, {{5, 7, false}}},
        {"motion after quit", {0, 0, false}, {Quit(), Motion(9, 8)}, {{0, 0, true}, {9, 8, true}}},
        // Positions are window-relative and taken as SDL gives them.
        {"motion outside the window", {1, 1, false}, {Motion(-6, 70000)}, {{-6, 70000, false}}},
        {"motion then drained queue", {0, 0, false}, {Motion(2, 3)}, {{2, 3, false}, {2, 3, false}}},
    };
    for (const PollCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The log is compared whole at the end of each case, so the calls of the case before must
        // be gone.
        fakesdl::Reset();
        for (const SDL_Event& event : c.events) fakesdl::QueueEvent(event);
        CInput input;
        // Starting from values such as 5 and 7 tells a position left alone from one reset to 0.
        input.mouseX = c.start.mouseX;
        input.mouseY = c.start.mouseY;
        input.quit = c.start.quit;
        for (size_t i = 0; i < c.afterEachPoll.size(); ++i) {
            SCOPED_TRACE("poll " + std::to_string(i + 1));
            input.Poll();
            EXPECT_EQ(input.mouseX, c.afterEachPoll[i].mouseX);
            EXPECT_EQ(input.mouseY, c.afterEachPoll[i].mouseY);
            EXPECT_EQ(input.quit, c.afterEachPoll[i].quit);
            EXPECT_EQ(input.IsQuit(), c.afterEachPoll[i].quit);
        }
        // One SDL_PollEvent per Poll and nothing else: Poll never waits.
        EXPECT_EQ(fakesdl::Calls(), std::vector<std::string>(c.afterEachPoll.size(), "SDL_PollEvent(event)"));
    }
}

// Two motions queued back to back must come out one at a time, (1, 2) and then (3, 4), so Poll may
// neither merge them nor skip to the latest.
TEST(CInputPoll, LaterEventsWaitInTheQueue) {
    fakesdl::Reset();
    fakesdl::QueueMouseMotion(1, 2);
    fakesdl::QueueMouseMotion(3, 4);
    fakesdl::QueueQuit();
    CInput input;
    input.Poll();
    EXPECT_EQ(input.mouseX, 1);
    EXPECT_EQ(input.mouseY, 2);
    input.Poll();
    EXPECT_EQ(input.mouseX, 3);
    EXPECT_EQ(input.mouseY, 4);
    EXPECT_FALSE(input.IsQuit());
    input.Poll();
    EXPECT_TRUE(input.IsQuit());
}

// Reads the global as its constructor left it, so a test that runs earlier in the same program
// must not change g_input. The others here use a CInput of their own.
TEST(CInput, GlobalStartsAtOriginWithoutQuit) {
    // The frame loop asks IsQuit before any Poll.
    EXPECT_EQ(g_input.mouseX, 0);
    EXPECT_EQ(g_input.mouseY, 0);
    EXPECT_FALSE(g_input.IsQuit());
}

// A pause of 0 still has to reach SDL as a call of its own.
TEST(CInput, DelayWaitsThroughSdl) {
    fakesdl::Reset();
    CInput input;
    input.Delay(16);
    input.Delay(0);
    EXPECT_EQ(fakesdl::Calls(), (std::vector<std::string>{"SDL_Delay(16)", "SDL_Delay(0)"}));
}

}  // namespace
