/*
 * Apart from SDL_GetError, the SDL functions here append a line to a call log and then answer from
 * the same process-wide state, which tests fill beforehand through the fakesdl functions. A call
 * is logged before its scripted failure is looked up, so failing calls appear in the log too.
 * Nothing is locked, so the state suits one thread at a time, and whatever a test leaves in it
 * reaches the next test until Reset.
 */
#include "support/FakeSDL.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>

namespace fakesdl {
namespace {

// Only the addresses matter: three distinct objects give three distinct non-null handles, and
// nothing here reads through them.
char windowTag, rendererTag, textureTag;

struct Script {
    std::string error;
    int result;
};

struct State {
    std::vector<std::string> calls;
    std::vector<Upload> uploads;
    std::deque<SDL_Event> events;
    // One queue per exact function name. Only functions that ask Failing or Result look here, so
    // an entry for SDL_PollEvent or SDL_GetHint is never used up.
    std::map<std::string, std::deque<Script>> failures;
    std::vector<std::string> videoDrivers = {"x11", "offscreen"};
    std::map<std::string, std::string> hints;
    std::string error;
    // There is a single texture handle, so SDL_UpdateTexture takes its size from here: that of the
    // texture created last.
    int textureWidth = 0;
    int textureHeight = 0;
};

// Built on first use, so it is ready even for a call made while other static objects are being
// initialised.
State& S() {
    static State state;
    return state;
}

template <typename... Args>
void Record(const char* function, const Args&... args) {
    S().calls.push_back(Call(function, args...));
}

// True (with the scripted result) when this call of `function` must fail.
bool Failing(const char* function, int* result = nullptr) {
    // Looks up with find so that asking adds no entry; a queue that has run empty counts as no
    // failure. After FailNext for SDL_Init with -1 and then -2, three calls return -1, -2 and 0.
    auto it = S().failures.find(function);
    if (it == S().failures.end() || it->second.empty()) return false;
    Script script = it->second.front();
    it->second.pop_front();
    S().error = script.error;
    if (result) *result = script.result;
    return true;
}

// 0, or the scripted failure result.
int Result(const char* function) {
    int result = 0;
    return Failing(function, &result) ? result : 0;
}

}  // namespace

std::string Arg(int v) { return std::to_string(v); }
std::string Arg(unsigned v) { return std::to_string(v); }
std::string Arg(const char* text) { return text ? "\"" + std::string(text) + "\"" : "null"; }
std::string Arg(const void* p) { return Ptr(p); }

SDL_Window* Window() { return reinterpret_cast<SDL_Window*>(&windowTag); }
SDL_Renderer* Renderer() { return reinterpret_cast<SDL_Renderer*>(&rendererTag); }
SDL_Texture* Texture() { return reinterpret_cast<SDL_Texture*>(&textureTag); }

// Other pointers print as unpadded lower-case hexadecimal, so address 8000 gives 0x1f40. A 64-bit
// address needs 19 characters with prefix and terminator, which the buffer holds.
std::string Ptr(const void* p) {
    if (!p) return "null";
    if (p == Window()) return "window";
    if (p == Renderer()) return "renderer";
    if (p == Texture()) return "texture";
    char text[32];
    // Not %p, whose form differs between C runtimes.
    snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(p)));
    return text;
}

void Reset() { S() = State(); }

void ClearCalls() {
    S().calls.clear();
    S().uploads.clear();
}

// Refers to the live log: later SDL calls extend it and ClearCalls empties it, so copy it to
// compare before and after.
const std::vector<std::string>& Calls() { return S().calls; }
const std::vector<Upload>& Uploads() { return S().uploads; }

void FailNext(const std::string& function, const std::string& error, int result) {
    S().failures[function].push_back({error, result});
}

void SetVideoDrivers(const std::vector<std::string>& drivers) { S().videoDrivers = drivers; }

// An empty value is stored and comes back as an empty string, whereas null removes the entry and
// makes SDL_GetHint return null.
void PresetHint(const std::string& name, const char* value) {
    if (value)
        S().hints[name] = value;
    else
        S().hints.erase(name);
}

void QueueEvent(const SDL_Event& event) { S().events.push_back(event); }

void QueueQuit() {
    SDL_Event event;
    // Zeroes the whole union, so fields the test does not set read as zero instead of stack
    // leftovers.
    memset(&event, 0, sizeof event);
    event.type = SDL_QUIT;
    QueueEvent(event);
}

void QueueMouseMotion(int x, int y) {
    SDL_Event event;
    memset(&event, 0, sizeof event);
    event.type = SDL_MOUSEMOTION;
    event.motion.x = x;
    event.motion.y = y;
    QueueEvent(event);
}

void QueueKeyDown(SDL_Keycode key) {
    SDL_Event event;
    memset(&event, 0, sizeof event);
    event.type = SDL_KEYDOWN;
    event.key.keysym.sym = key;
    QueueEvent(event);
}

}  // namespace fakesdl

using namespace fakesdl;

extern "C" {

int SDL_Init(Uint32 flags) {
    Record("SDL_Init", flags);
    return Result("SDL_Init");
}

SDL_Window* SDL_CreateWindow(const char* title, int x, int y, int w, int h, Uint32 flags) {
    Record("SDL_CreateWindow", title, x, y, w, h, flags);
    // The scripted number is dropped here, since a pointer function can only show failure as null.
    return Failing("SDL_CreateWindow") ? nullptr : Window();
}

void SDL_DestroyWindow(SDL_Window* window) { Record("SDL_DestroyWindow", static_cast<const void*>(window)); }

SDL_Renderer* SDL_CreateRenderer(SDL_Window* window, int index, Uint32 flags) {
    Record("SDL_CreateRenderer", static_cast<const void*>(window), index, flags);
    return Failing("SDL_CreateRenderer") ? nullptr : Renderer();
}

void SDL_DestroyRenderer(SDL_Renderer* renderer) { Record("SDL_DestroyRenderer", static_cast<const void*>(renderer)); }

void SDL_Quit(void) { Record("SDL_Quit"); }

void SDL_Delay(Uint32 ms) { Record("SDL_Delay", ms); }

int SDL_PollEvent(SDL_Event* event) {
    // Written by hand because the event's address would vary between runs and spoil comparisons of
    // the log.
    S().calls.push_back(event ? "SDL_PollEvent(event)" : "SDL_PollEvent(null)");
    if (S().events.empty()) return 0;
    *event = S().events.front();
    S().events.pop_front();
    return 1;
}

int SDL_SetRenderDrawColor(SDL_Renderer* renderer, Uint8 r, Uint8 g, Uint8 b, Uint8 a) {
    Record("SDL_SetRenderDrawColor", static_cast<const void*>(renderer), int(r), int(g), int(b), int(a));
    return Result("SDL_SetRenderDrawColor");
}

int SDL_RenderClear(SDL_Renderer* renderer) {
    Record("SDL_RenderClear", static_cast<const void*>(renderer));
    return Result("SDL_RenderClear");
}

void SDL_RenderPresent(SDL_Renderer* renderer) { Record("SDL_RenderPresent", static_cast<const void*>(renderer)); }

SDL_Texture* SDL_CreateTexture(SDL_Renderer* renderer, Uint32 format, int access, int w, int h) {
    Record("SDL_CreateTexture", static_cast<const void*>(renderer), format, access, w, h);
    if (Failing("SDL_CreateTexture")) return nullptr;
    // Stored only on success, so a failed creation leaves the previous texture's size in place.
    S().textureWidth = w;
    S().textureHeight = h;
    return Texture();
}

int SDL_UpdateTexture(SDL_Texture* texture, const SDL_Rect* rect, const void* pixels, int pitch) {
    Record("SDL_UpdateTexture", static_cast<const void*>(texture), static_cast<const void*>(rect), pixels, pitch);
    int result = Result("SDL_UpdateTexture");
    // A failed update keeps no copy, though its call is logged.
    if (result != 0) return result;
    Upload upload{S().textureWidth, S().textureHeight, pitch, {}};
    // When this does not hold, the upload is still listed, with no pixels.
    if (pixels && pitch > 0 && upload.height > 0) {
        // The pitch is in bytes and a pixel takes four: pitch 40 and height 8 give 10 * 8 = 80
        // words, row padding included, and 320 bytes are copied.
        upload.pixels.resize(size_t(pitch) / 4 * size_t(upload.height));
        memcpy(upload.pixels.data(), pixels, upload.pixels.size() * 4);
    }
    S().uploads.push_back(std::move(upload));
    return 0;
}

void SDL_DestroyTexture(SDL_Texture* texture) { Record("SDL_DestroyTexture", static_cast<const void*>(texture)); }

int SDL_RenderCopy(SDL_Renderer* renderer, SDL_Texture* texture, const SDL_Rect* src, const SDL_Rect* dst) {
    Record("SDL_RenderCopy", static_cast<const void*>(renderer), static_cast<const void*>(texture),
           static_cast<const void*>(src), static_cast<const void*>(dst));
    return Result("SDL_RenderCopy");
}

const char* SDL_GetHint(const char* name) {
    Record("SDL_GetHint", name);
    auto it = S().hints.find(name);
    // Points into the stored string, so it holds only until that hint is changed or removed, or
    // Reset runs.
    return it == S().hints.end() ? nullptr : it->second.c_str();
}

SDL_bool SDL_SetHintWithPriority(const char* name, const char* value, SDL_HintPriority priority) {
    Record("SDL_SetHintWithPriority", name, value, int(priority));
    if (Failing("SDL_SetHintWithPriority")) return SDL_FALSE;
    // The priority is logged but not weighed: the latest value wins. A scripted failure returns
    // earlier and keeps the old one.
    S().hints[name] = value;
    return SDL_TRUE;
}

int SDL_GetNumVideoDrivers(void) {
    Record("SDL_GetNumVideoDrivers");
    return int(S().videoDrivers.size());
}

const char* SDL_GetVideoDriver(int index) {
    Record("SDL_GetVideoDriver", index);
    if (index < 0 || size_t(index) >= S().videoDrivers.size()) return nullptr;
    return S().videoDrivers[size_t(index)].c_str();
}

// Not logged, so reading the error text does not disturb an expected call sequence.
const char* SDL_GetError(void) { return S().error.c_str(); }

}  // extern "C"
