// The floor of the windowed benchmarks: a bare SDL program that opens the same window with the same
// renderer settings as the game, then clears and presents N frames (1 by default), and prints the
// steady-clock time of its first presented frame (ns, CLOCK_MONOTONIC) on standard output.
//   bare_window WIDTH HEIGHT [FRAMES]
#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    const int w = argc > 1 ? std::atoi(argv[1]) : 450, h = argc > 2 ? std::atoi(argv[2]) : 800;
    const int frames = argc > 3 ? std::atoi(argv[3]) : 1;
    // The window starts as the game's does: the X input method's compose table, which neither uses, is
    // left unread.
    setenv("XCOMPOSEFILE", "/dev/null", 0);
    SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "1");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return 1;
    SDL_Window* window = SDL_CreateWindow("floor", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                                          SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window) return 1;
    SDL_Renderer* r = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE);
    if (!r) r = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    if (!r) return 1;
    long long first = 0;
    for (int i = 0; i < frames; ++i) {
        SDL_Event ev;
        while (SDL_PollEvent(&ev)) {
        }
        SDL_SetRenderDrawColor(r, 40, 120, 60, 255);
        SDL_RenderClear(r);
        SDL_RenderPresent(r);
        if (i == 0)
            first = std::chrono::duration_cast<std::chrono::nanoseconds>(
                        std::chrono::steady_clock::now().time_since_epoch())
                        .count();
    }
    std::printf("%lld\n", first);
    SDL_DestroyRenderer(r);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
