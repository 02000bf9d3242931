// The floor of the game's peak memory: a bare SDL program doing the drawing the game did, read from the
// game's draw log (`streetscribe --draw-log FILE`). It opens the window the game opened with the game's
// hints and renderer settings, then replays the log frame by frame: the same textures (size, format,
// access, scale mode) made and destroyed at the same points, the same clears, draws (geometry, blend
// mode, clip), read-backs and presents into the same targets. Textures are uploaded with the pixels the
// log holds, so the replayed picture can be held against the game's; the content does not change the
// memory a texture takes. Only the frame being replayed is read into memory.
//   bare_replay LOG [--screenshot OUT.bmp]
// Prints `frames N textures T pixels P` on standard output: the frames replayed, and the textures and
// texture pixels held at the most pixels held at once. With --screenshot, saves the screen as the log's
// last screenshot record read it. Exits 1 when the log cannot be read to its end.
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/render/draw_log_replay.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: bare_replay LOG [--screenshot OUT.bmp]\n");
        return 2;
    }
    const char* path = argv[1];
    const char* shot = argc > 3 && std::strcmp(argv[2], "--screenshot") == 0 ? argv[3] : nullptr;
    FILE* in = std::fopen(path, "rb");
    if (!in) {
        std::fprintf(stderr, "bare_replay: cannot open the draw log %s\n", path);
        return 1;
    }
    engine::drawlog::Header header;
    if (std::string error = engine::drawlog::ReadHeader(in, header); !error.empty()) {
        std::fprintf(stderr, "bare_replay: %s: %s\n", path, error.c_str());
        return 1;
    }
    // The game's window and renderer, as src/platform/app/app.cpp opens them (the X input method's
    // compose table left unread included).
    setenv("XCOMPOSEFILE", "/dev/null", 0);
    SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "1");
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return 1;
    SDL_Window* window =
        SDL_CreateWindow("Streetscribe", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, header.windowWidth,
                         header.windowHeight, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window) return 1;
    SDL_SetWindowMinimumSize(window, 180, 320);
    SDL_Renderer* r = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE);
    if (!r) r = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    if (!r) return 1;
    int code = 0;
    {
        engine::drawlog::Replay replay(r);
        for (;;) {
            SDL_Event ev;
            while (SDL_PollEvent(&ev)) {
            }
            if (!replay.NextFrame(in)) break;
        }
        if (!replay.error().empty()) {
            std::fprintf(stderr, "bare_replay: %s: %s\n", path, replay.error().c_str());
            code = 1;
        }
        if (shot && (!replay.screen() || SDL_SaveBMP(replay.screen(), shot) != 0)) {
            std::fprintf(stderr, "bare_replay: no screenshot saved to %s\n", shot);
            code = 1;
        }
        std::printf("frames %d textures %d pixels %.0f\n", replay.frames(), replay.peakTextures(),
                    replay.peakPixels());
    }
    std::fclose(in);
    SDL_DestroyRenderer(r);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return code;
}
