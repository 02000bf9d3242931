#include <gtest/gtest.h>

#include "effects/animation_fixture.h"
#include "effects/sprite_animation.h"
#include "platform/core/log.h"

using namespace animation_fixture;
using Animation::AnimationClip;
using Animation::SpriteAnimation;
using Status = Animation::StatusAnimation;

namespace {

struct Animated {
    engine::SceneObject* object;
    engine::SpriteRenderer* renderer;
    SpriteAnimation* animation;
};

// An object whose animation is authored before it wakes up, as a template would have it.
Animated Spawn(World& world, std::vector<AnimationClip> clips, float secondsPerFrame, Status status,
               bool withRenderer = true) {
    engine::SceneObject& o = world.scene().CreateObject("Animated");
    o.SetActive(false);
    auto* renderer = withRenderer ? &o.AddComponent<engine::SpriteRenderer>() : nullptr;
    auto& animation = o.AddComponent<SpriteAnimation>();
    animation.SetFrameRate(secondsPerFrame);
    animation.SetClips(std::move(clips));
    animation.statusAnimation = status;
    o.SetActive(true);
    return {&o, renderer, &animation};
}

std::vector<std::string> Play(World& world, const engine::SpriteRenderer& renderer, int ticks) {
    std::vector<std::string> shown;
    for (int i = 0; i < ticks; ++i) {
        world.engine.Tick();
        shown.push_back(Shown(renderer));
    }
    return shown;
}

TEST(SpriteAnimation, FrameRateIsSecondsPerFrameAndLoopingClipsStartOver) {
    struct Case {
        float secondsPerFrame;
        float tick;
        std::vector<std::string> shown;
    };
    const Case cases[] = {
        // Three frames at 0.1 s: after the last one a tick with no change, then frame 0 again.
        {0.1f, 0.1f, {"f0", "f1", "f2", "f2", "f0", "f1", "f2", "f2"}},
        // 0.45 s between frames (not 0.45 frames a second): the second frame shows on the tick at 0.5 s.
        {0.45f, 0.1f, {"f0", "f0", "f0", "f0", "f1", "f1", "f1", "f1"}},
        // A slow tick catches up one frame per tick instead of skipping frames.
        {0.1f, 0.3f, {"f0", "f1", "f2", "f2", "f0", "f1", "f2", "f2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.secondsPerFrame << " s per frame, " << c.tick << " s ticks");
        World world(c.tick);
        Animated a = Spawn(world, {AnimationClip("walk", Frames("f", 3), true)}, c.secondsPerFrame,
                           Status::RunTopOrDown);
        EXPECT_EQ(Play(world, *a.renderer, static_cast<int>(c.shown.size())), c.shown);
    }
}

TEST(SpriteAnimation, NonLoopingClipRemovesAFireObjectAndFreezesOtherwise) {
    for (Status status : {Status::Fire, Status::RunTopOrDown}) {
        SCOPED_TRACE(static_cast<int>(status));
        World world(0.1f);
        Animated a = Spawn(world, {AnimationClip("burst", Frames("f", 2), false)}, 0.1f, status);
        engine::Handle<engine::SceneObject> object(a.object);
        EXPECT_EQ(Play(world, *a.renderer, 2), (std::vector<std::string>{"f0", "f1"}));
        world.engine.Tick();  // one interval after the last frame
        if (status == Status::Fire) {
            EXPECT_FALSE(object);
            continue;
        }
        ASSERT_TRUE(object);
        EXPECT_FALSE(a.animation->RemoveAnimation());
        EXPECT_EQ(Play(world, *a.renderer, 3), (std::vector<std::string>{"f1", "f1", "f1"}));
    }
}

TEST(SpriteAnimation, StatusChoosesTheClipAndKeepsTheFrameIndex) {
    World world(0.1f);
    Animated a =
        Spawn(world, {AnimationClip("ud", Frames("ud", 6), true), AnimationClip("lr", Frames("lr", 4), true)},
              0.1f, Status::RunTopOrDown);
    EXPECT_EQ(Play(world, *a.renderer, 2), (std::vector<std::string>{"ud0", "ud1"}));
    a.animation->SetStatusAnimation(Status::RunLeftOrRight);
    EXPECT_EQ(Play(world, *a.renderer, 2), (std::vector<std::string>{"lr2", "lr3"}));
    a.animation->SetStatusAnimation(Status::RunTopOrDown);
    EXPECT_EQ(Play(world, *a.renderer, 2), (std::vector<std::string>{"ud4", "ud5"}));

    // Frame 5 of the long clip is due when the status switches to the 4-frame clip: the index starts
    // over without a frame shown, and frame 0 of the new clip follows on the next tick.
    World again(0.1f);
    a = Spawn(again, {AnimationClip("ud", Frames("ud", 6), true), AnimationClip("lr", Frames("lr", 4), true)},
              0.1f, Status::RunTopOrDown);
    Play(again, *a.renderer, 5);
    a.animation->SetStatusAnimation(Status::RunLeftOrRight);
    EXPECT_EQ(Play(again, *a.renderer, 3), (std::vector<std::string>{"ud4", "lr0", "lr1"}));
}

TEST(SpriteAnimation, ClipIndexSetDirectlyHoldsOnlyOutsideTheNamedStatuses) {
    World world(0.1f);
    Animated a =
        Spawn(world, {AnimationClip("a", Frames("a", 3), true), AnimationClip("b", Frames("b", 3), true)},
              0.1f, Status::RunTopOrDown);
    a.animation->SetClipAnim(1);
    EXPECT_EQ(Play(world, *a.renderer, 1),
              (std::vector<std::string>{"a0"}));  // the status chose clip 0 again
    a.animation->SetStatusAnimation(static_cast<Status>(7));
    a.animation->SetClipAnim(1);
    EXPECT_EQ(Play(world, *a.renderer, 1), (std::vector<std::string>{"b1"}));

    a.animation->StartAnimation();
    a.animation->SetStatusAnimation(Status::RunTopOrDown);
    EXPECT_EQ(Play(world, *a.renderer, 1), (std::vector<std::string>{"a0"}));
}

TEST(SpriteAnimation, BadAuthoringIsLoggedAndNothingBreaks) {
    World world(0.1f);
    engine::LogCapture log;
    Animated noRenderer =
        Spawn(world, {AnimationClip("a", Frames("a", 2), true)}, 0.1f, Status::RunTopOrDown, false);
    EXPECT_EQ(log.Count(engine::LogLevel::Message, "Please Add Spriterender"), 1);
    Animated oneClip = Spawn(world, {AnimationClip("a", Frames("a", 2), true)}, 0.1f, Status::RunLeftOrRight);
    world.engine.TickFrames(5);
    EXPECT_EQ(Shown(*oneClip.renderer), "-");
    EXPECT_EQ(log.Count(engine::LogLevel::Warning,
                        "SpriteAnimation on 'Animated': no clip 1 (1 authored); no frame is shown"),
              1);
    EXPECT_FALSE(noRenderer.object->isDestroyed());
}

TEST(SpriteAnimation, FrozenGameTimeHoldsTheFrame) {
    World world(0.1f);
    Animated a = Spawn(world, {AnimationClip("a", Frames("a", 3), true)}, 0.1f, Status::RunTopOrDown);
    Play(world, *a.renderer, 1);
    world.engine.clock().SetTimeScale(0);  // frozen at 0.1 s, when the second frame is due
    EXPECT_EQ(Play(world, *a.renderer, 3), (std::vector<std::string>{"a1", "a1", "a1"}));
}

}  // namespace
