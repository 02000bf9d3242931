/*
 * Steps a headless engine frame by frame and checks how tweens move values, finish, loop and die.
 * Each test builds its own TweenRig, starts tweens through the Tweens module and ticks the engine,
 * which is what advances them. Durations are chosen to be easy to count in frames: 0.1 s is 6
 * frames and 1 s is 60. Checks near the end of a tween usually leave a frame or more of slack,
 * because summed frame times may land just short of the duration.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/tween/tweens.h"

using namespace engine;

namespace {

// Headless frames of 1/60 s; a coin object to animate.
struct TweenRig {
    // The engine must stay the first member: the references below are initialised from it in
    // declaration order.
    Engine engine;
    Tweens& tweens = engine.AddModule<Tweens>(engine);
    SceneObject& coin = engine.activeScene().CreateObject("coin");
    Transform& t = coin.transform();
    float scaleX() const { return coin.transform().localScale().x; }
};

}  // namespace

TEST(Ease, CurvesStartAtZeroEndAtOneAndHaveTheirShape) {
    struct Case {
        Ease ease;
        float atHalf;
    };
    // InBack mirrors OutBack, so their halfway values add up to 1: 1.0877 and -0.0877 lie outside
    // the range from 0 to 1 on purpose.
    std::vector<Case> cases = {{Ease::Linear, 0.5f},     {Ease::InQuad, 0.25f},    {Ease::OutQuad, 0.75f},
                               {Ease::InOutSine, 0.5f},  {Ease::OutBack, 1.0877f}, {Ease::InBack, -0.0877f},
                               {Ease::OutCubic, 0.875f}, {Ease::Flash, 0.9375f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.ease));
        EXPECT_EQ(Evaluate(c.ease, 0), 0);
        EXPECT_EQ(Evaluate(c.ease, 1), 1);
        EXPECT_NEAR(Evaluate(c.ease, 0.5f), c.atHalf, 1e-4f);
    }
    float previous = 0;
    for (int i = 1; i <= 100; ++i) {
        float v = Evaluate(Ease::Flash, i / 100.0f);
        EXPECT_GE(v, previous) << "flash never flickers back at " << i;
        EXPECT_LE(v, 1.0f);
        previous = v;
    }
}

TEST(Tweens, WaitsForTheDelayThenRunsForTheDurationFromTheValueAtItsStart) {
    TweenRig rig;
    rig.tweens.Scale(rig.t, {3, 3, 3}, 1.0f).SetDelay(0.5f).SetEase(Ease::Linear);
    rig.engine.TickFrames(15);  // 0.25 s: still waiting
    EXPECT_EQ(rig.scaleX(), 1);
    rig.t.SetLocalScale({2, 2, 2});  // the start value is read when the delay ends
    // The first 15 frames use up the delay and the other 30 are half the run: from 2 to 3 that
    // gives 2.5. Had the start value been read at creation, it would be 1 + 2 * 0.5 = 2.
    rig.engine.TickFrames(15 + 30);  // 0.5 s into the run
    EXPECT_NEAR(rig.scaleX(), 2.5f, 0.02f);
    // Now 89 frames in all, one short of the 90 that delay and run take together, so the tween
    // must still be active.
    rig.engine.TickFrames(29);
    EXPECT_LT(rig.scaleX(), 3);
    EXPECT_EQ(rig.tweens.activeCount(), 1);
    rig.engine.TickFrames(2);
    EXPECT_EQ(rig.t.localScale(), Vec3(3, 3, 3));
    EXPECT_EQ(rig.tweens.activeCount(), 0);
}

TEST(Tweens, OutBackOvershootsMidwayAndLandsOnTarget) {
    TweenRig rig;
    rig.t.SetLocalScale({0, 0, 0});
    rig.tweens.Scale(rig.t, {1, 1, 1}, 0.3f).SetEase(Ease::OutBack);
    float highest = 0;
    // The run takes 18 frames; the rest show that the scale settles on the target after
    // overshooting.
    for (int i = 0; i < 30; ++i) {
        rig.engine.Tick();
        highest = std::max(highest, rig.scaleX());
    }
    EXPECT_GT(highest, 1.05f);
    EXPECT_EQ(rig.scaleX(), 1);
}

TEST(Tweens, LoopsEndOnTheRightSideAndCompleteOnce) {
    struct Case {
        LoopType type;
        int loops;
        float endScale;
    };
    // Yoyo turns round after each loop, so an even count ends at the start value and an odd one at
    // the target. Restart runs forward each time and ends at the target whatever the count.
    std::vector<Case> cases = {
        {LoopType::Yoyo, 10, 1.0f}, {LoopType::Yoyo, 3, 1.1f}, {LoopType::Restart, 10, 1.1f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.loops) + (c.type == LoopType::Yoyo ? " yoyo" : " restart"));
        TweenRig rig;
        int completions = 0;
        // Starts above any scale the tween should reach, so the first sample after the peak
        // replaces it.
        float highest = 0, lowestAfterPeak = 2;
        rig.tweens.Scale(rig.t, {1.1f, 1.1f, 1.1f}, 0.1f)
            .SetLoops(c.loops, c.type)
            .SetEase(Ease::InOutSine)
            .OnComplete([&] { ++completions; });
        // A loop lasts 6 frames. The 20 frames after the last one would reveal a second completion
        // or a value that moves on after the end.
        for (int frame = 1; frame <= 6 * c.loops + 20; ++frame) {
            rig.engine.Tick();
            highest = std::max(highest, rig.scaleX());
            if (highest > 1.09f) lowestAfterPeak = std::min(lowestAfterPeak, rig.scaleX());
            if (frame < 6 * c.loops - 1) {
                EXPECT_EQ(completions, 0) << "frame " << frame;
            }
        }
        EXPECT_GT(highest, 1.09f);
        EXPECT_LT(lowestAfterPeak, 1.01f) << "each loop starts over or comes back";
        EXPECT_FLOAT_EQ(rig.scaleX(), c.endScale);
        EXPECT_EQ(completions, 1);
    }
}

TEST(Tweens, InfiniteLoopsRunUntilKilledThroughTheirHandle) {
    TweenRig rig;
    int completions = 0;
    Tween pulse = rig.tweens.Scale(rig.t, {2, 2, 2}, 0.1f).SetLoops(-1, LoopType::Yoyo).OnComplete([&] {
        ++completions;
    });
    // 600 frames are 10 s, or about 100 loops, and the handle must still be active after them.
    rig.engine.TickFrames(600);
    EXPECT_TRUE(pulse.isActive());
    float at = rig.scaleX();
    pulse.Kill();
    rig.engine.TickFrames(3);
    EXPECT_FALSE(pulse.isActive());
    EXPECT_EQ(rig.scaleX(), at) << "a kill leaves the value where it stands";
    EXPECT_EQ(completions, 0);
}

TEST(Tweens, RotationTakesTheShortestWay) {
    struct Case {
        float from, to, midway;
    };
    // From 350 to 10 is 20 degrees forward through 0, not 340 back. The step from -90 to 90 is
    // half a turn, equally long both ways, and this row fixes the way through 0. The last row
    // covers a tween with no distance to go.
    std::vector<Case> cases = {{350, 10, 0}, {170, -170, 180}, {-90, 90, 0}, {0, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + " to " + std::to_string(c.to));
        TweenRig rig;
        rig.t.SetLocalRotation(c.from);
        rig.tweens.Rotate(rig.t, c.to, 1.0f).SetEase(Ease::Linear);
        rig.engine.TickFrames(30);
        // DeltaAngle compares directions rather than numbers, so 360 counts as 0 and -180 as 180.
        EXPECT_NEAR(DeltaAngle(c.midway, rig.t.localRotation()), 0, 0.5f);
        rig.engine.TickFrames(31);
        EXPECT_NEAR(DeltaAngle(c.to, rig.t.localRotation()), 0, 1e-3f);
    }
}

TEST(Tweens, DestroyedTargetStopsSilentlyAndKillTouchesOnlyItsTarget) {
    TweenRig rig;
    SceneObject& other = rig.engine.activeScene().CreateObject("other");
    int completions = 0;
    Tween a = rig.tweens.Scale(rig.t, {2, 2, 2}, 1.0f).OnComplete([&] { ++completions; });
    Vec2 anchored{100, 50};
    // The getter and setter do not say which object they serve, so the coin is passed as the
    // owner; that ties this tween to its destruction.
    rig.tweens.TweenVec2([&] { return anchored; }, [&](Vec2 v) { anchored = v; }, {0, 0}, 1.0f, &rig.coin)
        .OnComplete([&] { ++completions; });
    Tween survivor = rig.tweens.Rotate(other.transform(), 90, 1.0f);
    rig.engine.TickFrames(10);
    Vec2 anchoredBefore = anchored;
    rig.engine.Destroy(rig.coin);
    rig.engine.TickFrames(100);
    EXPECT_FALSE(a.isActive());
    EXPECT_EQ(anchored, anchoredBefore) << "the owner is gone: the setter is not called again";
    EXPECT_EQ(completions, 0);
    // Inactive because it finished, not because the coin went: 110 frames exceed its 60, and the
    // rotation has reached 90.
    EXPECT_FALSE(survivor.isActive());
    EXPECT_FLOAT_EQ(other.transform().localRotation(), 90);

    Tween r = rig.tweens.Rotate(other.transform(), 0, 1.0f);
    Tween s = rig.tweens.Scale(other.transform(), {3, 3, 3}, 1.0f).OnComplete([&] {
        ++completions;
        rig.tweens.Scale(other.transform(), {1, 1, 1}, 1.0f);  // a follow-up the kill must leave alone
    });
    // Completing s jumps the scale to 3 and runs its callback inside Kill. The follow-up started
    // there is on the same target, yet it is neither counted in the 2 nor stopped, so one tween
    // stays active; with no tick since, the scale is still 3.
    EXPECT_EQ(rig.tweens.Kill(other, /*complete=*/true), 2);
    EXPECT_EQ(other.transform().localScale(), Vec3(3, 3, 3));
    EXPECT_EQ(completions, 1);
    EXPECT_FALSE(r.isActive() || s.isActive());
    EXPECT_EQ(rig.tweens.activeCount(), 1);
}

TEST(Tweens, CallbacksMayStartAndKillTweensDuringTheStep) {
    TweenRig rig;
    std::vector<std::string> journal;
    // Lasts 10 s, far longer than the test runs, so only the Kill in the callback can end it.
    Tween victim = rig.tweens.TweenFloat([] { return 0.0f; }, [](float) {}, 1, 10.0f);
    rig.tweens.Scale(rig.t, {2, 2, 2}, 0.1f).OnComplete([&] {
        journal.push_back("grown");
        victim.Kill();
        rig.tweens.Scale(rig.t, {0, 0, 0}, 0.1f).SetEase(Ease::Linear).OnComplete([&] {
            journal.push_back("shrunk");
        });
    });
    // Stops on the very frame the callback runs, so the scale check below sees that frame before
    // the follow-up has had a step.
    for (int frame = 0; frame < 20 && journal.empty(); ++frame) rig.engine.Tick();
    EXPECT_EQ(journal, std::vector<std::string>{"grown"});
    EXPECT_FALSE(victim.isActive());
    EXPECT_EQ(rig.scaleX(), 2) << "a tween started in a callback first moves in the next frame";
    rig.engine.TickFrames(7);
    EXPECT_EQ(journal, (std::vector<std::string>{"grown", "shrunk"}));
    EXPECT_EQ(rig.scaleX(), 0);
}

TEST(Tweens, PausedGameFreezesOnlyScaledTweens) {
    TweenRig rig;
    float popup = 0, world = 0;
    // Left at the default, which the popup value shows to be unscaled time: it finishes while the
    // time scale is 0.
    rig.tweens.TweenFloat([&] { return popup; }, [&](float v) { popup = v; }, 1, 0.5f);
    rig.tweens.TweenFloat([&] { return world; }, [&](float v) { world = v; }, 1, 0.5f)
        .SetUseUnscaledTime(false);
    rig.engine.clock().SetTimeScale(0);
    // Each run needs 30 frames, so 40 would finish both if the pause did not hold the world tween.
    rig.engine.TickFrames(40);
    EXPECT_EQ(popup, 1);
    EXPECT_EQ(world, 0);
    rig.engine.clock().SetTimeScale(1);
    rig.engine.TickFrames(40);
    EXPECT_EQ(world, 1);
}
