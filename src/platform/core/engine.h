#pragma once
// The engine of one app run: clock, random generator, scenes and scene loading, the tick list of
// components, timed routines, the main-thread queue and the modules (physics, input, audio, render, ...).
// Engine::Tick() runs one frame in the fixed frame order; nothing else may reorder it.
#include <atomic>
#include <chrono>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/core/clock.h"
#include "platform/core/jobs.h"
#include "platform/core/random.h"
#include "platform/core/routine.h"
#include "platform/core/scene.h"
#include "platform/core/template.h"

namespace engine {

// A subsystem that takes part in the frame. Each slot is a no-op by default.
class EngineModule {
  public:
    virtual ~EngineModule() = default;
    virtual void PollInput() {}              // first in the frame
    virtual void FixedStep(float dtSec) {}   // after FixedUpdate hooks: step and dispatch contacts
    virtual void UiEvents() {}               // with the Update hooks
    virtual void StepTweens(float dtSec) {}  // after LateUpdate (unscaled frame step)
    virtual void Render() {}                 // after deferred destroys
    virtual void OnSceneSwitched() {}        // after a scene switch
};

// A background scene load: prepared while play goes on, switched in once activation is allowed.
class AsyncOperation {
  public:
    bool isDone() const { return done_; }
    float progress() const { return done_ ? 1.0f : (prepared() ? 0.9f : 0.0f); }
    bool allowSceneActivation() const { return allow_; }
    void SetAllowSceneActivation(bool allow) { allow_ = allow; }
    int buildIndex() const { return buildIndex_; }

    // Main-thread work that readies the scene before it switches in (textures uploaded, layers baked):
    // while the load is held back the engine runs a few steps each frame, within a time budget, and
    // whatever is left runs at the switch, before the scene is built. A cancelled load drops its steps.
    // `name` names the step's part in a frame readout ("prepare: <name>").
    void AddMainThreadStep(std::function<void()> step, std::string name = {}) {
        steps_.push_back([step = std::move(step)](bool) {
            if (step) step();
            return true;
        });
        stepNames_.push_back(std::move(name));
    }
    // A step that waits on background work (a decode on a worker thread): it returns false to be run
    // again on the next frame, and the steps behind it wait too. With mustFinish (at the switch) it
    // finishes, waiting for the work if it has to.
    void AddResumableStep(std::function<bool(bool mustFinish)> step, std::string name = {}) {
        steps_.push_back(std::move(step));
        stepNames_.push_back(std::move(name));
    }
    size_t pendingMainThreadSteps() const { return steps_.size() - nextStep_; }
    // Holds what the steps made for the scene to find in a cache (text textures a label will ask for)
    // until the scene has switched in or the load is cancelled, however long the player waits.
    void KeepUntilSwitch(std::shared_ptr<void> kept) { kept_.push_back(std::move(kept)); }

  private:
    friend class Engine;
    bool prepared() const { return prepare_.done(); }
    // Runs steps until the budget is spent (at least one); a negative budget runs them all. With
    // `timing`, each named step's time is noted as a frame part.
    void RunSteps(double budgetMs, int maxSteps, Engine* timing = nullptr);
    int buildIndex_ = -1;
    BackgroundJob prepare_;
    bool allow_ = true;
    bool done_ = false;
    bool cancelled_ = false;
    std::vector<std::function<bool(bool)>> steps_;
    std::vector<std::string> stepNames_;
    size_t nextStep_ = 0;
    bool ranSteps_ = false;  // any main-thread step has run
    std::vector<std::shared_ptr<void>> kept_;
};

struct SceneBuilder {
    std::string name;
    // Optional work that needs no scene (parse files, decode images); may run on a worker thread.
    std::function<void()> prepare;
    // Builds the scene's objects; hooks run once the whole scene stands.
    std::function<void(Scene&)> build;
};

// The drawable size of the screen in pixels (origin bottom left, y up).
struct ScreenInfo {
    int width = 450;
    int height = 800;
};

struct EngineConfig {
    bool headless = true;
    float headlessFrameStep = 1.0f / 60.0f;  // fixed frame step of headless runs (deterministic)
    uint64_t seed = 12345;
    // Run background jobs (scene preparation, start-up checks) on worker threads; otherwise each job
    // finishes before the call that starts it returns (see platform/core/jobs.h).
    bool threadedLoads = false;
    // Wall time per frame given to the main-thread steps of held-back loads. Headless runs ignore it and
    // run one step a frame, so that a run stays a pure function of its input.
    double preparationBudgetMs = 4.0;
};

class RoutineScheduler;

// One named part of a frame's wall time, for a frame readout; `calls` counts what was summed into it.
struct FramePart {
    std::string name;
    double ms = 0;
    int calls = 0;
};

class Engine {
  public:
    explicit Engine(EngineConfig config = {});
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    const EngineConfig& config() const { return config_; }
    Clock& clock() { return clock_; }
    const Clock& clock() const { return clock_; }
    Random& random() { return random_; }
    TemplateRegistry& templates() { return templates_; }
    const ScreenInfo& screen() const { return screen_; }
    void SetScreenSize(int widthPx, int heightPx) { screen_ = {widthPx, heightPx}; }

    // One frame. With dtSec < 0 the headless step is used (or the measured step in a windowed app).
    void Tick(float dtSec = -1);
    void TickFrames(int frames) {
        for (int i = 0; i < frames; ++i) Tick();
    }
    bool quitRequested() const { return quitRequested_; }
    void RequestQuit() { quitRequested_ = true; }

    // Scenes.
    void RegisterScene(int buildIndex, SceneBuilder builder);
    Scene& activeScene() { return *active_; }
    Scene& persistentScene() { return *persistent_; }
    // Builds the scene at once (before this returns), replacing the active one.
    void LoadSceneNow(int buildIndex);
    // Replaces the active scene at the end of this frame.
    void LoadScene(int buildIndex);
    // Prepares a scene in the background; it switches in at the end of the frame in which it is
    // prepared and activation is allowed.
    std::shared_ptr<AsyncOperation> LoadSceneAsync(int buildIndex);
    // How many scenes have been switched in so far (at once or at the end of a frame): a frame readout
    // marks the frames at which this grows.
    int sceneSwitchCount() const { return sceneSwitchCount_; }
    // Whether the last scene switched in was readied by main-thread steps of its held-back load (its
    // textures uploaded and layers baked while the scene before still showed).
    bool lastSwitchReadied() const { return lastSwitchReadied_; }
    // Moves a root object (with its subtree) into the persistent scene that survives loads.
    void DontDestroyOnLoad(SceneObject& o);

    // Look-ups over the active and the persistent scene.
    template <class T>
    T* FindObjectOfType() const {
        if (T* t = active_->FindObjectOfType<T>()) return t;
        return persistent_->FindObjectOfType<T>();
    }
    SceneObject* Find(std::string_view name) const;
    SceneObject* FindWithTag(std::string_view tag) const;

    // Destruction: deferred to the destroy slot of the frame, or at once.
    void Destroy(SceneObject& o);
    void Destroy(Component& c);
    void DestroyImmediate(SceneObject& o);

    // Runs an action on the main thread at the next frame tick; safe to call from any thread.
    void PostToMainThread(std::function<void()> action);

    // Focus gained or lost reaches every live component's OnApplicationFocus.
    void NotifyFocus(bool focused);

    // Modules: one of each type, owned by the engine, called in the order added.
    template <class T, class... Args>
    T& AddModule(Args&&... args) {
        auto m = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *m;
        moduleIndex_[std::type_index(typeid(T))] = m.get();
        modules_.push_back(std::move(m));
        return ref;
    }
    template <class T>
    T* module() const {
        auto it = moduleIndex_.find(std::type_index(typeid(T)));
        return it == moduleIndex_.end() ? nullptr : static_cast<T*>(it->second);
    }

    RoutineScheduler& routines() { return *routines_; }

    // Number of components in the tick list (for tests and benchmarks).
    size_t tickListSize() const;

    // Where each frame's time goes, for a frame readout: each step of the frame order as a part, and in
    // the frames at a scene switch (the one whose end builds the scene, from the build on, and the new
    // scene's first frame) every hook summed per component type ("Update Hud"), with whatever modules
    // note. Detailed parts nest inside the steps (and spawns inside hooks), so they do not add up to the
    // frame. Off by default: it reads the clock at every step.
    void SetFrameTiming(bool on) { frameTiming_ = on; }
    bool frameTiming() const { return frameTiming_; }
    bool detailedFrameTiming() const { return frameTiming_ && detailTiming_; }
    // Times the next frame in detail too (a steady frame to hold the frames at a switch against).
    void RequestDetailedFrameTiming() { detailNextFrame_ = true; }
    // Times every frame in detail (to find where a hitch away from a switch goes; it slows each frame).
    void SetDetailedFrameTimingEveryFrame(bool on) { detailEveryFrame_ = on; }
    // Adds `ms` to this frame's part of that name (made when new).
    void NoteFramePart(std::string_view name, double ms);
    // The parts of the last finished frame, in the order first noted.
    const std::vector<FramePart>& lastFrameParts() const { return lastParts_; }
    // A component's class name without its namespaces, as the parts name it.
    const std::string& TypeName(const Component& c);

  private:
    friend class SceneObject;
    friend class Component;
    friend class Scene;

    void FixedSteps();
    void RunStarts();
    void RunUpdates();
    void RunLateUpdates();
    void FlushDestroys();
    void RunPreparationSteps();
    void SwitchSceneIfDue();
    void BuildScene(int buildIndex);
    void DrainMainThreadQueue();

    // Runs a hook of one component, timed under "<hook> <type>" in a detailed frame.
    template <class Call>
    auto TimedHook(const char* hook, Component& c, Call call);

    void Register(Component& c);
    void AddToHookLists(Component& c);
    void Unregister(Component& c);
    void QueueStart(Component& c);
    void CompactTickList();
    // Runs Awake (when due) and OnEnable for every active component of the subtree, parent first.
    void ActivateTree(SceneObject& root);
    // Ends construction of a spawned tree and runs its hooks when it is active.
    void FinishConstruction(SceneObject& root);
    void DeactivateTree(SceneObject& root);
    void DestroyNow(SceneObject& o);
    void DestroyComponentNow(Component& c);

    EngineConfig config_;
    Clock clock_;
    Random random_;
    TemplateRegistry templates_;
    ScreenInfo screen_;
    std::map<int, SceneBuilder> builders_;
    std::unique_ptr<Scene> persistent_;
    std::unique_ptr<Scene> active_;
    int pendingLoad_ = -1;
    std::vector<std::shared_ptr<AsyncOperation>> asyncLoads_;
    // Cancelled loads whose preparation is still running: kept until it returns, so no frame waits on it.
    std::vector<std::shared_ptr<AsyncOperation>> retiredLoads_;
    std::vector<std::unique_ptr<EngineModule>> modules_;
    std::map<std::type_index, EngineModule*> moduleIndex_;
    std::unique_ptr<RoutineScheduler> routines_;

    // Live components (for focus), and per hook the components that still want it: a component whose
    // hook turns out to be the default leaves that list after its first call.
    enum Hook { kFixed = 0, kFrame = 1, kLate = 2 };
    template <Hook H, class Call>
    void RunHook(Call call);
    std::vector<Component*> tickList_;
    size_t tickListHoles_ = 0;
    std::vector<Component*> hookLists_[3];
    size_t hookHoles_[3] = {0, 0, 0};
    std::vector<Handle<Component>> startQueue_;
    std::vector<Handle<SceneObject>> destroyQueue_;
    std::vector<Handle<Component>> destroyComponentQueue_;

    std::mutex mainThreadMutex_;
    std::vector<std::function<void()>> mainThreadQueue_;
    bool quitRequested_ = false;
    int sceneSwitchCount_ = 0;
    bool lastSwitchReadied_ = false;

    bool frameTiming_ = false;
    bool detailTiming_ = false;     // this frame's hooks are timed one by one
    bool detailNextFrame_ = false;  // a scene switched in: its first frame is timed in detail
    bool detailEveryFrame_ = false;
    std::vector<FramePart> parts_;
    std::vector<FramePart> lastParts_;
    std::unordered_map<std::string, size_t> partIndex_;
    std::map<std::type_index, std::string> typeNames_;
};

}  // namespace engine
