#include "platform/app/app.h"

#include <SDL.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <thread>
#include <type_traits>
#include <utility>

#include <fmt/format.h>

#include "platform/app/frame_stats.h"
#include "platform/app/host.h"
#include "platform/app/screen_settings.h"
#include "platform/assets/assets.h"
#include "platform/audio/audio.h"
#include "platform/core/log.h"
#include "platform/core/wall_clock.h"
#include "platform/input/input.h"
#include "platform/physics/physics2d.h"
#include "platform/prefs/data_dir.h"
#include "platform/prefs/prefs_store.h"
#include "platform/render/render_backend.h"
#include "platform/render/render_module.h"
#include "platform/tween/tweens.h"

namespace engine {

namespace {

// A whole decimal number from lo to hi; false for anything else (signs where none belong, junk, overflow).
template <class T>
bool ParseWhole(const std::string& s, T lo, T hi, T& out) {
    if (s.empty() || std::isspace(static_cast<unsigned char>(s[0]))) return false;
    char* end = nullptr;
    errno = 0;
    if constexpr (std::is_unsigned_v<T>) {
        if (s[0] == '-' || s[0] == '+') return false;
        unsigned long long v = std::strtoull(s.c_str(), &end, 10);
        if (errno != 0 || *end != '\0' || v < lo || v > hi) return false;
        out = static_cast<T>(v);
    } else {
        long long v = std::strtoll(s.c_str(), &end, 10);
        if (errno != 0 || *end != '\0' || v < lo || v > hi) return false;
        out = static_cast<T>(v);
    }
    return true;
}

constexpr int kMinWindowSide = 64;
constexpr int kMaxWindowSide = 16384;

// "WxH" with both sides in range.
bool ParseWindowSize(const std::string& s, int& w, int& h) {
    size_t x = s.find('x');
    if (x == std::string::npos) return false;
    return ParseWhole(s.substr(0, x), kMinWindowSide, kMaxWindowSide, w) &&
           ParseWhole(s.substr(x + 1), kMinWindowSide, kMaxWindowSide, h);
}

// The game takes no typed text, so the compose table of the X input method SDL opens (the locale's,
// thousands of lines that Xlib parses character by character: ~10 ms of the start) is never used; an
// empty one is read in its place, unless the player named a table of their own. Set before any thread
// starts, so that no getenv runs alongside.
void SkipComposeTable() {
#if defined(__linux__) && !defined(__EMSCRIPTEN__)
    setenv("XCOMPOSEFILE", "/dev/null", /*overwrite=*/0);
#endif
}

}  // namespace

std::string AppUsage() {
    return "usage: streetscribe [--headless] [--frames N] [--data-dir DIR] [--seed N]\n"
           "                    [--window WxH] [--fullscreen] [--screenshot FILE] [--test-scene]\n"
           "                    [--frame-stats FILE] [--draw-log FILE]\n"
           "                    [--help] [--version]\n";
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
        if (a == "--headless") {
            out.headless = true;
        } else if (a == "--help" || a == "-h") {
            out.help = true;
        } else if (a == "--version") {
            out.version = true;
        } else if (a == "--fullscreen") {
            out.fullscreen = true;
        } else if (a == "--test-scene") {
            out.testScene = true;
        } else if (a == "--frames") {
            if (!value(v) || !ParseWhole(v, 0, std::numeric_limits<int>::max(), out.frames))
                return fmt::format("--frames needs a whole number of frames from 0 to {}",
                                   std::numeric_limits<int>::max());
        } else if (a == "--seed") {
            if (!value(v) || !ParseWhole(v, uint64_t{0}, std::numeric_limits<uint64_t>::max(), out.seed))
                return fmt::format("--seed needs a whole number from 0 to {}",
                                   std::numeric_limits<uint64_t>::max());
            out.seedGiven = true;
        } else if (a == "--data-dir") {
            if (!value(out.dataDir)) return "--data-dir needs a folder";
        } else if (a == "--frame-stats") {
            if (!value(out.frameStatsPath)) return "--frame-stats needs a file name";
        } else if (a == "--draw-log") {
            if (!value(out.drawLogPath)) return "--draw-log needs a file name";
        } else if (a == "--screenshot") {
            if (!value(out.screenshotPath)) return "--screenshot needs a file name";
        } else if (a == "--window") {
            int w = 0, h = 0;
            if (!value(v) || !ParseWindowSize(v, w, h))
                return fmt::format("--window needs WxH in pixels, each from {} to {}", kMinWindowSide,
                                   kMaxWindowSide);
            out.windowWidth = w;
            out.windowHeight = h;
            out.windowGiven = true;
        } else {
            out.extra.push_back(a);
        }
    }
    return "";
}

struct App::Impl {
    std::unique_ptr<PrefsStore> prefs;
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;  // until the render module takes it
    bool videoStarted = false;
    bool ready = true;
    FrameStatsRecorder frameStats;
    bool overlay = false;     // F3 shows the frame time and rate in the window
    int switchesSeen = 0;     // scene switches already marked in the frame readout
    int switchesTrimmed = 0;  // scene switches after which the heap gave its freed pages back
    long long trimFrame = -1;
};

namespace {
// Frames after a scene switch until the heap gives back what the scene that went had freed: clear of
// the switch's own frames, and of the new scene's first textures.
constexpr long long kTrimAfterSwitchFrames = 30;
}  // namespace

App::App(AppOptions options, std::function<void(Engine&)> registerContent)
    : options_(std::move(options)), impl_(std::make_unique<Impl>()) {
    TuneHeap();
    if (!options_.headless) SkipComposeTable();
    EngineConfig config;
    config.headless = options_.headless;
    config.seed = options_.seed;
    config.threadedLoads = !options_.headless && WorkerThreadsAvailable();
    engine_ = std::make_unique<Engine>(config);
    // The readout lists where the frames at a scene switch spent their time.
    engine_->SetFrameTiming(!options_.frameStatsPath.empty());
    if (const char* every = std::getenv("STREETSCRIBE_FRAME_DETAIL"); every && *every == '1')
        engine_->SetDetailedFrameTimingEveryFrame(true);

    impl_->prefs = std::make_unique<PrefsStore>();
    std::string dir = options_.dataDir.empty() ? DefaultDataDir() : options_.dataDir;
    // In a window the store opens while the window does: its first use waits for it. Headless runs open
    // it here, so that a run never depends on a thread's timing.
    if (options_.memoryPrefs || dir.empty())
        impl_->prefs->OpenInMemory();
    else if (config.threadedLoads)
        impl_->prefs->OpenInBackground(dir);
    else if (!impl_->prefs->Open(dir))
        impl_->prefs->OpenInMemory();
    PrefsStore::Install(impl_->prefs.get());

    // Modules take part in the frame in the order added: input, physics, audio, tweens, then rendering.
    engine_->AddModule<Input>(*engine_);
    engine_->AddModule<Physics2D>(*engine_);
    engine_->AddModule<Audio>(*engine_);
    engine_->AddModule<Tweens>(*engine_);
    engine_->AddModule<ScreenSettings>(*engine_);
    // A headless run stands still on the wall clock, as it does on the frame clock: what is measured in
    // real time (play time, ad expiry) comes out the same on every run and every machine.
    if (options_.headless) engine_->AddModule<WallClock>().Stop();
    if (options_.headless) {
        engine_->SetScreenSize(options_.windowWidth, options_.windowHeight);
        engine_->AddModule<RenderModule>(*engine_);
        if (registerContent) registerContent(*engine_);
    } else {
        // Rasterised sprites are kept in the data folder, unless the run keeps away from it. The cache
        // opens before the window does, so that the pictures of the first screen are read while it opens.
        Assets& assets = engine_->AddModule<Assets>();
        const bool keepSprites = !dir.empty() && (!options_.memoryPrefs || !options_.dataDir.empty());
        auto openSpriteCache = [&assets, keepSprites, folder = dir + "/sprite-cache",
                                threaded = config.threadedLoads] {
            if (keepSprites) assets.UseSpriteCache(folder, threaded);
        };
        // The host's services (the page's analytics in a browser) come first: the game's content only
        // adds its own where the host gave none.
        UseHostServices(*engine_);
        // The sprite cache opens (its folder looked over) and the game registers its content on a thread
        // of their own while the window opens, which only SDL takes part in.
        std::thread registering;
        if (config.threadedLoads)
            registering = std::thread([this, &registerContent, &openSpriteCache] {
                openSpriteCache();
                if (registerContent) registerContent(*engine_);
            });
        else
            openSpriteCache();
        impl_->ready = OpenWindow();
        if (registering.joinable()) registering.join();
        if (impl_->ready)
            AttachRenderer();
        else
            engine_->AddModule<RenderModule>(*engine_);  // keeps the game's look-ups working
        if (registerContent && !config.threadedLoads) registerContent(*engine_);
        // The sound device opens while the game loads.
        if (Audio* audio = engine_->module<Audio>()) audio->OpenDeviceInBackground();
    }
}

App::~App() {
    engine_.reset();  // the render backend (and its renderer) goes with the engine's modules
    if (impl_->prefs) {
        impl_->prefs->Save();
        PrefsStore::Install(nullptr);
    }
    if (impl_->window) SDL_DestroyWindow(impl_->window);
    if (impl_->videoStarted) SDL_Quit();
}

bool App::ready() const {
    return impl_->ready;
}

bool App::OpenWindow() {
    SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "1");
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        Debug::LogError(std::string("Could not start the video system: ") + SDL_GetError());
        return false;
    }
    impl_->videoStarted = true;
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI |
                   (options_.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    impl_->window = SDL_CreateWindow("Streetscribe", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                     options_.windowWidth, options_.windowHeight, flags);
    if (!impl_->window) {
        Debug::LogError(std::string("Could not open the window: ") + SDL_GetError());
        return false;
    }
    SDL_SetWindowMinimumSize(impl_->window, 180, 320);
    SDL_Renderer* renderer =
        SDL_CreateRenderer(impl_->window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE);
    if (!renderer) {
        Debug::LogWarning(std::string("No accelerated renderer (") + SDL_GetError() +
                          "); using the software renderer");
        renderer = SDL_CreateRenderer(impl_->window, -1, SDL_RENDERER_SOFTWARE);
    }
    if (!renderer) {
        Debug::LogError(std::string("Could not make a renderer: ") + SDL_GetError());
        return false;
    }
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(renderer, &info) == 0) Debug::Log(std::string("Renderer: ") + info.name);
    impl_->renderer = renderer;
    return true;
}

void App::AttachRenderer() {
    auto backend = std::make_unique<SdlRenderBackend>(std::exchange(impl_->renderer, nullptr), true);
    if (!options_.drawLogPath.empty()) backend->SetDrawLog(options_.drawLogPath);
    auto& render = engine_->AddModule<RenderModule>(*engine_, std::move(backend));
    render.SetPresentFrames(true);
    UpdateScreenSize();
}

void App::UpdateScreenSize() {
    RenderModule* render = engine_->module<RenderModule>();
    SDL_Renderer* r = render ? render->backend().sdlRenderer() : nullptr;
    if (!r || !impl_->window) return;
    int dw = 0, dh = 0, ww = 0, wh = 0;
    if (SDL_GetRendererOutputSize(r, &dw, &dh) != 0 || dw <= 0 || dh <= 0) return;
    SDL_GetWindowSize(impl_->window, &ww, &wh);
    engine_->SetScreenSize(dw, dh);
    if (Input* input = engine_->module<Input>())
        if (ww > 0 && wh > 0)
            input->SetPixelScale({static_cast<float>(dw) / ww, static_cast<float>(dh) / wh});
}

int App::Run() {
    impl_->switchesSeen =
        engine_->sceneSwitchCount();  // the scene loaded before the first frame is no switch
    impl_->switchesTrimmed = impl_->switchesSeen;
    if (options_.headless) {
        int code = RunHeadless();
        WriteFrameStats();
        return code;
    }
    if (!impl_->ready) return 1;
    int code = RunWindowed();
    WriteFrameStats();
    return code;
}

void App::RecordFrame(long long frame, double totalMs, double tickMs) {
    RenderModule* render = engine_->module<RenderModule>();
    FrameStatsRecorder::Frame f;
    f.frame = frame;
    f.drawMs = render ? render->lastDrawMs() : 0;
    f.presentMs = render ? render->lastPresentMs() : 0;
    f.updateMs = std::max(0.0, tickMs - f.drawMs - f.presentMs);
    f.totalMs = totalMs;
    impl_->frameStats.Record(f);
    impl_->frameStats.NoteFrameParts(frame, engine_->lastFrameParts());
    impl_->frameStats.NoteSlowFrame(frame, totalMs, engine_->lastFrameParts());
    if (engine_->sceneSwitchCount() != impl_->switchesSeen) {
        impl_->switchesSeen = engine_->sceneSwitchCount();
        impl_->frameStats.MarkSwitch(frame, engine_->activeScene().name(), engine_->lastFrameParts());
    }
    if (impl_->frameStats.SteadyFrameNext(frame)) engine_->RequestDetailedFrameTiming();
    if (render && impl_->overlay) render->SetOverlayText(impl_->frameStats.OverlayLine());
}

void App::WriteFrameStats() {
    if (!options_.frameStatsPath.empty()) impl_->frameStats.WriteFile(options_.frameStatsPath);
}

int App::RunHeadless() {
    Engine& e = *engine_;
    if (!options_.screenshotPath.empty())
        Debug::LogError(
            "--screenshot needs a window; run without --headless (SDL_VIDEODRIVER=offscreen works)");
    if (!options_.drawLogPath.empty())
        Debug::LogError("--draw-log needs a window; nothing is drawn with --headless, so no log is written");
    int frames = options_.frames >= 0 ? options_.frames : 120;
    using Clock = std::chrono::steady_clock;
    for (int i = 0; i < frames && !e.quitRequested(); ++i) {
        auto start = Clock::now();
        e.Tick();
        double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        if (!options_.frameStatsPath.empty()) RecordFrame(e.clock().frameCount(), ms, ms);
    }
    return options_.screenshotPath.empty() ? 0 : 1;
}

int App::RunWindowed() {
    Engine& e = *engine_;
    RenderModule* render = e.module<RenderModule>();
    Input* input = e.module<Input>();
    const bool screenshot = !options_.screenshotPath.empty();
    const bool fixedStep = screenshot || options_.fixedStep;
    const int frameBudget = options_.frames >= 0 ? options_.frames : (screenshot ? 1 : -1);
    // A screenshot run still presents each frame: the picture is read before the present, and a GL driver
    // that never sees a present keeps every frame's commands (about 1 MB a frame).

    using Clock = std::chrono::steady_clock;
    const bool timing = !options_.frameStatsPath.empty();
    // The frame keeps its own copies: on the web this function's stack is gone once the loop runs.
    auto oneFrame = [this, &e = *engine_, render, input, screenshot, fixedStep, frameBudget, timing,
                     last = Clock::now(), frame = 0]() mutable -> bool {
        // A frame's total is the work of one loop turn, events and tick, without the pacing sleep.
        const auto turn = Clock::now();
        SDL_Event ev;
        while (SDL_PollEvent(&ev)) {
            if (input) input->HandleSdlEvent(ev);
            if (ev.type == SDL_QUIT) e.RequestQuit();
            if (ev.type == SDL_KEYDOWN && ev.key.keysym.sym == SDLK_F3 && !ev.key.repeat) {
                impl_->overlay = !impl_->overlay;
                if (!impl_->overlay) render->SetOverlayText("");
            }
            if (ev.type == SDL_RENDER_TARGETS_RESET || ev.type == SDL_RENDER_DEVICE_RESET)
                render->NotifyTargetsReset();
            if (ev.type == SDL_WINDOWEVENT) {
                switch (ev.window.event) {
                    case SDL_WINDOWEVENT_FOCUS_GAINED:
                        e.NotifyFocus(true);
                        break;
                    case SDL_WINDOWEVENT_FOCUS_LOST:
                        e.NotifyFocus(false);
                        break;
                    case SDL_WINDOWEVENT_SIZE_CHANGED:
                    case SDL_WINDOWEVENT_RESIZED:
                        UpdateScreenSize();
                        break;
                    default:
                        break;
                }
            }
        }
        if (e.quitRequested()) return false;
        ++frame;
        bool lastFrame = frameBudget >= 0 && frame >= frameBudget;
        if (screenshot && lastFrame) render->RequestScreenshot(options_.screenshotPath);

        auto now = Clock::now();
        float dt = std::chrono::duration<float>(now - last).count();
        last = now;
        // A screenshot, a recording or a replay steps time like a headless run, so the picture or the
        // play is the same on every machine.
        if (frame == impl_->trimFrame) ReturnFreedMemory();  // counted in the frame's total
        const auto tickStart = Clock::now();
        e.Tick(fixedStep ? -1.0f : dt);
        const auto tickEnd = Clock::now();
        if (e.sceneSwitchCount() != impl_->switchesTrimmed) {
            impl_->switchesTrimmed = e.sceneSwitchCount();
            impl_->trimFrame = frame + kTrimAfterSwitchFrames;
        }
        if (!screenshot)
            impl_->frameStats.MarkFirstPresent(
                std::chrono::duration_cast<std::chrono::nanoseconds>(tickEnd.time_since_epoch()).count());
        if (timing || impl_->overlay)
            RecordFrame(e.clock().frameCount(),
                        std::chrono::duration<double, std::milli>(tickEnd - turn).count(),
                        std::chrono::duration<double, std::milli>(tickEnd - tickStart).count());
        return !lastFrame;
    };
    RunFrameLoop(oneFrame,
                 [&e = *engine_, screenshot] { return screenshot ? 0 : e.clock().targetFrameRate(); });
    if (screenshot) return render->lastScreenshotSaved() ? 0 : 1;
    return 0;
}

}  // namespace engine
