#include <gtest/gtest.h>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "recorder.h"

using namespace engine;
using testing_support::Journal;
using testing_support::Recorder;
using testing_support::RecorderModule;

namespace {

// A component that, in its first frame, queues a deferred destroy, waits in a routine and at the end of
// the frame, so that every slot of one frame shows in the journal.
class FrameProbe : public Recorder {
  public:
    using Recorder::Recorder;
    void Start() override {
        Note("Start");
        StartRoutine(Waits());
    }
    Routine Waits() {
        co_await NextFrame();
        Note("routine.NextFrame");
        co_await EndOfFrame();
        Note("routine.EndOfFrame");
    }
};

}  // namespace

TEST(FrameOrder, OneFrameRunsEverySlotInTheFixedOrder) {
    Journal j;
    EngineConfig cfg;
    cfg.headlessFrameStep = 0.02f;  // exactly one physics tick per frame
    Engine e(cfg);
    e.AddModule<RecorderModule>(j);
    e.RegisterScene(
        1, {"next", nullptr, [&](Scene& s) { s.CreateObject("n").AddComponent<Recorder>(j, "next"); }});
    SceneObject& o = e.activeScene().CreateObject("o");
    o.AddComponent<FrameProbe>(j, "probe");
    Recorder& doomed = e.activeScene().CreateObject("doomed").AddComponent<Recorder>(j, "doomed");
    e.Tick();  // frame 1: Start runs, the routine asks for the next frame
    j.clear();
    e.Destroy(doomed.gameObject());
    e.LoadScene(1);
    e.Tick();
    Journal expected = {"module.PollInput", "probe.FixedUpdate", "doomed.FixedUpdate", "module.FixedStep",
                        "probe.Update", "doomed.Update", "module.UiEvents", "probe.routine.NextFrame",
                        "probe.LateUpdate", "doomed.LateUpdate", "module.StepTweens", "doomed.OnDisable",
                        "doomed.OnDestroy", "module.Render", "probe.routine.EndOfFrame",
                        // The scene switch ends the frame: the old scene goes, the new one is created.
                        "probe.OnDisable", "probe.OnDestroy", "next.Awake", "next.OnEnable"};
    EXPECT_EQ(j, expected);
}

TEST(FrameOrder, FixedStepsFollowTheAccumulatorAndTimeScale) {
    Journal j;
    EngineConfig cfg;
    cfg.headlessFrameStep = 0.05f;
    Engine e(cfg);
    e.activeScene().CreateObject("o").AddComponent<Recorder>(j, "r");
    auto fixedCount = [&] { return std::count(j.begin(), j.end(), "r.FixedUpdate"); };
    e.Tick();  // its physics ticks come only after Start: none in the first frame
    EXPECT_EQ(fixedCount(), 0);
    e.TickFrames(2);  // 0.01 s left over + 0.1 s: five physics ticks
    EXPECT_EQ(fixedCount(), 5);
    e.clock().SetTimeScale(0);
    e.TickFrames(10);
    EXPECT_EQ(fixedCount(), 5);
    EXPECT_NEAR(e.clock().time(), 0.15, 1e-6);
    EXPECT_NEAR(e.clock().unscaledTime(), 0.65, 1e-6);
    e.Tick(5.0f);  // a long hitch is capped at a third of a second
    EXPECT_NEAR(e.clock().unscaledDeltaTime(), 1.0f / 3.0f, 1e-6);
}

TEST(Spawn, TemplateTreeGetsAwakeAndOnEnableInHierarchyOrderAfterItStands) {
    Journal j;
    Engine e;
    auto t = e.templates().Register("car", [&](SceneObject& root) {
        root.AddComponent<Recorder>(j, "root");
        SceneObject& body = root.AddChild("body");
        body.AddComponent<Recorder>(j, "body");
        body.AddChild("wheel").AddComponent<Recorder>(j, "wheel");
        root.AddChild("pin").AddComponent<Recorder>(j, "pin");
        j.push_back("built");
    });
    SceneObject* car = e.activeScene().Instantiate(t, Vec3{4, 2, 0}, 90);
    ASSERT_NE(car, nullptr);
    Journal expected = {"built",       "root.Awake",     "root.OnEnable", "body.Awake",  "body.OnEnable",
                        "wheel.Awake", "wheel.OnEnable", "pin.Awake",     "pin.OnEnable"};
    EXPECT_EQ(j, expected);
    EXPECT_EQ(car->transform().position(), (Vec3{4, 2, 0}));
    j.clear();
    e.Tick();
    EXPECT_EQ(j.front(), "root.Start");
    EXPECT_EQ(std::count(j.begin(), j.end(), "wheel.Start"), 1);
}

TEST(Spawn, InactiveChildOfATemplateWaitsForActivation) {
    Journal j;
    Engine e;
    auto t = e.templates().Register("t", [&](SceneObject& root) {
        SceneObject& hidden = root.AddChild("hidden");
        hidden.AddComponent<Recorder>(j, "hidden");
        hidden.SetActive(false);
    });
    SceneObject* root = e.activeScene().Instantiate(t);
    EXPECT_TRUE(j.empty());
    root->FindChild("hidden")->SetActive(true);
    EXPECT_EQ(j, (Journal{"hidden.Awake", "hidden.OnEnable"}));
}

TEST(Activation, PropagatesParentFirstAndSkipsInactiveChildren) {
    Journal j;
    Engine e;
    SceneObject& a = e.activeScene().CreateObject("a");
    a.AddComponent<Recorder>(j, "a");
    SceneObject& b = a.AddChild("b");
    b.AddComponent<Recorder>(j, "b");
    SceneObject& c = a.AddChild("c");
    c.AddComponent<Recorder>(j, "c");
    c.SetActive(false);
    j.clear();
    a.SetActive(false);
    EXPECT_EQ(j, (Journal{"a.OnDisable", "b.OnDisable"}));
    j.clear();
    a.SetActive(true);
    EXPECT_EQ(j, (Journal{"a.OnEnable", "b.OnEnable"}));
    EXPECT_FALSE(c.activeInHierarchy());
    EXPECT_FALSE(c.GetComponent<Recorder>()->isActiveAndEnabled());
}

TEST(Activation, DisabledComponentGetsNoTicksUntilEnabled) {
    Journal j;
    Engine e;
    Recorder& r = e.activeScene().CreateObject("o").AddComponent<Recorder>(j, "r");
    e.Tick();
    r.SetEnabled(false);
    j.clear();
    e.Tick();
    EXPECT_TRUE(j.empty());
    r.SetEnabled(true);
    e.Tick();
    EXPECT_NE(std::find(j.begin(), j.end(), "r.Update"), j.end());
    EXPECT_EQ(std::count(j.begin(), j.end(), "r.Start"), 0);  // Start ran once, in the first frame
}

TEST(Lookups, FindComponentsByHierarchyTagAndName) {
    Journal j;
    Engine e;
    SceneObject& root = e.activeScene().CreateObject("root");
    SceneObject& a = root.AddChild("a");
    SceneObject& a1 = a.AddChild("a1");
    SceneObject& b = root.AddChild("b");
    auto& ra = a.AddComponent<Recorder>(j, "a");
    auto& ra1 = a1.AddComponent<Recorder>(j, "a1");
    auto& rb = b.AddComponent<Recorder>(j, "b");
    b.SetTag("Target");
    EXPECT_EQ(root.GetComponentInChildren<Recorder>(), &ra);
    EXPECT_EQ(root.GetComponentsInChildren<Recorder>(), (std::vector<Recorder*>{&ra, &ra1, &rb}));
    EXPECT_EQ(a1.GetComponentInParent<Recorder>(), &ra1);
    EXPECT_EQ(a1.GetComponentInParent<Component>(), &ra1);
    EXPECT_EQ(e.FindWithTag("Target"), &b);
    EXPECT_EQ(e.FindWithTag("target"), nullptr);  // tags compare case-sensitively
    EXPECT_EQ(e.Find("a1"), &a1);
    a.SetActive(false);
    EXPECT_EQ(root.GetComponentsInChildren<Recorder>(), (std::vector<Recorder*>{&rb}));
    EXPECT_EQ(root.GetComponentsInChildren<Recorder>(true).size(), 3u);
    EXPECT_EQ(e.Find("a1"), nullptr);
    EXPECT_EQ(e.FindObjectOfType<Recorder>(), &rb);
}

TEST(Handles, ReadEmptyOnceTheTargetIsDestroyed) {
    Journal j;
    Engine e;
    SceneObject& o = e.activeScene().CreateObject("o");
    Handle<SceneObject> ho(&o);
    Handle<Recorder> hr(&o.AddComponent<Recorder>(j, "r"));
    e.Destroy(o);
    EXPECT_TRUE(ho);  // deferred: still there until the destroy slot of this frame
    EXPECT_TRUE(o.isDestroyed());
    e.Tick();
    EXPECT_FALSE(ho);
    EXPECT_FALSE(hr);
    EXPECT_EQ(ho.get(), nullptr);

    SceneObject& p = e.activeScene().CreateObject("p");
    Handle<SceneObject> child(&p.AddChild("child"));
    e.DestroyImmediate(p);
    EXPECT_FALSE(child);
}

namespace {
// Destroys its neighbours and spawns new objects from inside the frame tick.
class Vandal : public Component {
  public:
    std::vector<Handle<SceneObject>> victims;
    int spawned = 0;
    void Update() override {
        for (auto& v : victims)
            if (v) engine().DestroyImmediate(*v);
        victims.clear();
        auto& o = scene().CreateObject("spawned" + std::to_string(spawned++));
        o.AddComponent<Vandal>();
    }
};
class Counter : public Component {
  public:
    int* updates;
    explicit Counter(int* u) : updates(u) {}
    void Update() override { ++*updates; }
};
}  // namespace

TEST(Destroy, DuringIterationIsSafeAndSkipsTheDestroyed) {
    Engine e;
    int updates = 0;
    auto& v = e.activeScene().CreateObject("vandal").AddComponent<Vandal>();
    for (int i = 0; i < 5; ++i) {
        auto& o = e.activeScene().CreateObject("victim" + std::to_string(i));
        o.AddComponent<Counter>(&updates);
        v.victims.emplace_back(&o);
    }
    e.Tick();  // Start of everyone
    v.victims.clear();
    for (auto& r : e.activeScene().roots())
        if (r->name().rfind("victim", 0) == 0) v.victims.emplace_back(r.get());
    updates = 0;
    e.Tick();
    EXPECT_EQ(updates, 0);  // the victims came after the vandal in the tick list and were destroyed first
    e.TickFrames(3);
    EXPECT_EQ(e.Find("victim0"), nullptr);
}

namespace {
struct Manager : Component {
    static inline Manager* instance = nullptr;
    void Awake() override {
        if (instance && instance != this) {
            engine().Destroy(gameObject());
            return;
        }
        instance = this;
        engine().DontDestroyOnLoad(gameObject());
    }
    void OnDestroy() override {
        if (instance == this) instance = nullptr;
    }
};
}  // namespace

TEST(Singletons, FirstOneWinsAcrossSceneLoads) {
    Engine e;
    e.RegisterScene(0,
                    {"menu", nullptr, [](Scene& s) { s.CreateObject("manager").AddComponent<Manager>(); }});
    e.LoadSceneNow(0);
    Manager* first = Manager::instance;
    ASSERT_NE(first, nullptr);
    e.LoadSceneNow(0);
    e.Tick();
    EXPECT_EQ(Manager::instance, first);
    EXPECT_EQ(e.persistentScene().roots().size(), 1u);
    EXPECT_EQ(e.activeScene().Find("manager"), nullptr);  // the second copy removed itself
}

TEST(SceneLoading, BackgroundLoadIsHeldBackUntilAllowed) {
    Journal j;
    int prepared = 0;
    Engine e;
    e.RegisterScene(1, {"level", [&] { ++prepared; },
                        [&](Scene& s) { s.CreateObject("x").AddComponent<Recorder>(j, "x"); }});
    e.LoadSceneNow(1);
    EXPECT_EQ(prepared, 1);
    j.clear();
    auto op = e.LoadSceneAsync(1);
    op->SetAllowSceneActivation(false);
    e.TickFrames(5);
    EXPECT_EQ(prepared, 2);
    EXPECT_FALSE(op->isDone());
    EXPECT_EQ(std::count(j.begin(), j.end(), "x.Awake"), 0);
    op->SetAllowSceneActivation(true);
    j.clear();
    e.Tick();
    EXPECT_TRUE(op->isDone());
    // The old copy goes after the frame's ticks; the fresh one is created at the end of the frame.
    Journal tail(j.end() - 4, j.end());
    EXPECT_EQ(tail, (Journal{"x.OnDisable", "x.OnDestroy", "x.Awake", "x.OnEnable"}));
}

// A scene loaded at once replaces the one that held a load back, and that load goes with it: allowing
// it afterwards switches nothing, and it is no longer looked over every frame.
TEST(SceneLoading, LoadingAtOnceCancelsTheLoadTheReplacedSceneHeldBack) {
    Journal j;
    Engine e;
    e.RegisterScene(
        1, {"level", nullptr, [&](Scene& s) { s.CreateObject("x").AddComponent<Recorder>(j, "x"); }});
    e.LoadSceneNow(1);
    auto held = e.LoadSceneAsync(1);
    held->SetAllowSceneActivation(false);
    e.LoadSceneNow(1);
    j.clear();
    held->SetAllowSceneActivation(true);
    e.TickFrames(3);
    EXPECT_FALSE(held->isDone());
    EXPECT_EQ(std::count(j.begin(), j.end(), "x.Awake"), 0) << "the cancelled load rebuilt the scene";
}

TEST(SceneLoading, HeldBackLoadRunsItsMainThreadStepsAFrameAtATimeAndTheRestAtTheSwitch) {
    Engine e;  // headless: one step a frame, whatever the wall clock says
    std::vector<std::string> ran;
    e.RegisterScene(0, {"menu", nullptr, [](Scene& s) { s.CreateObject("menu-root"); }});
    e.RegisterScene(1, {"level", nullptr, [&](Scene& s) {
                            ran.push_back("build");
                            s.CreateObject("level-root");
                        }});
    e.LoadSceneNow(0);
    auto op = e.LoadSceneAsync(1);
    op->SetAllowSceneActivation(false);
    op->AddMainThreadStep([&] { ran.push_back("a"); });
    op->AddMainThreadStep([&] {
        ran.push_back("b");
        op->AddMainThreadStep([&] { ran.push_back("b2"); });  // a step may queue more
    });
    // A step waiting on background work holds the ones behind it until it is through.
    int waited = 0;
    op->AddResumableStep([&](bool mustFinish) {
        ran.push_back(mustFinish ? "wait:finish" : "wait");
        return mustFinish || ++waited == 2;
    });
    op->AddMainThreadStep([&] { ran.push_back("c"); });
    op->AddResumableStep([&](bool mustFinish) {
        ran.push_back(mustFinish ? "wait2:finish" : "wait2");
        return mustFinish;
    });
    op->AddMainThreadStep([&] { ran.push_back("d"); });
    e.TickFrames(6);
    EXPECT_EQ(ran, (std::vector<std::string>{"a", "b", "wait", "wait", "c", "wait2"}));
    EXPECT_EQ(op->pendingMainThreadSteps(), 3u);
    // Released before the steps are through: after the frame's own turn, the rest run at the switch, the
    // waiting one told to finish, all before the scene is built.
    op->SetAllowSceneActivation(true);
    e.Tick();
    EXPECT_EQ(ran, (std::vector<std::string>{"a", "b", "wait", "wait", "c", "wait2", "wait2", "wait2:finish",
                                             "d", "b2", "build"}));
    EXPECT_EQ(op->pendingMainThreadSteps(), 0u);
    EXPECT_NE(e.Find("level-root"), nullptr);

    // A load replaced by another scene load drops its steps unrun.
    ran.clear();
    auto dropped = e.LoadSceneAsync(1);
    dropped->SetAllowSceneActivation(false);
    dropped->AddMainThreadStep([&] { ran.push_back("never"); });
    e.LoadScene(0);
    e.Tick();
    e.TickFrames(2);
    EXPECT_TRUE(ran.empty());
    EXPECT_EQ(dropped->pendingMainThreadSteps(), 0u);
}

namespace {
// A component whose hooks the frame readout must find by its type's name.
class SlowStarter : public Component {
  public:
    void Start() override { started = true; }
    void Update() override {}
    bool started = false;
};

const FramePart* PartNamed(const std::vector<FramePart>& parts, std::string_view name) {
    for (const FramePart& p : parts)
        if (p.name == name) return &p;
    return nullptr;
}
}  // namespace

// The readout names every step of the frame order each frame, and the hooks one by one only in the
// frames at a switch (the build and the new scene's first frame), summed per component type.
TEST(FrameTiming, StepsEveryFrameAndHooksByTypeAtASwitch) {
    Engine e;
    e.RegisterScene(1, {"level", nullptr, [](Scene& s) {
                            for (int i = 0; i < 3; ++i) s.CreateObject("o").AddComponent<SlowStarter>();
                        }});
    e.Tick();
    EXPECT_TRUE(e.lastFrameParts().empty()) << "timing is off by default";
    e.SetFrameTiming(true);
    e.LoadScene(1);
    e.Tick();
    const std::vector<FramePart> atSwitch = e.lastFrameParts();
    for (const char* step :
         {"input", "update", "late update", "render", "scene switch", "switch: scene built"})
        EXPECT_NE(PartNamed(atSwitch, step), nullptr) << step;
    const FramePart* awake = PartNamed(atSwitch, "OnEnable SlowStarter");
    ASSERT_NE(awake, nullptr);
    EXPECT_EQ(awake->calls, 3);

    e.Tick();
    const FramePart* start = PartNamed(e.lastFrameParts(), "Start SlowStarter");
    ASSERT_NE(start, nullptr) << "the new scene's first frame times its hooks";
    EXPECT_EQ(start->calls, 3);
    e.Tick();
    EXPECT_NE(PartNamed(e.lastFrameParts(), "update"), nullptr);
    EXPECT_EQ(PartNamed(e.lastFrameParts(), "Update SlowStarter"), nullptr) << "a steady frame, not detailed";
    e.RequestDetailedFrameTiming();
    e.Tick();
    EXPECT_EQ(PartNamed(e.lastFrameParts(), "Update SlowStarter")->calls, 3);
}

// The preparation steps of a held-back load that carry a name show in the frame readout where they ran.
TEST(FrameTiming, NamedPreparationStepsArePartsOfTheFrameThatRanThem) {
    Engine e;
    e.RegisterScene(1, {"level", nullptr, [](Scene& s) { s.CreateObject("level-root"); }});
    e.SetFrameTiming(true);
    auto op = e.LoadSceneAsync(1);
    op->SetAllowSceneActivation(false);
    op->AddMainThreadStep([] {}, "ground baked");
    op->AddMainThreadStep([] {});
    op->AddResumableStep([](bool mustFinish) { return mustFinish; }, "pictures rasterised");
    e.Tick();
    EXPECT_EQ(PartNamed(e.lastFrameParts(), "prepare: ground baked")->calls, 1);
    e.Tick();
    EXPECT_EQ(PartNamed(e.lastFrameParts(), "prepare: ground baked"), nullptr);
    e.Tick();
    EXPECT_EQ(PartNamed(e.lastFrameParts(), "prepare: pictures rasterised")->calls, 1);
    op->SetAllowSceneActivation(true);
    e.Tick();
    EXPECT_EQ(PartNamed(e.lastFrameParts(), "prepare: pictures rasterised")->calls, 2)
        << "its turn in the frame and the finish at the switch";
}

TEST(MainThreadQueue, ActionsPostedFromAnotherThreadRunAtTheNextTick) {
    Engine e;
    std::atomic<int> ran{0};
    std::thread worker([&] {
        for (int i = 0; i < 100; ++i) e.PostToMainThread([&] { ++ran; });
    });
    worker.join();
    EXPECT_EQ(ran, 0);
    e.Tick();
    EXPECT_EQ(ran, 100);
}

TEST(RandomNumbers, SeededGeneratorRepeatsAndStaysInRange) {
    Random a(7), b(7);
    for (int i = 0; i < 1000; ++i) {
        float f = a.Range(-1.0f, 1.0f);
        EXPECT_EQ(f, b.Range(-1.0f, 1.0f));
        EXPECT_GE(f, -1.0f);
        EXPECT_LE(f, 1.0f);
        int n = a.Range(0, 3);
        b.Range(0, 3);
        EXPECT_GE(n, 0);
        EXPECT_LT(n, 3);
    }
    EXPECT_EQ(a.Range(5, 5), 5);
}
