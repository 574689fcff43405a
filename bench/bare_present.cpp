// The least an SDL program does to show a frame of H x H pixels the way the
// globe does: window, renderer, streaming-free static texture, upload, copy,
// present. With an argument "loop" it keeps going like the globe's frame
// loop (upload, present, one event poll, 16 ms pause) until it is told to
// quit. H is the first number given, 512 by default.
#include <SDL.h>

#include <cstdlib>
#include <cstring>
#include <vector>

int main(int argc, char* argv[]) {
    int H = 512;
    bool loop = false;
    for (int n = 1; n < argc; ++n) {
        if (std::strcmp(argv[n], "loop") == 0) {
            loop = true;
        } else {
            H = std::atoi(argv[n]);
        }
    }
    if (SDL_Init(SDL_INIT_TIMER | SDL_INIT_VIDEO) != 0) return 1;
    SDL_Window* window =
        SDL_CreateWindow("bare", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, H, H, SDL_WINDOW_SHOWN);
    SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED) : nullptr;
    SDL_Texture* texture =
        renderer ? SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, H, H) : nullptr;
    if (!texture) return 1;
    std::vector<Uint32> pixels(size_t(H) * size_t(H), 0xFF000000u);
    bool quit = false;
    do {
        SDL_UpdateTexture(texture, nullptr, pixels.data(), H * 4);
        SDL_RenderCopy(renderer, texture, nullptr, nullptr);
        SDL_RenderPresent(renderer);
        SDL_Event event;
        if (SDL_PollEvent(&event) && event.type == SDL_QUIT) quit = true;
        SDL_Delay(16);
    } while (loop && !quit);
    SDL_Quit();
    return 0;
}
