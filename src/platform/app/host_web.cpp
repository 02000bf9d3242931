#include <emscripten.h>

#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "platform/app/host.h"
#include "platform/core/engine.h"
#include "platform/prefs/prefs_store.h"
#include "platform/sdk/analytics_sdk.h"
#include "platform/sdk/sdk_services.h"

namespace engine {

namespace {

struct Loop {
    std::function<bool()> frame;
    std::function<int()> targetFrameRate;
    double lastFrameMs = -1e9;
};

void RunOneFrame(void* arg) {
    auto* loop = static_cast<Loop*>(arg);
    // Displays faster than the game's frame rate (120 Hz phones, an unthrottled headless browser) skip
    // the animation frames that come early; the margin keeps a 60 Hz display at 60 despite jitter.
    const int fps = loop->targetFrameRate();
    const double now = emscripten_get_now();
    if (fps > 0 && now - loop->lastFrameMs < 1000.0 / fps - 2.0) return;
    loop->lastFrameMs = now;
    const bool more = loop->frame();
    // The page counts frames (input paced by frames, not by time) and drops its loading screen once the
    // game has drawn something.
    EM_ASM({
        Module["gameFrames"] = (Module["gameFrames"] || 0) + 1;
        if (Module["gameFrames"] == 1 && Module["onFirstFrame"]) Module["onFirstFrame"]();
    });
    if (!more) emscripten_cancel_main_loop();
}

// The page's analytics backend: every event goes to the page as one JSON object. The page has nothing to
// wait for, so the dependency check passes at once.
class PageAnalytics : public EngineModule, public sdk::AnalyticsSdk {
  public:
    sdk::DependencyStatus CheckAndFixDependencies() override {
        available_ = true;
        return {};
    }
    bool DependenciesAvailable() const override { return available_; }
    void StartAppAndCrashReporting() override {}
    void LogEvent(const std::string& name, std::vector<sdk::AnalyticsParameter> parameters) override {
        nlohmann::ordered_json event;
        event["name"] = name;
        for (const sdk::AnalyticsParameter& p : parameters) {
            if (const auto* text = std::get_if<std::string>(&p.value))
                event[p.name] = *text;
            else
                event[p.name] = std::get<int64_t>(p.value);
        }
        const std::string json = event.dump();
        EM_ASM(
            {
                var text = UTF8ToString($0);
                console.log("event " + text);
                if (Module["onGameEvent"]) Module["onGameEvent"](JSON.parse(text));
            },
            json.c_str());
    }

  private:
    bool available_ = false;
};

}  // namespace

void RunFrameLoop(std::function<bool()> frame, std::function<int()> targetFrameRate) {
    // Lives as long as the page: the loop may call it on any later animation frame.
    auto* loop = new Loop{std::move(frame), std::move(targetFrameRate)};
    // 0 frames per second: paced by the browser's animation frames. The last argument ends this call by
    // unwinding to the page, so main never returns and never destroys the app.
    emscripten_set_main_loop_arg(RunOneFrame, loop, 0, 1);
}

bool WorkerThreadsAvailable() {
    return false;
}

void UseHostServices(Engine& engine) {
    if (!sdk::AnalyticsOf(engine)) sdk::UseAnalytics(engine, engine.AddModule<PageAnalytics>());
}

}  // namespace engine

// The page reads saved values through this (Module.readSaved in the shell): what a support page or a test
// needs to see of the progress without parsing the store's file. Text values only; "" when missing.
extern "C" EMSCRIPTEN_KEEPALIVE const char* streetscribe_saved_text(const char* key) {
    static std::string value;
    value = engine::PrefsStore::Current().GetString(key ? key : "");
    return value.c_str();
}
