#include <gtest/gtest.h>

#include "effects/animation_fixture.h"
#include "effects/group_animator.h"

using namespace animation_fixture;
using Animation::GroupAnimation;
using Animation::GroupAnimator;
using Animation::SpriteGroup;

namespace {

struct Animators {
    GroupAnimator* animator;
    std::vector<engine::SpriteRenderer*> renderers;
};

// One group of sprites s0..s(count-1) driving one renderer per (speed, start timer) pair.
Animators MakeGroup(World& world, int count, const std::vector<std::pair<float, float>>& entries) {
    Animators out;
    SpriteGroup group;
    group.sprites = Frames("s", count);
    for (size_t i = 0; i < entries.size(); ++i) {
        auto& r = world.scene().CreateObject("R" + std::to_string(i)).AddComponent<engine::SpriteRenderer>();
        out.renderers.push_back(&r);
        GroupAnimation entry;
        entry.spriteRenderer = &r;
        entry.speed = entries[i].first;
        entry.timer = entries[i].second;
        group.animations.push_back(entry);
    }
    out.animator = &world.scene().CreateObject("Animator").AddComponent<GroupAnimator>();
    out.animator->spriteGroups.push_back(std::move(group));
    return out;
}

TEST(GroupAnimator, EachRendererCyclesAtItsOwnIntervalAndPhase) {
    World world(0.25f);
    // Same interval, one renderer started half an interval ahead; a third at twice the interval.
    Animators s = MakeGroup(world, 3, {{0.5f, 0}, {0.5f, 0.25f}, {1.0f, 0}});
    std::vector<std::string> a, b, c;
    for (int tick = 0; tick < 6; ++tick) {
        world.engine.Tick();
        a.push_back(Shown(*s.renderers[0]));
        b.push_back(Shown(*s.renderers[1]));
        c.push_back(Shown(*s.renderers[2]));
    }
    EXPECT_EQ(a, (std::vector<std::string>{"-", "s0", "s0", "s1", "s1", "s2"}));
    EXPECT_EQ(b, (std::vector<std::string>{"s0", "s0", "s1", "s1", "s2", "s2"}));
    EXPECT_EQ(c, (std::vector<std::string>{"-", "-", "-", "s0", "s0", "s0"}));
}

TEST(GroupAnimator, TimeBeyondTheIntervalIsDropped) {
    struct Case {
        float speed;
        std::vector<std::string> shown;
    };
    const Case cases[] = {
        {0.2f, {"s0", "s1", "s2", "s0"}},  // one frame per 0.25 s tick, the extra 0.05 s lost each time
        {0.3f, {"-", "s0", "s0", "s1"}},   // carried over, the 0.2 s left would bring the third tick's change
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.speed);
        World world(0.25f);
        Animators s = MakeGroup(world, 3, {{c.speed, 0}});
        std::vector<std::string> shown;
        for (int tick = 0; tick < 4; ++tick) {
            world.engine.Tick();
            shown.push_back(Shown(*s.renderers[0]));
        }
        EXPECT_EQ(shown, c.shown);
    }
}

TEST(GroupAnimator, RemovedRendererAndEmptyGroupAreSkipped) {
    World world(0.25f);
    Animators s = MakeGroup(world, 2, {{0.25f, 0}, {0.25f, 0}});
    s.animator->spriteGroups.push_back(SpriteGroup{});  // no sprites at all
    world.engine.DestroyImmediate(s.renderers[0]->gameObject());
    world.engine.TickFrames(3);
    EXPECT_EQ(Shown(*s.renderers[1]), "s0");  // s0, s1, s0
}

}  // namespace
