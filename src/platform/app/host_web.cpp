#include <emscripten.h>

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/app/host.h"
#include "platform/core/engine.h"
#include "platform/core/scene.h"
#include "platform/core/scene_object.h"
#include "platform/prefs/prefs_store.h"
#include "platform/render/camera.h"
#include "platform/render/render_module.h"
#include "platform/sdk/analytics_sdk.h"
#include "platform/sdk/sdk_services.h"
#include "platform/ui/button.h"
#include "platform/ui/ui_query.h"

namespace engine {

namespace {

// The running game's engine, for the page's queries (it lives as long as the page).
Engine* pageEngine = nullptr;

struct Loop {
    std::function<bool()> frame;
    std::function<int()> targetFrameRate;
    double lastFrameMs = -1e9;
};

void RunOneFrame(void* arg) {
    auto* loop = static_cast<Loop*>(arg);
    // SDL's renderer without vsync switches the browser loop to back-to-back timeouts, which spin the CPU,
    // starve the page's own animation frames and keep running in a hidden tab: keep it on animation frames.
    int timingMode = 0;
    int timingValue = 0;
    emscripten_get_main_loop_timing(&timingMode, &timingValue);
    if (timingMode != EM_TIMING_RAF) emscripten_set_main_loop_timing(EM_TIMING_RAF, 1);
    // Displays faster than the game's frame rate (120 Hz phones, an unthrottled headless browser) skip
    // the animation frames that come early; the margin keeps a 60 Hz display at 60 despite jitter.
    const int fps = loop->targetFrameRate();
    const double now = emscripten_get_now();
    if (fps > 0 && now - loop->lastFrameMs < 1000.0 / fps - 2.0) return;
    loop->lastFrameMs = now;
    const bool more = loop->frame();
    // The page counts frames and may follow them (input paced by frames, not by time), and drops its
    // loading screen once the game has drawn something.
    EM_ASM({
        Module["gameFrames"] = (Module["gameFrames"] || 0) + 1;
        if (Module["gameFrames"] == 1 && Module["onFirstFrame"]) Module["onFirstFrame"]();
        if (Module["onGameFrame"]) Module["onGameFrame"](Module["gameFrames"]);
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

// The first active object, depth first over the active then the persistent scene, that the path
// pattern names.
SceneObject* FindIn(SceneObject& object, std::string_view pattern) {
    if (!object.activeSelf()) return nullptr;
    if (PathMatches(object, pattern)) return &object;
    for (const auto& child : object.children())
        if (SceneObject* found = FindIn(*child, pattern)) return found;
    return nullptr;
}

SceneObject* FindActiveObject(Engine& engine, std::string_view pattern) {
    for (Scene* scene : {&engine.activeScene(), &engine.persistentScene()})
        for (const auto& root : scene->roots())
            if (SceneObject* found = FindIn(*root, pattern)) return found;
    return nullptr;
}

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
    pageEngine = &engine;
    if (!sdk::AnalyticsOf(engine)) sdk::UseAnalytics(engine, engine.AddModule<PageAnalytics>());
}

void TuneHeap() {}

void ReturnFreedMemory() {}

}  // namespace engine

// The page reads saved values through this (Module.readSaved in the shell): what a support page or a test
// needs to see of the progress without parsing the store's file. Text values only; "" when missing.
extern "C" EMSCRIPTEN_KEEPALIVE const char* streetscribe_saved_text(const char* key) {
    static std::string value;
    value = engine::PrefsStore::Current().GetString(key ? key : "");
    return value.c_str();
}

// Where something the page names is on screen (Module.locate in the shell), so a test taps what the game
// shows rather than a guessed spot. A shown button comes first, by the same object path a script presses
// ("Result/LoadButton"); else the first active scene object that the path names ("Car_0",
// "Gameplay/Target"), at the point (localX, localY) of its own coordinates through the main camera: (0, 0)
// is the object's position, and on a level's root object ("level_01") they are the level's map coordinates
// that stroke scripts use. The answer is JSON in screen pixels, origin at the bottom left, with the screen's
// size: {"found": true, "kind": "button"|"object", "path", "x", "y", "screenWidth", "screenHeight"} plus,
// for a button, "interactable" and "covered" (something else would take the touch there).
extern "C" EMSCRIPTEN_KEEPALIVE const char* streetscribe_locate(const char* pattern, double localX,
                                                                double localY) {
    static std::string answer;
    nlohmann::ordered_json out;
    out["found"] = false;
    const std::string_view name = pattern ? pattern : "";
    engine::Engine* engine = engine::pageEngine;
    if (engine && !name.empty()) {
        out["screenWidth"] = engine->screen().width;
        out["screenHeight"] = engine->screen().height;
        auto* render = engine->module<engine::RenderModule>();
        std::vector<engine::Button*> buttons;
        if (render) buttons = engine::FindShownButtons(render->canvases(), name);
        if (!buttons.empty()) {
            engine::Button* button = buttons.front();
            const engine::Vec2 at = engine::ScreenCentre(*button);
            engine::UiBehaviour* hit = engine::RaycastUi(render->canvases(), at);
            engine::Button* reached =
                hit ? hit->gameObject().GetComponentInParent<engine::Button>() : nullptr;
            out["found"] = true;
            out["kind"] = "button";
            out["path"] = engine::ObjectPath(button->gameObject());
            out["x"] = at.x;
            out["y"] = at.y;
            out["interactable"] = button->interactable();
            out["covered"] = reached != button;
        } else if (engine::SceneObject* object = engine::FindActiveObject(*engine, name)) {
            engine::Camera* camera = engine::Camera::main(*engine);
            const engine::Vec3 world = object->transform().TransformPoint(
                {static_cast<float>(localX), static_cast<float>(localY), 0});
            const engine::Vec3 screen =
                camera ? camera->WorldToScreenPoint({world.x, world.y, 0}) : engine::Vec3{};
            out["found"] = camera != nullptr;
            out["kind"] = "object";
            out["path"] = engine::ObjectPath(*object);
            out["x"] = screen.x;
            out["y"] = screen.y;
        }
    }
    answer = out.dump();
    return answer.c_str();
}
