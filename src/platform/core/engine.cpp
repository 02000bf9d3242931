/*
 * Runs the frame and the life of the scenes, objects and components in it. Tick advances the clock
 * and calls the component hooks from three lists, which a component enters once it is started and
 * leaves through Unregister. Destroy and LoadScene only queue their work, which Tick carries out
 * near the end of the frame. A component that leaves a list leaves a null slot behind, so indexes
 * stay valid during a walk, and CompactTickList closes the gaps afterwards. Walks over objects
 * hold handles, because a hook may destroy what is still to be visited.
 */
#include "platform/core/engine.h"

#include <cxxabi.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <type_traits>

#include "platform/core/log.h"
#include "platform/core/routine_scheduler.h"

namespace engine {

// Both scenes exist from the start with build index -1, so look-ups and the first BuildScene need
// no null check on active_.
Engine::Engine(EngineConfig config)
    : config_(config),
      random_(config.seed),
      persistent_(std::make_unique<Scene>(*this, -1, "DontDestroyOnLoad")),
      active_(std::make_unique<Scene>(*this, -1, "Empty")),
      routines_(std::make_unique<RoutineScheduler>(clock_)) {}

Engine::~Engine() {
    for (auto& op : asyncLoads_) op->cancelled_ = true;
    // Preparations still running read the builders' data: they end before anything goes.
    for (auto& op : asyncLoads_) op->prepare_.Wait();
    // These were dropped at a scene change while their preparation was still running, and are kept
    // for this wait.
    for (auto& op : retiredLoads_) op->prepare_.Wait();
    // Scenes go first (their components call back into the tick list and the scheduler), modules last.
    auto destroyScene = [&](std::unique_ptr<Scene>& s) {
        if (!s) return;
        // DestroyNow takes each root out of the scene's own list, so the walk needs a copy.
        std::vector<Handle<SceneObject>> roots;
        for (auto& r : s->roots()) roots.emplace_back(r.get());
        for (auto& h : roots)
            if (h) DestroyNow(*h);
        s.reset();
    };
    destroyScene(active_);
    destroyScene(persistent_);
    // Destroying a component stops its routines, so the scheduler has to outlive both scenes.
    routines_.reset();
    modules_.clear();
}

namespace {
double MsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}
}  // namespace

// The frame order. Nothing else may reorder these steps.
void Engine::Tick(float dtSec) {
    // A negative dtSec asks for the configured headless step. The cap keeps a stall from piling up
    // physics ticks: a 2 s frame counts as 1/3 s, which at time scale 1 gives at most 17 ticks of
    // 0.02 s, carried remainder included. Unscaled time advances by the capped step too.
    float dt = dtSec >= 0 ? dtSec : config_.headlessFrameStep;
    dt = std::min(dt, Clock::kMaxDeltaTime);
    clock_.frameCount_ += 1;
    clock_.unscaledDeltaTime_ = dt;
    clock_.unscaledTime_ += dt;
    clock_.deltaTime_ = dt * clock_.timeScale_;
    clock_.time_ += clock_.deltaTime_;
    // Single hooks are timed in the frame after a scene switch, for which BuildScene sets
    // detailNextFrame_, or in every frame when detailEveryFrame_ is on.
    detailTiming_ = detailNextFrame_ || detailEveryFrame_;
    detailNextFrame_ = false;
    parts_.clear();
    partIndex_.clear();
    auto timed = [this](const char* part, auto&& run) {
        if (!frameTiming_) return run();
        const auto start = std::chrono::steady_clock::now();
        run();
        NoteFramePart(part, MsSince(start));
    };

    timed("input", [&] {
        for (auto& m : modules_) m->PollInput();
    });
    timed("fixed", [&] { FixedSteps(); });
    timed("start", [&] { RunStarts(); });
    timed("main-thread queue", [&] { DrainMainThreadQueue(); });
    timed("update", [&] { RunUpdates(); });
    timed("ui events", [&] {
        for (auto& m : modules_) m->UiEvents();
    });
    timed("routines", [&] { routines_->ResumeTimed(); });
    timed("late update", [&] { RunLateUpdates(); });
    timed("tweens", [&] {
        for (auto& m : modules_) m->StepTweens(clock_.unscaledDeltaTime_);
    });
    timed("destroy", [&] { FlushDestroys(); });
    timed("render", [&] {
        for (auto& m : modules_) m->Render();
    });
    timed("end-of-frame routines", [&] { routines_->ResumeEndOfFrame(); });
    timed("preparation steps", [&] { RunPreparationSteps(); });
    timed("scene switch", [&] { SwitchSceneIfDue(); });
    // Only here, with no hook list being walked, may slots move.
    CompactTickList();
    // The finished frame's parts become readable as a whole, while the older buffer is reused and
    // cleared by the next Tick.
    lastParts_.swap(parts_);
}

// Adds up parts of the same name: three calls of 1 ms each end as one entry with 3 ms and 3 calls.
// The map holds an index and not a pointer, because parts_ may reallocate as it grows.
void Engine::NoteFramePart(std::string_view name, double ms) {
    if (!frameTiming_) return;
    auto [it, added] = partIndex_.try_emplace(std::string(name), parts_.size());
    if (added) parts_.push_back({it->first, 0, 0});
    FramePart& part = parts_[it->second];
    part.ms += ms;
    part.calls += 1;
}

// The name is worked out once per dynamic type and then served from typeNames_.
const std::string& Engine::TypeName(const Component& c) {
    const std::type_index type(typeid(c));
    auto it = typeNames_.find(type);
    if (it != typeNames_.end()) return it->second;
    int status = 0;
    char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    // A failed demangling falls back to the raw type name. Names with template arguments keep
    // their namespaces, since cutting at the last "::" could cut inside the angle brackets.
    std::string name = status == 0 && demangled ? demangled : type.name();
    std::free(demangled);
    // "engine::SpriteRenderer" reads as "SpriteRenderer": the namespaces say nothing in a readout.
    if (size_t colon = name.rfind("::"); colon != std::string::npos && name.find('<') == std::string::npos)
        name = name.substr(colon + 2);
    return typeNames_.emplace(type, std::move(name)).first->second;
}

// Passes on what the hook returns, as RunHook needs the skip flag from it. The two branches exist
// because a void result cannot be stored.
template <class Call>
auto Engine::TimedHook(const char* hook, Component& c, Call call) {
    if (!frameTiming_ || !detailTiming_) return call();
    // Named before the call: the hook may destroy the component.
    std::string part = std::string(hook) + " " + TypeName(c);
    const auto start = std::chrono::steady_clock::now();
    if constexpr (std::is_void_v<decltype(call())>) {
        call();
        NoteFramePart(part, MsSince(start));
    } else {
        auto result = call();
        NoteFramePart(part, MsSince(start));
        return result;
    }
}

// Turns the frame's scaled time into whole physics ticks and carries the rest over. With frames of
// 0.0167 s the first gives no tick, the second reaches 0.0333 and gives one with 0.0133 left, and
// the third reaches 0.03 and gives one with 0.01 left. At time scale 0 nothing is added, so
// physics stands still.
void Engine::FixedSteps() {
    clock_.accumulator_ += clock_.deltaTime_;
    // The small tolerance lets a sum that rounding left just short of a full step still count as
    // one.
    while (clock_.accumulator_ >= Clock::kFixedDeltaTime - 1e-9) {
        clock_.accumulator_ -= Clock::kFixedDeltaTime;
        clock_.fixedTime_ += Clock::kFixedDeltaTime;
        // While this is set deltaTime() returns the fixed step, for the components and for the
        // modules' FixedStep after them.
        clock_.inFixedStep_ = true;
        RunHook<kFixed>([](Component* c) {
            c->FixedUpdate();
            return c->skipFixedUpdate_;
        });
        for (auto& m : modules_) m->FixedStep(Clock::kFixedDeltaTime);
        clock_.inFixedStep_ = false;
    }
    // The tolerance above can leave a tiny negative remainder, which would make
    // fixedInterpolation() negative.
    if (clock_.accumulator_ < 0) clock_.accumulator_ = 0;
}

void Engine::RunStarts() {
    // Components enabled during a Start get theirs in the same pass.
    while (!startQueue_.empty()) {
        // The queue is moved out because a Start may enable other components, which adds to
        // startQueue_ during the walk.
        auto queue = std::move(startQueue_);
        startQueue_.clear();
        for (auto& h : queue) {
            Component* c = h.get();
            if (!c) continue;
            // Cleared before the checks below, so that a component inactive by now is dropped here
            // and can be queued again when it is next enabled.
            c->startQueued_ = false;
            if (c->started_ || !c->isActiveAndEnabled()) continue;
            // Set before the call: a Start that disables and re-enables its own component must not
            // queue a second one.
            c->started_ = true;
            TimedHook("Start", *c, [c] { c->Start(); });
            // A Start that disabled its component took it out of the registry; Register then adds
            // the tick slots when it is enabled again.
            if (h && c->registryIndex_ >= 0) AddToHookLists(*c);  // ticks from now on, if still live
        }
    }
}

// Calls one hook on each component in its list. The call returns true when the default hook ran,
// and the component then gives up its slot for good, since AddToHookLists honours the same skip
// flag.
template <Engine::Hook H, class Call>
void Engine::RunHook(Call call) {
    auto& list = hookLists_[H];
    size_t n = list.size();  // components added during the pass wait for the next one
    for (size_t i = 0; i < n; ++i) {
        Component* c = list[i];
        if (!c) continue;
        // The slot no longer holds c if the hook unregistered it. Unregister has then already
        // cleared the slot and counted the hole.
        if (call(c) && list[i] == c) {  // the default hook ran: this component never needs it again
            list[i] = nullptr;
            c->hookIndex_[H] = -1;
            ++hookHoles_[H];
        }
    }
}

void Engine::RunUpdates() {
    RunHook<kFrame>([this](Component* c) {
        return TimedHook("Update", *c, [c] {
            c->Update();
            return c->skipUpdate_;
        });
    });
}

void Engine::RunLateUpdates() {
    RunHook<kLate>([this](Component* c) {
        return TimedHook("LateUpdate", *c, [c] {
            c->LateUpdate();
            return c->skipLateUpdate_;
        });
    });
}

// A component that has not started gets only a registry slot; RunStarts adds it to the hook lists
// after its Start. One that is re-enabled later enters them here at once.
void Engine::Register(Component& c) {
    if (c.registryIndex_ >= 0) return;
    c.registryIndex_ = static_cast<int>(tickList_.size());
    tickList_.push_back(&c);
    if (c.started_) AddToHookLists(c);
}

void Engine::AddToHookLists(Component& c) {
    // The order must match the Hook values, as RunHook uses those to index the same arrays. New
    // slots go at the end, so a re-enabled component ticks after those that stayed enabled.
    const bool skip[3] = {c.skipFixedUpdate_, c.skipUpdate_, c.skipLateUpdate_};
    for (int h = 0; h < 3; ++h) {
        if (skip[h] || c.hookIndex_[h] >= 0) continue;
        if (skip[h]) continue;
        c.hookIndex_[h] = static_cast<int>(hookLists_[h].size());
        hookLists_[h].push_back(&c);
    }
}

// May be called again on a component already out, which the destroy paths rely on. Slots are set
// to null and not erased, because this often runs inside a hook while the list is being walked.
void Engine::Unregister(Component& c) {
    if (c.registryIndex_ < 0) return;
    tickList_[c.registryIndex_] = nullptr;
    c.registryIndex_ = -1;
    ++tickListHoles_;
    for (int h = 0; h < 3; ++h) {
        if (c.hookIndex_[h] < 0) continue;
        hookLists_[h][c.hookIndex_[h]] = nullptr;
        c.hookIndex_[h] = -1;
        ++hookHoles_[h];
    }
}

void Engine::QueueStart(Component& c) {
    // The flag keeps a component that is disabled and re-enabled before RunStarts from being
    // queued twice.
    if (c.started_ || c.startQueued_) return;
    c.startQueued_ = true;
    startQueue_.emplace_back(&c);
}

// Closes the gaps in place and keeps the order: slots A, null, C become A, C, and C's stored index
// changes from 2 to 1. Each index must follow its component, or Unregister would later clear
// another one's slot.
void Engine::CompactTickList() {
    if (tickListHoles_ != 0) {
        size_t w = 0;
        for (Component* c : tickList_) {
            if (!c) continue;
            c->registryIndex_ = static_cast<int>(w);
            tickList_[w++] = c;
        }
        tickList_.resize(w);
        tickListHoles_ = 0;
    }
    for (int h = 0; h < 3; ++h) {
        if (hookHoles_[h] == 0) continue;
        auto& list = hookLists_[h];
        size_t w = 0;
        for (Component* c : list) {
            if (!c) continue;
            c->hookIndex_[h] = static_cast<int>(w);
            list[w++] = c;
        }
        list.resize(w);
        hookHoles_[h] = 0;
    }
}

size_t Engine::tickListSize() const {
    return tickList_.size() - tickListHoles_;
}

namespace {
// Collects the active objects of a subtree in hierarchy order (the subtree root is taken as active).
void CollectActive(SceneObject& o, std::vector<Handle<SceneObject>>& out) {
    // The parent goes in before its children, so hooks run along this list go parent first.
    out.emplace_back(&o);
    for (auto& c : o.children())
        if (c->activeSelf()) CollectActive(*c, out);
}
// Takes inactive children as well, which destruction and the end of construction must also reach.
void CollectAll(SceneObject& o, std::vector<Handle<SceneObject>>& out) {
    out.emplace_back(&o);
    for (auto& c : o.children()) CollectAll(*c, out);
}
}  // namespace

// Gives a subtree its Awake, OnEnable and queued Start, object by object. The lists of objects and
// components are copied first, and each entry is checked again when its turn comes, because
// earlier hooks may have destroyed or deactivated it.
void Engine::ActivateTree(SceneObject& root) {
    std::vector<Handle<SceneObject>> objects;
    CollectActive(root, objects);
    for (auto& ho : objects) {
        SceneObject* o = ho.get();
        if (!o || o->constructing_ || !o->activeInHierarchy() || o->destroyPending_) continue;
        std::vector<Handle<Component>> comps;
        for (auto& c : o->components_) comps.emplace_back(c.get());
        for (auto& hc : comps) {
            Component* c = hc.get();
            if (!c || c->destroyPending_ || !o->activeInHierarchy()) continue;
            if (!c->awoken_) {
                // Set before the call, so that an activation started from within Awake does not
                // run it a second time.
                c->awoken_ = true;
                TimedHook("Awake", *c, [c] { c->Awake(); });
                if (!hc || !ho || !o->activeInHierarchy()) continue;
            }
            // A disabled component is awoken here but not enabled; SetEnabled does the rest later.
            // If Awake already enabled it through SetEnabled, hookEnabled_ prevents a second
            // OnEnable.
            if (c->enabled_ && !c->hookEnabled_ && !c->destroyPending_) {
                c->hookEnabled_ = true;
                Register(*c);
                QueueStart(*c);
                TimedHook("OnEnable", *c, [c] { c->OnEnable(); });
            }
        }
    }
}

// Ends the non-detached routines of each component before its OnDisable. The flag hookEnabled_
// pairs the hooks, so components that never had OnEnable, such as those on inactive children, get
// no OnDisable.
void Engine::DeactivateTree(SceneObject& root) {
    std::vector<Handle<SceneObject>> objects;
    CollectAll(root, objects);
    for (auto& ho : objects) {
        SceneObject* o = ho.get();
        if (!o) continue;
        std::vector<Handle<Component>> comps;
        for (auto& c : o->components_) comps.emplace_back(c.get());
        for (auto& hc : comps) {
            Component* c = hc.get();
            if (!c) continue;
            routines_->StopOwnedBy(c, false);
            if (c->hookEnabled_) {
                // Cleared first, so that a nested deactivation from OnDisable finds nothing left
                // to do.
                c->hookEnabled_ = false;
                Unregister(*c);
                c->OnDisable();
            }
        }
    }
}

// The whole tree leaves construction before the first hook runs, because ActivateTree skips
// objects still under construction and SetEnabled runs no hooks on them.
void Engine::FinishConstruction(SceneObject& root) {
    std::vector<Handle<SceneObject>> all;
    CollectAll(root, all);
    for (auto& h : all)
        if (h) h->constructing_ = false;
    if (root.activeInHierarchy()) ActivateTree(root);
}

// Only marks and queues the object, which lives on until FlushDestroys. A second call does
// nothing, and if the object dies earlier its handle in the queue turns empty.
void Engine::Destroy(SceneObject& o) {
    if (o.destroyPending_) return;
    o.destroyPending_ = true;
    destroyQueue_.emplace_back(&o);
}

void Engine::Destroy(Component& c) {
    if (c.destroyPending_) return;
    c.destroyPending_ = true;
    destroyComponentQueue_.emplace_back(&c);
}

void Engine::DestroyImmediate(SceneObject& o) {
    DestroyNow(o);
}

// Destroys a subtree in three passes: OnDisable throughout, then OnDestroy throughout, then the
// memory. An OnDestroy can therefore still reach other objects of the tree. The handle is checked
// after each round of hooks, as one of them may have destroyed this object already.
void Engine::DestroyNow(SceneObject& o) {
    Handle<SceneObject> h(&o);
    o.destroyPending_ = true;
    if (!o.constructing_ && o.activeInHierarchy()) DeactivateTree(o);
    if (!h) return;
    std::vector<Handle<SceneObject>> all;
    CollectAll(o, all);
    for (auto& ho : all) {
        if (!ho) continue;
        std::vector<Handle<Component>> comps;
        for (auto& c : ho->components_) comps.emplace_back(c.get());
        for (auto& hc : comps) {
            if (!hc) continue;
            // Passing true ends the detached routines too, which deactivation left running.
            routines_->StopOwnedBy(hc.get(), true);
            Unregister(*hc);
            hc->OnDestroy();
        }
    }
    if (!h) return;
    // Ownership is taken out of the parent or scene first, so the object is already off their
    // lists when its destructor runs.
    std::unique_ptr<SceneObject> owned;
    if (SceneObject* p = o.parent_) {
        auto& siblings = p->children_;
        auto it = std::find_if(siblings.begin(), siblings.end(), [&](auto& c) { return c.get() == &o; });
        if (it != siblings.end()) {
            owned = std::move(*it);
            siblings.erase(it);
        }
    } else {
        owned = o.scene_->DetachRoot(o);
    }
    owned.reset();
}

// Follows the order of DestroyNow for a single component, with its object left in place.
// Unregister is repeated after OnDisable in case that hook enabled the component again.
void Engine::DestroyComponentNow(Component& c) {
    Handle<Component> h(&c);
    routines_->StopOwnedBy(&c, true);
    if (c.hookEnabled_) {
        c.hookEnabled_ = false;
        Unregister(c);
        c.OnDisable();
    }
    if (!h) return;
    Unregister(c);
    c.OnDestroy();
    if (!h) return;
    auto& comps = c.object_->components_;
    auto it = std::find_if(comps.begin(), comps.end(), [&](auto& p) { return p.get() == &c; });
    if (it != comps.end()) {
        // Moved out before the erase, so the component is destroyed only after its slot has left
        // the list.
        auto owned = std::move(*it);
        comps.erase(it);
    }
}

void Engine::FlushDestroys() {
    // Destroying may queue more destruction (OnDestroy hooks); loop until nothing is left.
    while (!destroyQueue_.empty() || !destroyComponentQueue_.empty()) {
        // Both queues are moved out, since the hooks run below may add to them. Single components
        // go before whole objects in each pass.
        auto comps = std::move(destroyComponentQueue_);
        destroyComponentQueue_.clear();
        for (auto& h : comps)
            if (h) DestroyComponentNow(*h);
        auto objs = std::move(destroyQueue_);
        destroyQueue_.clear();
        for (auto& h : objs)
            if (h) DestroyNow(*h);
    }
}

void Engine::RegisterScene(int buildIndex, SceneBuilder builder) {
    builders_[buildIndex] = std::move(builder);
}

// Replaces the active scene within the call: old roots destroyed, new scene built, then activated.
// An unregistered index logs an error and leaves the current scene running. Roots in persistent_
// are not touched.
void Engine::BuildScene(int buildIndex) {
    auto it = builders_.find(buildIndex);
    if (it == builders_.end()) {
        Debug::LogError("Scene " + std::to_string(buildIndex) + " is not registered");
        return;
    }
    // The old scene goes first, with its hooks, so that singletons of the new one see a clean state.
    auto start = std::chrono::steady_clock::now();
    std::vector<Handle<SceneObject>> roots;
    for (auto& r : active_->roots()) roots.emplace_back(r.get());
    for (auto& h : roots)
        if (h) DestroyNow(*h);
    NoteFramePart("switch: old scene destroyed", MsSince(start));
    start = std::chrono::steady_clock::now();
    active_ = std::make_unique<Scene>(*this, buildIndex, it->second.name);
    Scene& scene = *active_;
    scene.building_ = true;
    if (it->second.build) it->second.build(scene);
    scene.building_ = false;
    NoteFramePart("switch: scene built", MsSince(start));
    start = std::chrono::steady_clock::now();
    // Construction ends for every root before any is activated, so an Awake in the first root can
    // already enable or activate objects in the last.
    std::vector<Handle<SceneObject>> newRoots;
    for (auto& r : scene.roots()) newRoots.emplace_back(r.get());
    for (auto& h : newRoots) {
        if (!h) continue;
        std::vector<Handle<SceneObject>> all;
        CollectAll(*h, all);
        for (auto& o : all)
            if (o) o->constructing_ = false;
    }
    for (auto& h : newRoots)
        if (h && h->activeSelf()) ActivateTree(*h);
    NoteFramePart("switch: scene activated", MsSince(start));
    ++sceneSwitchCount_;
    // The modules hear of the switch after the new scene's Awake and OnEnable calls but before its
    // Starts, which wait for RunStarts.
    for (auto& m : modules_) m->OnSceneSwitched();
    detailNextFrame_ = true;
}

// Prepares and switches before returning, on the calling thread, without waiting for the end of
// the frame.
void Engine::LoadSceneNow(int buildIndex) {
    lastSwitchReadied_ = false;
    auto it = builders_.find(buildIndex);
    if (it != builders_.end() && it->second.prepare) it->second.prepare();
    // Loads still held back belong to the scene being replaced, as at a switch: left in the list, they
    // would be looked over every frame from now on.
    for (auto& op : asyncLoads_) {
        op->cancelled_ = true;
        op->steps_.clear();
        op->stepNames_.clear();
        op->nextStep_ = 0;
        op->kept_.clear();
        // A preparation that is still running must stay reachable, because the destructor waits
        // for it.
        if (!op->prepared()) retiredLoads_.push_back(op);
    }
    asyncLoads_.clear();
    BuildScene(buildIndex);
}

// Only notes the index, and the last call wins: LoadScene(2) followed by LoadScene(3) builds scene
// 3 alone. SwitchSceneIfDue acts on it, unless an asynchronous load is ready to go first.
void Engine::LoadScene(int buildIndex) {
    pendingLoad_ = buildIndex;
}

// The scene is switched only when its preparation has ended and the operation allows it. An
// unregistered index is accepted with nothing to prepare, and its error appears in BuildScene.
std::shared_ptr<AsyncOperation> Engine::LoadSceneAsync(int buildIndex) {
    auto op = std::make_shared<AsyncOperation>();
    op->buildIndex_ = buildIndex;
    auto it = builders_.find(buildIndex);
    std::function<void()> prepare = it != builders_.end() ? it->second.prepare : nullptr;
    const bool threaded = prepare && config_.threadedLoads;
    op->prepare_.Start(threaded, std::move(prepare));
    asyncLoads_.push_back(op);
    return op;
}

// Runs queued steps in order under a time budget and a step limit, where a negative value means no
// limit. The budget is checked between steps and never before the first, so each call makes
// progress: at 4 ms with steps of 3 ms, the second starts at 3 ms and the third is held back at 6
// ms. With both negative, every step must finish in this call.
void AsyncOperation::RunSteps(double budgetMs, int maxSteps, Engine* timing) {
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    const bool mustFinish = budgetMs < 0 && maxSteps < 0;
    int ran = 0;
    // A step may add further steps, so the list is read by index.
    while (nextStep_ < steps_.size() && (maxSteps < 0 || ran < maxSteps)) {
        if (ran > 0 && budgetMs >= 0 &&
            std::chrono::duration<double, std::milli>(Clock::now() - start).count() >= budgetMs)
            break;
        // Moved out of the list before the call, because a step that adds others may reallocate
        // steps_ while it runs.
        auto step = std::move(steps_[nextStep_]);
        ++ran;
        ranSteps_ = true;
        const auto stepStart = Clock::now();
        // A step returns false to be called again. An empty step counts as through, and so does
        // any step once mustFinish is set.
        const bool through = !step || step(mustFinish) || mustFinish;
        if (timing && timing->frameTiming() && nextStep_ < stepNames_.size() &&
            !stepNames_[nextStep_].empty())
            timing->NoteFramePart(
                "prepare: " + stepNames_[nextStep_],
                std::chrono::duration<double, std::milli>(Clock::now() - stepStart).count());
        if (!through) {
            steps_[nextStep_] = std::move(step);  // not through yet: again next frame, first in line
            break;
        }
        ++nextStep_;
    }
    // Finished steps keep their places until the last one is through, since nextStep_ indexes the
    // steps and their names alike; all three are reset together.
    if (nextStep_ == steps_.size()) {
        steps_.clear();
        stepNames_.clear();
        nextStep_ = 0;
    }
}

void Engine::RunPreparationSteps() {
    // A scene load queued for this frame's end replaces the held-back ones: their work would be lost.
    if (pendingLoad_ >= 0) return;
    // Read by index with the size checked anew, as a step that starts another load appends to this
    // list.
    for (size_t i = 0; i < asyncLoads_.size(); ++i) {
        std::shared_ptr<AsyncOperation> op = asyncLoads_[i];  // a step may start another load
        if (op->cancelled_ || op->done_ || op->pendingMainThreadSteps() == 0) continue;
        // Headless runs take one step per load and frame whatever it costs, so progress does not
        // depend on the machine's speed. Otherwise each load gets the full budget: two loads at 4
        // ms may take 8 ms or more.
        if (config_.headless)
            op->RunSteps(-1, 1, this);
        else
            op->RunSteps(config_.preparationBudgetMs, -1, this);
    }
}

void Engine::SwitchSceneIfDue() {
    int target = -1;
    std::shared_ptr<AsyncOperation> released;
    retiredLoads_.erase(std::remove_if(retiredLoads_.begin(), retiredLoads_.end(),
                                       [](const auto& op) { return op->prepared(); }),
                        retiredLoads_.end());
    // The first load in request order that is both prepared and allowed is taken, and it wins over
    // a scene queued by LoadScene, which is then forgotten.
    for (auto& op : asyncLoads_)
        if (op->prepared() && op->allow_ && !op->done_ && !op->cancelled_) {
            released = op;
            break;
        }
    if (released) {
        target = released->buildIndex_;
    } else if (pendingLoad_ >= 0) {
        target = pendingLoad_;
    }
    if (target < 0) return;
    pendingLoad_ = -1;
    // Loads that were still held back belong to the scene being replaced.
    for (auto& op : asyncLoads_)
        if (op != released) {
            op->cancelled_ = true;
            if (!op->prepared()) retiredLoads_.push_back(op);
        }
    for (auto& op : asyncLoads_)
        if (op != released) {
            op->steps_.clear();
            op->stepNames_.clear();
            op->nextStep_ = 0;
            op->kept_.clear();
        }
    // Emptied before any step or hook runs below, so that loads requested by those land in a fresh
    // list and survive the switch.
    asyncLoads_.clear();
    // From here on the switch's hooks are timed one by one, as in the new scene's first frame.
    detailTiming_ = true;
    if (released) {
        // What the frames before did not get to: correct first, so it runs now.
        const auto start = std::chrono::steady_clock::now();
        const size_t left = released->pendingMainThreadSteps();
        released->RunSteps(-1, -1, this);
        released->done_ = true;
        if (left > 0) NoteFramePart("switch: preparation left over", MsSince(start));
    }
    // True when the released load ran at least one step, even if only in the catch-up above.
    lastSwitchReadied_ = released && released->ranSteps_;
    BuildScene(target);
    // The new scene's labels look their textures up in its first frame; the cache keeps them that long.
    if (released) released->kept_.clear();
}

// Moves the whole tree under the object's topmost parent, because scenes own roots only.
// BuildScene destroys the roots of active_ alone, so the tree outlives scene switches.
void Engine::DontDestroyOnLoad(SceneObject& o) {
    SceneObject* root = &o;
    while (root->parent_) root = root->parent_;
    if (&root->scene() == persistent_.get()) return;
    auto owned = root->scene().DetachRoot(*root);
    if (owned) persistent_->AdoptRoot(std::move(owned));
}

// The active scene is searched first, so its object hides a persistent one of the same name.
SceneObject* Engine::Find(std::string_view name) const {
    if (SceneObject* o = active_->Find(name)) return o;
    return persistent_->Find(name);
}

SceneObject* Engine::FindWithTag(std::string_view tag) const {
    if (SceneObject* o = active_->FindWithTag(tag)) return o;
    return persistent_->FindWithTag(tag);
}

// The lock lets other threads post; the action runs on the thread that calls Tick, at the next
// drain.
void Engine::PostToMainThread(std::function<void()> action) {
    std::lock_guard lock(mainThreadMutex_);
    mainThreadQueue_.push_back(std::move(action));
}

void Engine::DrainMainThreadQueue() {
    std::vector<std::function<void()>> actions;
    {
        std::lock_guard lock(mainThreadMutex_);
        // Swapped out so that the actions run without the lock. One that posts another does not
        // block itself, and the new one waits for the next frame.
        actions.swap(mainThreadQueue_);
    }
    for (auto& a : actions) a();
}

void Engine::NotifyFocus(bool focused) {
    // Components registered by a focus hook are left out of this pass. Those still waiting for
    // their Start are in this list and do get the call.
    size_t n = tickList_.size();
    for (size_t i = 0; i < n; ++i)
        if (Component* c = tickList_[i]) c->OnApplicationFocus(focused);
}

}  // namespace engine
