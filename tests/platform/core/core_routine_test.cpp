/*
 * Pins down how coroutines owned by a component advance with the engine's frames, and what ends
 * them early. The fixture puts a Timer on a child object; a test starts one of its routines, ticks
 * the engine by hand and reads the steps pushed so far. A started routine runs at once up to its
 * first suspension.
 */
#include <gtest/gtest.h>

#include "platform/core/engine.h"
#include "platform/core/routine_scheduler.h"

using namespace engine;

namespace {

class Timer : public Component {
  public:
    std::vector<std::string> steps;
    // The mark is taken by value because the coroutine frame must own it: the caller's temporary
    // is gone by the time the wait ends.
    Routine WaitThenMark(double seconds, std::string mark) {
        co_await Wait(seconds);
        steps.push_back(mark);
    }
    Routine Chain() {
        steps.push_back("begin");
        co_await Child();
        steps.push_back("after child");
    }
    Routine Child() {
        co_await NextFrame();
        steps.push_back("child");
    }
    Routine Forever() {
        for (;;) {
            co_await NextFrame();
            steps.push_back("tick");
        }
    }
    Routine Realtime(double seconds) {
        co_await WaitRealtime(seconds);
        steps.push_back("real");
    }
};

struct Fixture : ::testing::Test {
    Engine e{EngineConfig{true, 0.1f}};
    SceneObject& parent = e.activeScene().CreateObject("parent");
    SceneObject& child = parent.AddChild("child");
    Timer& timer = child.AddComponent<Timer>();
};

}  // namespace

TEST_F(Fixture, WaitCountsGameTimeAndFreezesAtTimeScaleZero) {
    timer.StartRoutine(timer.WaitThenMark(0.25, "done"));
    e.TickFrames(2);  // 0.2 s
    EXPECT_TRUE(timer.steps.empty());
    e.clock().SetTimeScale(0);
    e.TickFrames(50);
    EXPECT_TRUE(timer.steps.empty());
    // The 50 frozen frames added nothing to the 0.2 s, so one more frame of 0.1 s passes the 0.25
    // s wait.
    e.clock().SetTimeScale(1);
    e.Tick();  // 0.3 s
    EXPECT_EQ(timer.steps, (std::vector<std::string>{"done"}));
}

TEST_F(Fixture, WaitOfZeroResumesOnTheNextFrameNotTheSameOne) {
    timer.StartRoutine(timer.WaitThenMark(0, "zero"));
    EXPECT_TRUE(timer.steps.empty());
    e.Tick();
    EXPECT_EQ(timer.steps.size(), 1u);
}

TEST_F(Fixture, AwaitingAnotherRoutineRunsItToItsEnd) {
    timer.StartRoutine(timer.Chain());
    EXPECT_EQ(timer.steps, (std::vector<std::string>{"begin"}));
    e.Tick();
    // One tick is enough: Child finishes in it and Chain continues at once, without waiting for a
    // further frame.
    EXPECT_EQ(timer.steps, (std::vector<std::string>{"begin", "child", "after child"}));
    EXPECT_EQ(e.routines().liveCount(), 0u);
}

TEST_F(Fixture, DeactivatingAnAncestorEndsTheRoutinesForGood) {
    timer.StartRoutine(timer.Forever());
    e.TickFrames(2);
    EXPECT_EQ(timer.steps.size(), 2u);
    parent.SetActive(false);
    // Reactivated with no tick in between, so it is the deactivation itself that ends the routine,
    // and turning active again does not revive it.
    parent.SetActive(true);
    e.TickFrames(3);
    EXPECT_EQ(timer.steps.size(), 2u);
    EXPECT_EQ(e.routines().liveCount(), 0u);
}

TEST_F(Fixture, DetachedDelaysSurviveDeactivationButNotDestruction) {
    timer.StartDetachedRoutine(timer.Realtime(0.15));
    e.clock().SetTimeScale(0);  // awaited delays run on unscaled time
    parent.SetActive(false);
    // Two frames make 0.2 s of unscaled time, past the 0.15 s delay.
    e.TickFrames(2);
    EXPECT_EQ(timer.steps, (std::vector<std::string>{"real"}));

    parent.SetActive(true);
    timer.StartDetachedRoutine(timer.Realtime(1));
    e.Destroy(parent);
    e.TickFrames(20);
    EXPECT_EQ(e.routines().liveCount(), 0u);
}

TEST_F(Fixture, StopAllRoutinesKeepsOtherComponentsRunning) {
    Timer& other = parent.AddComponent<Timer>();
    timer.StartRoutine(timer.Forever());
    other.StartRoutine(other.Forever());
    timer.StopAllRoutines();
    e.TickFrames(2);
    EXPECT_TRUE(timer.steps.empty());
    EXPECT_EQ(other.steps.size(), 2u);
}

TEST_F(Fixture, StartingOnAnInactiveObjectStartsNothing) {
    parent.SetActive(false);
    RoutineId id = timer.StartRoutine(timer.Forever());
    EXPECT_EQ(id.state, nullptr);
    EXPECT_EQ(e.routines().liveCount(), 0u);
}
