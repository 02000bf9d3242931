#pragma once
// The app: command line, the engine with its modules, and the frame loop (windowed or headless).
//
// Windowed: a resizable, high-DPI aware portrait window (450 x 800 by default), an accelerated renderer
// or, without a GPU driver, SDL's software renderer; vsync is off and the loop sleeps to the clock's
// target frame rate. The engine's screen size is the drawable size in pixels. Headless runs never touch
// SDL video: the render module records draws through its null backend.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/engine.h"

namespace engine {

struct AppOptions {
    bool headless = false;
    int frames = -1;           // frames to run before exiting; -1 runs until quit (headless default: 120)
    std::string dataDir;       // empty: the user's data folder
    bool memoryPrefs = false;  // progress lives in memory only (a designer's look at a level file)
    uint64_t seed = 12345;
    bool seedGiven = false;  // --seed was on the command line
    int windowWidth = 450;
    int windowHeight = 800;
    bool windowGiven = false;  // --window was on the command line
    // Windowed play steps time like a headless run (a fixed frame step, at the clock's frame rate), so a
    // recording or a replay matches the headless run of the same touches frame for frame.
    bool fixedStep = false;
    bool fullscreen = false;
    std::string screenshotPath;  // save frame `frames` (default 1) as PNG and exit
    bool testScene = false;      // show the renderer's test scene instead of the game
    std::string frameStatsPath;  // write every frame's times and their summary here as JSON at exit
    std::string drawLogPath;     // write everything the window's renderer is asked to do here
    bool help = false;
    bool version = false;
    std::vector<std::string> extra;  // flags the game parses itself
};

// Parses the engine's flags; unknown ones go to `extra` with their values (the game checks those).
// Numbers are read in the width they are used in and refused out of range. Returns an error text or "".
std::string ParseAppOptions(int argc, char** argv, AppOptions& out);
std::string AppUsage();

class App {
  public:
    // Makes the engine and its modules (input, assets, render) and, unless headless, the window.
    // `registerContent`, when given, registers the game (templates, scenes, its own modules). In a window
    // with worker threads it runs on a thread of its own while the window opens, before the render module
    // exists, so it must not draw or look the render module up; otherwise it runs once the window is
    // open.
    explicit App(AppOptions options, std::function<void(Engine&)> registerContent = nullptr);
    ~App();

    Engine& engine() { return *engine_; }
    const AppOptions& options() const { return options_; }
    // False when the window or renderer could not be made (Run then returns 1).
    bool ready() const;

    // Runs the frame loop until quit or the frame budget; returns the process exit code.
    int Run();

  private:
    // Opens the window and its renderer; touches no part of the engine.
    bool OpenWindow();
    // Draws into the window's renderer from now on.
    void AttachRenderer();
    void UpdateScreenSize();
    int RunHeadless();
    int RunWindowed();

    void RecordFrame(long long frame, double totalMs, double tickMs);
    void WriteFrameStats();

    AppOptions options_;
    std::unique_ptr<Engine> engine_;
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine
