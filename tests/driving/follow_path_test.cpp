/*
 * Runs cars along paths in a loaded level and checks what FollowPath does to the car, the map, the
 * sounds, the results and the police. A test loads a level with its cars, hands a path straight to
 * a follower instead of drawing a line, then lets engine time pass. The fixture's map counts the
 * cars that have finished, and a loss is reported some time after the last of them runs out of
 * path. The timed checks rely on a car speed of 2 units per second. Later tests cover the sprite's
 * facing and its smoothing between physics steps.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "driving/interpolated_sprite.h"
#include "platform/render/sprite_renderer.h"
#include "support/level_fixture.h"
#include "traffic/police_behaviour.h"

namespace {

using engine::Vec2;
using engine::Vec3;
using testing_support::LevelFixture;
using testing_support::LevelLayout;

// Wraps LevelFixture with short accessors. They dereference what they look up, so Load must come
// first and the index must belong to a loaded car.
class FollowPathTest : public ::testing::Test {
  protected:
    // Each marker gives one car, with the same index. The star at (0, 3) lies beyond the ends of
    // the paths used here.
    void Load(std::vector<testing_support::MarkerLayout> cars) {
        LevelLayout plan;
        plan.markers = std::move(cars);
        plan.stars = {{0, 3, 0}};
        fixture.AddLevel(plan);
        fixture.Load();
    }
    FollowPath& follower(int i = 0) { return *fixture.FollowerOf(i); }
    PlayerInfo& info(int i = 0) { return *fixture.Vehicle(i)->GetComponent<PlayerInfo>(); }
    Vec3 position(int i = 0) { return fixture.Vehicle(i)->transform().position(); }
    // Counts the Play calls recorded by the null audio backend whose clip path contains the
    // fragment. The record is not cleared here, so the count runs over everything recorded so far.
    int Plays(const std::string& path_fragment) {
        int n = 0;
        for (const auto& c : fixture.audio.nullBackend()->calls())
            if (c.kind == engine::AudioCall::Kind::Play &&
                c.clipPath.find(path_fragment) != std::string::npos)
                ++n;
        return n;
    }
    int Stops(const std::string& path_fragment) {
        int n = 0;
        for (const auto& c : fixture.audio.nullBackend()->calls())
            if (c.kind == engine::AudioCall::Kind::Stop &&
                c.clipPath.find(path_fragment) != std::string::npos)
                ++n;
        return n;
    }

    LevelFixture fixture;
};

TEST_F(FollowPathTest, AOnePointPathDrivesToThePointAndEndsTheLevelLost) {
    Load({{{0, -2, 0}}});
    // Kept from the start: a second after the loss the level is torn down and the car no longer shows in
    // look-ups of active objects.
    engine::SceneObject* vehicle = fixture.Vehicle(0);
    follower().SetPath({{0, -1, 0}});
    // The path is stored with its last point repeated three times: 1 + 3 = 4 equal points.
    EXPECT_EQ(follower().Path(), (std::vector<Vec3>(4, Vec3{0, -1, 0})));
    // One unit at speed 2 takes about 0.5 s, and the loss follows half a second later, close to
    // the end of this run. The result is therefore checked only after the next 0.6 s.
    fixture.RunSeconds(1.0);
    EXPECT_NEAR(position().y, -1, 0.1f);
    EXPECT_EQ(fixture.map().LineFinish(), 1);
    EXPECT_TRUE(follower().Path().empty());
    EXPECT_GE(Plays("motorcycleSfx"), 1);
    EXPECT_EQ(Stops("motorcycleSfx"), 1);  // the vehicle sounds stop as the last car finishes
    // Half a second after the end of the path: the lose emotion over the car and the loss report.
    fixture.RunSeconds(0.6);
    ASSERT_EQ(fixture.results.entries.size(), 1u);
    EXPECT_FALSE(fixture.results.entries[0].isWin);
    EXPECT_EQ(fixture.results.entries[0].stars, -1);
    EXPECT_EQ(fixture.results.entries[0].coins, -1);
    EXPECT_NE(vehicle->FindChild("AnimLoseEmotion"), nullptr);

    const Vec3 stopped = vehicle->transform().position();
    // More time must neither move the car nor add a second result.
    fixture.RunSeconds(0.5);
    EXPECT_EQ(vehicle->transform().position(), stopped);
    EXPECT_EQ(fixture.results.entries.size(), 1u);
}

TEST_F(FollowPathTest, TheLastCarToRunOutOfPathLosesAfterAnEarlierArrival) {
    Load({{{-1, -2, 0}}, {{1, -2, 0}}});
    // Car 0 has arrived at its destination: the contact rules stop it, mark it and count it.
    info(0).SetSpeed(0);
    info(0).SetIsFinish(true);
    fixture.map().SetLineFinish(1);
    follower(0).SetPath({{-1, 2, 0}});
    follower(1).SetPath({{1, -1.5f, 0}, {1, -1, 0}});  // one unit: half a second at speed 2
    // Car 1 finishes at about 0.5 s and the loss is due at about 1.0 s. The checks at 0.8 s and
    // 1.4 s fall on either side of it.
    fixture.RunSeconds(0.8);
    EXPECT_EQ(fixture.map().LineFinish(), 2);
    EXPECT_TRUE(fixture.results.entries.empty());
    fixture.RunSeconds(0.6);
    EXPECT_EQ(fixture.results.entries.size(), 1u);
    EXPECT_EQ(fixture.Vehicle(0)->FindChild("AnimLoseEmotion"), nullptr);  // it had finished
    EXPECT_NE(fixture.Vehicle(1)->FindChild("AnimLoseEmotion"), nullptr);
}

TEST_F(FollowPathTest, TearingTheLevelDownCancelsThePendingLoss) {
    Load({{{0, -2, 0}}});
    follower().SetPath({{0, -1.8f, 0}});
    // The path of 0.2 units ends after about 0.1 s, so the loss is due near 0.6 s. The map is
    // destroyed at 0.5 s, while that loss is still waiting.
    fixture.RunSeconds(0.5);
    ASSERT_EQ(fixture.map().LineFinish(), 1);
    fixture.map().DestroyMap();
    fixture.RunSeconds(1.0);
    EXPECT_TRUE(fixture.results.entries.empty());
}

TEST_F(FollowPathTest, ACarWithoutSpeedNeverReachesItsTarget) {
    Load({{{0, -2, 0}}});
    info().SetSpeed(0);
    follower().SetPath({{0, 0, 0}, {0, 1, 0}});
    fixture.RunSeconds(2.0);
    // The target stays the first path point, and the path is never counted as finished.
    EXPECT_EQ(follower().TargetIndex(), 0);
    EXPECT_EQ(position(), Vec3(0, -2, 0));
    EXPECT_EQ(fixture.map().LineFinish(), 0);
}

TEST_F(FollowPathTest, AnEmptyPathLeavesTheCarStanding) {
    Load({{{0, -2, 0}}});
    follower().SetPath({});
    fixture.RunSeconds(0.5);
    EXPECT_TRUE(follower().Path().empty());
    EXPECT_EQ(position(), Vec3(0, -2, 0));
}

// A direction of travel and the look it must give. flipY is compared for vertical cases only, so
// its value in the horizontal rows has no effect.
struct FacingCase {
    const char* name;
    Vec3 direction;
    bool horizontal;
    float rotation;
    bool flipX;
    bool flipY;
};

TEST_F(FollowPathTest, TheDirectionOfTravelPicksSpriteRotationAndFlags) {
    // Equal x and y parts of a unit vector: neither axis is longer, which tests the tie.
    const float d = std::sqrt(0.5f);
    const FacingCase cases[] = {
        {"right", {1, 0, 0}, true, -90, true, false},
        {"left", {-1, 0, 0}, true, 90, false, false},
        {"down", {0, -1, 0}, false, 180, false, false},
        {"up", {0, 1, 0}, false, 0, false, true},
        {"diagonal tie counts as vertical", {d, d, 0}, false, -45, false, true},
        {"no direction", {0, 0, 0}, false, -90, false, false},
    };
    Load({{{0, -2, 0}}});
    engine::SceneObject* vehicle = fixture.Vehicle(0);
    auto* renderer = vehicle->GetComponent<engine::SpriteRenderer>();
    auto* sprites = vehicle->GetComponent<SpritePlayer>();
    for (const FacingCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the flag that an earlier case, such as "right", has set, so that a true value
        // comes from this direction.
        info().SetIsFlipX(false);
        follower().DebugDirection(c.direction);
        EXPECT_EQ(info().IsHorizontal(), c.horizontal);
        EXPECT_EQ(renderer->sprite(),
                  c.horizontal ? sprites->PlayerCarHorizontal() : sprites->PlayerCarVerticle());
        // DeltaAngle compares the angles around the circle, so 180 and -180 count as equal.
        EXPECT_NEAR(engine::DeltaAngle(vehicle->transform().rotation(), c.rotation), 0, 1e-3f);
        EXPECT_EQ(renderer->flipX(), c.flipX);
        EXPECT_EQ(info().IsFlipX(), c.flipX);
        if (!c.horizontal) {
            EXPECT_EQ(info().IsFlipY(), c.flipY);
        }
    }
}

TEST_F(FollowPathTest, CarsOfTheFirstTwoCategoriesReportToThePolice) {
    Load({{{-1, -2, 0}, PointCategory::ShopA},
          {{0, -2, 0}, PointCategory::ShopB},
          {{1, -2, 0}, PointCategory::ShopC}});
    // Made after the cars, which is why they have to be switched off and on before they can find
    // it.
    auto& police = fixture.engine.activeScene().CreateObject("Police").AddComponent<PoliceBehaviour>();
    for (int i = 0; i < 3; ++i) {
        fixture.Vehicle(i)->SetActive(false);  // look the police up again on activation
        fixture.Vehicle(i)->SetActive(true);
    }
    // A position no car passes, so a report from any of them would show. Car 2 drives first and
    // alone: both values must stay as they are, which also shows that cars standing without a path
    // do not report.
    const Vec3 unset{99, 99, 0};
    police.SetCurrentPositionPlayer_1(unset);
    police.SetCurrentPositionPlayer_2(unset);
    follower(2).SetPath({{1, 1, 0}});
    fixture.RunSeconds(0.2);
    EXPECT_EQ(police.CurrentPositionPlayer_1(), unset);
    EXPECT_EQ(police.CurrentPositionPlayer_2(), unset);
    follower(0).SetPath({{-1, 1, 0}});
    follower(1).SetPath({{0, 1, 0}});
    fixture.RunSeconds(0.2);
    EXPECT_NEAR(police.CurrentPositionPlayer_1().x, -1, 1e-4f);
    EXPECT_GT(police.CurrentPositionPlayer_1().y, -2);
    EXPECT_NEAR(police.CurrentPositionPlayer_2().x, 0, 1e-4f);
}

TEST_F(FollowPathTest, TheCarIsDrawnBetweenItsLastTwoPhysicsPositions) {
    Load({{{0, -2, 0}}});
    follower().SetPath({{0, 2, 0}});
    engine::SceneObject* vehicle = fixture.Vehicle(0);
    engine::SceneObject* body = vehicle->FindChild("Body");
    auto* drawn = body->GetComponent<engine::SpriteRenderer>();
    // The vehicle's own renderer is off but still holds the chosen sprite. The Body child draws
    // it.
    EXPECT_FALSE(vehicle->GetComponent<engine::SpriteRenderer>()->enabled());

    float previous = position().y, current = previous;
    bool sawBetween = false;
    for (int frame = 0; frame < 40; ++frame) {
        const double stepsBefore = fixture.engine.clock().fixedTime();
        fixture.engine.Tick();
        // A frame may pass without a physics step, and the two positions move on only when
        // fixedTime has changed. This bookkeeping holds for at most one step per frame.
        if (fixture.engine.clock().fixedTime() != stepsBefore) {
            previous = current;
            current = position().y;
        }
        const float alpha = fixture.engine.clock().fixedInterpolation();
        // With previous = -2, current = -1.96 and alpha = 0.5 the body must be drawn at -1.98,
        // while the vehicle itself stands at -1.96.
        const float expected = previous + alpha * (current - previous);
        ASSERT_NEAR(body->transform().position().y, expected, 1e-4f) << "frame " << frame;
        // Without this the test would also pass for a car that never moved or an alpha that stayed
        // near 0 or 1.
        sawBetween |= alpha > 0.1f && alpha < 0.9f && current != previous;
    }
    EXPECT_TRUE(sawBetween);
    EXPECT_EQ(drawn->sprite(), vehicle->GetComponent<engine::SpriteRenderer>()->sprite());
}

}  // namespace
