/*
 * Feeds finger events into a loaded level and checks the lines they draw. A world position is
 * turned into pixels, passed to the input and handled in an engine tick, after which the line's
 * points, its completed flag and the map's count of drawn lines are read. A stroke has to begin
 * near a car, grows while it stays inside the map box and is completed when its finger lifts. Once
 * the lines of all cars are complete, the cars start together after a delay.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/render/line_renderer.h"
#include "support/level_fixture.h"

namespace {

using engine::Vec3;
using testing_support::LevelFixture;
using testing_support::LevelLayout;

// One world unit is 128 pixels and the map box spans x in [-2, 2] and y in [-4, 4].
class LineTest : public ::testing::Test {
  protected:
    // Car i and line i share the index of the position given here.
    void Load(std::vector<Vec3> cars) {
        LevelLayout plan;
        for (const Vec3& p : cars) plan.markers.push_back({p});
        plan.stars = {{0, 3, 0}};
        fixture.AddLevel(plan);
        fixture.Load();
    }
    MapManager& map() { return fixture.map(); }
    Line& line(int i = 0) { return *fixture.LineOf(i); }
    std::vector<Vec3>& points(int i = 0) { return fixture.PointsOf(i); }
    // Down, Move and Up each feed one event and run one tick, so that events are handled in
    // separate frames and in the order written.
    void Down(Vec3 p, int finger = 0) {
        fixture.input.FeedDown(finger, fixture.Px(p));
        fixture.engine.Tick();
    }
    void Move(Vec3 p, int finger = 0) {
        fixture.input.FeedMove(finger, fixture.Px(p));
        fixture.engine.Tick();
    }
    void Up(Vec3 p, int finger = 0) {
        fixture.input.FeedUp(finger, fixture.Px(p));
        fixture.engine.Tick();
    }

    LevelFixture fixture;
};

TEST_F(LineTest, AStrokeMustStartWithinHalfAUnitOfTheCar) {
    Load({{0, -2, 0}});
    engine::LogCapture log;
    Down({0.51f, -2, 0});
    EXPECT_TRUE(points().empty());
    EXPECT_EQ(log.Count(engine::LogLevel::Message, "Start point too far from the carRedCar"), 1);
    engine::SceneObject* cue = fixture.engine.Find("StartCue");
    ASSERT_NE(cue, nullptr);  // a ring where the finger went down
    EXPECT_NEAR(cue->transform().position().x, 0.51f, 1e-4f);
    // A refused start also makes the rest of the stroke count for nothing: no points are added and
    // lifting the finger completes no line.
    Move({0.51f, -1, 0});
    Up({0.51f, -1, 0});
    EXPECT_TRUE(points().empty());
    EXPECT_FALSE(line().IsLineCompleted());
    fixture.RunSeconds(0.5);
    EXPECT_EQ(fixture.engine.Find("StartCue"), nullptr);

    Down({0.5f, -2, 0});  // exactly on the radius
    ASSERT_EQ(points().size(), 1u);
    EXPECT_EQ(points()[0], Vec3(0.5f, -2, 0));
}

TEST_F(LineTest, TheRedRingShowsOnceAndOnlyWhenNoCarIsNear) {
    Load({{-1, -2, 0}, {1, -2, 0}});
    // Counts rings among the scene's root objects, leaving out those already destroyed but still
    // listed.
    auto cues = [&] {
        int n = 0;
        for (auto& r : fixture.engine.activeScene().roots())
            n += r->name() == "StartCue" && !r->isDestroyed();
        return n;
    };
    engine::LogCapture log;
    fixture.Stroke({{-1, -2, 0}, {-1, -1, 0}});  // the other line still logs that its car is far
    EXPECT_EQ(log.Count("Start point too far from the carTaxi"), 1);  // car 1 is the taxi
    EXPECT_EQ(cues(), 0);
    // Far from both cars: two lines refuse this start, yet one ring is shown.
    Down({0, 2, 0});
    EXPECT_EQ(cues(), 1);
}

TEST_F(LineTest, ATapNearTheCarCompletesALineOfOnePoint) {
    Load({{0, -2, 0}});
    Down({0.2f, -2, 0});
    Up({0.2f, -2, 0});
    EXPECT_TRUE(line().IsLineCompleted());
    EXPECT_EQ(points().size(), 1u);
    EXPECT_EQ(map().LineUserDraw(), 1);
}

TEST_F(LineTest, PointsAreMoreThanATenthApartAndTheStripShowsThem) {
    Load({{0, -2, 0}});
    Down({0, -2, 0});
    // The distance is measured from the last point added, not from the last move. 0.0999 is too
    // short and 0.1001 is enough. The next move is 0.0499 from that point and is dropped, and the
    // last is about 0.4 away and is added, which makes three points.
    Move({0, -2 + 0.0999f, 0});
    EXPECT_EQ(points().size(), 1u);
    Move({0, -2 + 0.1001f, 0});
    Move({0, -2 + 0.15f, 0});  // only 0.05 from the last point added
    Move({0, -1.5f, 0});
    ASSERT_EQ(points().size(), 3u);
    EXPECT_NEAR(points()[1].y, -2 + 0.1001f, 1e-5f);
    EXPECT_EQ(points()[2], Vec3(0, -1.5f, 0));
    auto* strip = fixture.engine.Find("Line_0")->GetComponent<engine::LineRenderer>();
    EXPECT_EQ(strip->positions(), points());
}

TEST_F(LineTest, LeavingTheMapStopsTheLineForGood) {
    Load({{0, -2, 0}});
    Down({0, -2, 0});
    Move({1, -2, 0});
    // The box ends at x = 2. Crossing it stops growth for the rest of the stroke, though the
    // finger comes back inside, but lifting it still completes the line.
    Move({2.05f, -2, 0});  // outside the box
    Move({1.5f, -2, 0});   // back inside: still nothing
    Move({1, -1, 0});
    Up({1, -1, 0});
    EXPECT_EQ(points(), (std::vector<Vec3>{{0, -2, 0}, {1, -2, 0}}));
    EXPECT_TRUE(line().IsLineCompleted());
}

TEST_F(LineTest, AMoveOutsideTheMapStopsGrowthEvenWhenTooShortToAdd) {
    Load({{1.95f, -2, 0}});
    Down({1.95f, -2, 0});
    // Under the 0.1 spacing, so no point would be added anyway, but the box must be checked all
    // the same. Otherwise the next move, 0.45 from the start and inside, would add a point.
    Move({2.01f, -2, 0});  // 0.06 away and outside
    Move({1.5f, -2, 0});
    EXPECT_EQ(points().size(), 1u);
}

TEST_F(LineTest, TwoCarsNearTheStartBothTakeTheStroke) {
    Load({{-0.2f, -2, 0}, {0.2f, -2, 0}});
    // The start is 0.2 from either car, within the radius of 0.5. Both lines take the same points,
    // and the one stroke counts as two drawn lines.
    fixture.Stroke({{0, -2, 0}, {0, -1, 0}, {0, 0, 0}});
    EXPECT_EQ(points(0), points(1));
    EXPECT_EQ(points(0).size(), 3u);
    EXPECT_EQ(map().LineUserDraw(), 2);
}

TEST_F(LineTest, CarsStartTogetherHalfASecondAfterTheLastLine) {
    Load({{-1, -2, 0}, {0, -2, 0}, {1, -2, 0}});
    fixture.Stroke({{-1, -2, 0}, {-1, -1, 0}});
    fixture.Stroke({{0, -2, 0}, {0, -1, 0}});
    // Twice the start delay, with one line still to draw: no car may have received its path.
    fixture.RunSeconds(1.0);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(fixture.FollowerOf(i)->Path().empty());

    fixture.Stroke({{1, -2, 0}, {1, -1, 0}});
    const double completedAt = fixture.engine.clock().time();
    // -1 means not started yet. The loop notes the first tick at which a car has a path.
    std::vector<double> startedAt(3, -1);
    while (fixture.engine.clock().time() < completedAt + 1) {
        fixture.engine.Tick();
        for (int i = 0; i < 3; ++i)
            if (startedAt[i] < 0 && !fixture.FollowerOf(i)->Path().empty())
                startedAt[i] = fixture.engine.clock().time();
    }
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(startedAt[i], startedAt[0]);
        EXPECT_FALSE(fixture.Car(i)->GetComponent<PlayerContainer>()->Pin()->activeSelf());
    }
    // Also catches cars that never started, whose equal -1 values pass the comparison above. The
    // tolerance is one frame at 60 per second, since starts are seen only at ticks.
    EXPECT_NEAR(startedAt[0] - completedAt, 0.5, 1.0 / 60 + 1e-6);
}

TEST_F(LineTest, OnlyTheFirstTouchIsRead) {
    Load({{0, -2, 0}});
    Down({0, -2, 0});
    Move({0, -1.5f, 0});
    fixture.input.FeedDown(1, fixture.Px({0, 2, 0}));
    fixture.engine.Tick();
    fixture.input.FeedMove(1, fixture.Px({0, 3, 0}));
    fixture.engine.Tick();
    fixture.input.FeedUp(1, fixture.Px({0, 3, 0}));
    fixture.engine.Tick();
    // The start and one move of finger 0. The second finger adds nothing, and lifting it does not
    // complete the line that finger 0 is still drawing.
    EXPECT_EQ(points().size(), 2u);
    EXPECT_FALSE(line().IsLineCompleted());
}

TEST_F(LineTest, ACancelledStrokeKeepsItsFingerUntilThatFingerLifts) {
    Load({{0, -2, 0}});
    Down({0, -2, 0});
    Move({0, -1.5f, 0});
    fixture.input.FeedCancel(0);
    fixture.engine.Tick();
    EXPECT_FALSE(line().IsLineCompleted());
    Down({0, -2, 0});  // not a new start: the old stroke's finger is still followed
    Move({0, -1, 0});
    // Two points from before the cancel and one from after it.
    EXPECT_EQ(points().size(), 3u);
    Up({0, -1, 0});
    EXPECT_TRUE(line().IsLineCompleted());
    EXPECT_EQ(map().LineUserDraw(), 1);
}

TEST_F(LineTest, ALineMarkedCompleteFromOutsideIgnoresTouchesAndIsNotCounted) {
    Load({{0, -2, 0}});
    line().SetIsLineCompleted(true);
    fixture.Stroke({{0, -2, 0}, {0, -1, 0}});
    EXPECT_TRUE(points().empty());
    // Setting the flag by hand does not raise the map's count; only a finished stroke does, as the
    // second half shows.
    EXPECT_EQ(map().LineUserDraw(), 0);
    line().SetIsLineCompleted(false);
    fixture.Stroke({{0, -2, 0}, {0, -1, 0}});
    EXPECT_EQ(points().size(), 2u);
    EXPECT_EQ(map().LineUserDraw(), 1);
}

TEST_F(LineTest, WithoutAMapBoxAStrokeGetsNoFurtherThanItsStart) {
    Load({{0, -2, 0}});
    // The box is looked up by the tag Map, so changing the tag hides it. The start needs no box
    // and is still accepted, while the first move fails.
    map().CurrentMapInstance()->SetTag("Untagged");
    engine::LogCapture log;
    fixture.Stroke({{0, -2, 0}, {0, -1, 0}, {0, 0, 0}});
    EXPECT_EQ(points().size(), 1u);
    // Logged once although the stroke has two further points: growth stops at the first failed
    // look-up.
    EXPECT_EQ(log.Count(engine::LogLevel::Error, "No BoxCollider2D found on the object with tag Map"), 1);
    EXPECT_TRUE(line().IsLineCompleted());
}

}  // namespace
