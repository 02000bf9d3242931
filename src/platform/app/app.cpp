#include "platform/app/app.h"

#include <SDL.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "platform/core/log.h"
#include "platform/prefs/data_dir.h"
#include "platform/prefs/prefs_store.h"

namespace engine {

namespace {
bool ParseInt(const std::string& s, long long& out) {
    char* end = nullptr;
    errno = 0;
    long long v = std::strtoll(s.c_str(), &end, 10);
    if (errno != 0 || end == s.c_str() || *end != '\0') return false;
    out = v;
    return true;
}
}  // namespace

std::string AppUsage() {
    return "usage: streetscribe [--headless] [--frames N] [--data-dir DIR] [--seed N]\n"
           "                    [--window WxH] [--fullscreen] [--screenshot FILE] [--help] [--version]\n";
}

std::string ParseAppOptions(int argc, char** argv, AppOptions& out) {
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&](std::string& v) -> bool {
            if (i + 1 >= argc) return false;
            v = argv[++i];
            return true;
        };
        std::string v;
        long long n = 0;
        if (a == "--headless") {
            out.headless = true;
        } else if (a == "--help" || a == "-h") {
            out.help = true;
        } else if (a == "--version") {
            out.version = true;
        } else if (a == "--fullscreen") {
            out.fullscreen = true;
        } else if (a == "--frames") {
            if (!value(v) || !ParseInt(v, n) || n < 0) return "--frames needs a number of frames";
            out.frames = static_cast<int>(n);
        } else if (a == "--seed") {
            if (!value(v) || !ParseInt(v, n)) return "--seed needs a number";
            out.seed = static_cast<uint64_t>(n);
        } else if (a == "--data-dir") {
            if (!value(out.dataDir)) return "--data-dir needs a folder";
        } else if (a == "--screenshot") {
            if (!value(out.screenshotPath)) return "--screenshot needs a file name";
        } else if (a == "--window") {
            if (!value(v)) return "--window needs WxH";
            int w = 0, h = 0;
            if (std::sscanf(v.c_str(), "%dx%d", &w, &h) != 2 || w < 64 || h < 64) return "--window needs WxH";
            out.windowWidth = w;
            out.windowHeight = h;
        } else {
            out.extra.push_back(a);
        }
    }
    return "";
}

struct App::Impl {
    std::unique_ptr<PrefsStore> prefs;
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
};

App::App(AppOptions options) : options_(std::move(options)), impl_(std::make_unique<Impl>()) {
    EngineConfig config;
    config.headless = options_.headless;
    config.seed = options_.seed;
    config.threadedLoads = !options_.headless;
    engine_ = std::make_unique<Engine>(config);

    impl_->prefs = std::make_unique<PrefsStore>();
    std::string dir = options_.dataDir.empty() ? DefaultDataDir() : options_.dataDir;
    if (dir.empty() || !impl_->prefs->Open(dir)) impl_->prefs->OpenInMemory();
    PrefsStore::Install(impl_->prefs.get());
}

App::~App() {
    engine_.reset();
    if (impl_->prefs) {
        impl_->prefs->Save();
        PrefsStore::Install(nullptr);
    }
    if (impl_->renderer) SDL_DestroyRenderer(impl_->renderer);
    if (impl_->window) SDL_DestroyWindow(impl_->window);
    if (!options_.headless) SDL_Quit();
}

int App::Run() {
    Engine& e = *engine_;
    if (options_.headless) {
        int frames = options_.frames >= 0 ? options_.frames : 120;
        for (int i = 0; i < frames && !e.quitRequested(); ++i) e.Tick();
        return 0;
    }
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        Debug::LogError(std::string("Could not start the video system: ") + SDL_GetError());
        return 1;
    }
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | (options_.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    impl_->window = SDL_CreateWindow("Streetscribe", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                     options_.windowWidth, options_.windowHeight, flags);
    if (!impl_->window) {
        Debug::LogError(std::string("Could not open the window: ") + SDL_GetError());
        return 1;
    }
    impl_->renderer = SDL_CreateRenderer(impl_->window, -1, SDL_RENDERER_ACCELERATED);
    if (!impl_->renderer) impl_->renderer = SDL_CreateRenderer(impl_->window, -1, SDL_RENDERER_SOFTWARE);

    using clock = std::chrono::steady_clock;
    auto last = clock::now();
    int frame = 0;
    while (!e.quitRequested()) {
        SDL_Event ev;
        while (SDL_PollEvent(&ev)) {
            if (ev.type == SDL_QUIT) e.RequestQuit();
            if (ev.type == SDL_WINDOWEVENT && ev.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) e.NotifyFocus(true);
            if (ev.type == SDL_WINDOWEVENT && ev.window.event == SDL_WINDOWEVENT_FOCUS_LOST) e.NotifyFocus(false);
        }
        auto now = clock::now();
        float dt = std::chrono::duration<float>(now - last).count();
        last = now;
        e.Tick(dt);
        SDL_SetRenderDrawColor(impl_->renderer, 126, 200, 120, 255);
        SDL_RenderClear(impl_->renderer);
        SDL_RenderPresent(impl_->renderer);
        ++frame;
        if (options_.frames >= 0 && frame >= options_.frames) break;
        int fps = e.clock().targetFrameRate();
        if (fps > 0) {
            auto target = last + std::chrono::microseconds(1000000 / fps);
            std::this_thread::sleep_until(target);
        }
    }
    return 0;
}

}  // namespace engine
