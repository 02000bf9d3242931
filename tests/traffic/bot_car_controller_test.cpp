#include <gtest/gtest.h>

#include <optional>

#include "platform/core/log.h"
#include "traffic/traffic_fixture.h"

using engine::Vec2;
using engine::Vec3;
using traffic_fixture::PlayedSound;
using traffic_fixture::TrafficWorld;
using Status = Animation::StatusAnimation;

namespace {

void ExpectAt(const BotCarController& bot, Vec3 expected) {
    Vec3 p = bot.transform().position();
    EXPECT_NEAR(p.x, expected.x, 1e-4);
    EXPECT_NEAR(p.y, expected.y, 1e-4);
}

// At 6 units/s and 0.1 s frames a bot covers 0.6 per frame and stands one frame on each waypoint it
// reaches: arrivals on the route (0,0) -> (0,1) -> (2,1) fall on frames 1, 4 and 9.
TEST(BotRoute, ArrivesAtEveryWaypointAndPlaysItsCategorySound) {
    struct Case {
        CategoryBot category;
        const char* sound;  // null: silent
    };
    const Case cases[] = {{CategoryBot::People, nullptr},
                          {CategoryBot::Car, "carEngineSfx"},
                          {CategoryBot::Bike, nullptr},
                          {CategoryBot::Police, "policeSfx"},
                          {CategoryBot::Ambulance, "ambulanceSfx"},
                          {CategoryBot::PoliceFollow, "policeSfx"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(CategoryBotName(c.category));
        TrafficWorld world;
        BotCarController& bot = world.Bot(c.category, world.Route({{0, 0}, {0, 1}, {2, 1}}));
        std::vector<int> indexAfterFrame;
        for (int frame = 1; frame <= 9; ++frame) {
            world.engine().Tick();
            indexAfterFrame.push_back(bot.currentWaypointIndex);
            if (frame == 3) ExpectAt(bot, {0, 1});  // placed exactly on the waypoint in reach
        }
        EXPECT_EQ(indexAfterFrame, (std::vector<int>{1, 1, 1, 2, 2, 2, 2, 2, 3}));
        ExpectAt(bot, {2, 1});
        std::vector<PlayedSound> expected;
        if (c.sound)
            for (long long frame : {1, 4, 9}) expected.push_back({frame, c.sound});
        EXPECT_EQ(world.Played(), expected);
    }
}

TEST(BotRoute, OneWaypointRouteHidesForTheDelayThenArrivesAgain) {
    struct Case {
        int32_t delaySeconds;
        int showFrame;         // the frame at whose end the bot is visible again
        long long againFrame;  // its second arrival
    };
    for (const Case& c : {Case{0, 3, 4}, Case{1, 12, 13}}) {
        SCOPED_TRACE(c.delaySeconds);
        TrafficWorld world;
        BotCarController& bot = world.Bot(CategoryBot::Car, world.Route({{3, 4}}));
        bot.timeDelayStart = c.delaySeconds;
        auto& sprite = TrafficWorld::SpriteOf(bot);
        auto* box = bot.gameObject().GetComponent<engine::BoxCollider2D>();
        auto* polygon = bot.gameObject().GetComponent<engine::PolygonCollider2D>();

        world.engine().TickFrames(2);  // arrives, then finds its route done
        EXPECT_FALSE(sprite.enabled());
        EXPECT_FALSE(bot.isMoving);
        // Hidden, it hits nobody.
        EXPECT_FALSE(box->enabled());
        EXPECT_FALSE(polygon->enabled());
        bot.transform().SetPosition({9, 9, 0});  // the restart puts it back on the first waypoint
        for (int frame = 3; frame < c.showFrame; ++frame) {
            world.engine().Tick();
            EXPECT_FALSE(sprite.enabled()) << "frame " << frame;
        }
        world.engine().Tick();
        EXPECT_TRUE(sprite.enabled());
        EXPECT_TRUE(box->enabled());
        EXPECT_TRUE(polygon->enabled());
        EXPECT_TRUE(bot.isMoving);
        EXPECT_EQ(bot.currentWaypointIndex, 0);
        ExpectAt(bot, {3, 4});

        world.engine().Tick();
        EXPECT_EQ(world.Played(),
                  (std::vector<PlayedSound>{{1, "carEngineSfx"}, {c.againFrame, "carEngineSfx"}}));
    }
}

TEST(BotRoute, PursuingPoliceStaysAtTheEndOfItsRoute) {
    TrafficWorld world;
    BotCarController& bot = world.Bot(CategoryBot::PoliceFollow, world.Route({{0, 0}, {0, 0.6f}}));
    world.engine().TickFrames(30);
    EXPECT_TRUE(TrafficWorld::SpriteOf(bot).enabled());
    EXPECT_TRUE(bot.isMoving);
    EXPECT_EQ(bot.currentWaypointIndex, 2);
    ExpectAt(bot, {0, 0.6f});
    EXPECT_EQ(world.Played().size(), 2u);  // once per waypoint, never again
}

// The bot starts rotated by 30 degrees with no flips, on a route of one leg; its first frame turns it.
TEST(BotRoute, TurnsToFaceTheNextLegByCategory) {
    struct Case {
        CategoryBot category;
        Vec2 leg;
        float rotation;
        bool flipX, flipY;
        Status status;
    };
    const Case cases[] = {
        {CategoryBot::Car, {0, 2}, 0, false, false, Status::RunTopOrDown},
        {CategoryBot::Car, {0, -2}, 0, false, true, Status::RunTopOrDown},
        {CategoryBot::Car, {2, 0}, 90, false, true, Status::RunLeftOrRight},
        {CategoryBot::Car, {-2, 0}, -90, true, true, Status::RunLeftOrRight},
        {CategoryBot::Car, {2, 2}, 0, false, false, Status::RunTopOrDown},  // a tie is up-or-down
        {CategoryBot::Car, {-2, -2}, 0, false, true, Status::RunTopOrDown},
        {CategoryBot::Police, {2, 1}, 90, false, true, Status::RunLeftOrRight},
        {CategoryBot::Ambulance, {-2, 1}, -90, true, true, Status::RunLeftOrRight},
        {CategoryBot::PoliceFollow, {1, -2}, 0, false, true, Status::RunTopOrDown},
        {CategoryBot::People, {0, 2}, 0, false, false, Status::RunTopOrDown},
        {CategoryBot::People, {0, -2}, 180, false, true, Status::RunTopOrDown},
        {CategoryBot::People, {2, 0}, 180, false, true, Status::RunLeftOrRight},
        {CategoryBot::People, {-2, 0}, 180, true, true, Status::RunLeftOrRight},
        {CategoryBot::Bike, {2, 0}, 30, false, false, Status::RunTopOrDown},  // never turns
        {CategoryBot::Bike, {0, -2}, 30, false, false, Status::RunTopOrDown},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << CategoryBotName(c.category) << " leg " << c.leg.x << "," << c.leg.y);
        TrafficWorld world;
        BotCarController& bot =
            world.Bot(c.category, world.Route({{1, 1}, Vec3(1 + c.leg.x, 1 + c.leg.y, 0)}));
        bot.transform().SetRotation(30);
        world.engine().Tick();
        auto& sprite = TrafficWorld::SpriteOf(bot);
        EXPECT_NEAR(bot.transform().rotation(), c.rotation, 1e-4);
        EXPECT_EQ(sprite.flipX(), c.flipX);
        EXPECT_EQ(sprite.flipY(), c.flipY);
        EXPECT_EQ(bot.gameObject().GetComponent<Animation::SpriteAnimation>()->StatusAnimation(), c.status);
    }
}

TEST(BotRoute, UpOrDownLegKeepsTheSidewaysMirrorAndArrivalAtTheLastWaypointDoesNotTurn) {
    TrafficWorld world;
    // left, then up; at the last waypoint nothing changes.
    BotCarController& bot =
        world.Bot(CategoryBot::Car, world.Route({{0, 0}, {-0.6f, 0}, {-0.6f, 0.6f}}), 6, false);
    auto& sprite = TrafficWorld::SpriteOf(bot);
    world.engine().TickFrames(3);  // arrives at the second waypoint on frame 3
    EXPECT_TRUE(sprite.flipX());
    EXPECT_FALSE(sprite.flipY());
    EXPECT_NEAR(bot.transform().rotation(), 0, 1e-4);
    bot.transform().SetRotation(45);
    world.engine().TickFrames(2);  // arrives at the last one
    EXPECT_EQ(bot.currentWaypointIndex, 3);
    EXPECT_NEAR(bot.transform().rotation(), 45, 1e-4);
}

TEST(BotKnock, CollisionDirectionIsTheSideWhereTheOtherObjectLies) {
    struct Case {
        Vec2 direction;
        CollisionDirection side;
    };
    const Case cases[] = {
        {{1, 0}, CollisionDirection::Right},        {{-1, 0}, CollisionDirection::Left},
        {{0, 1}, CollisionDirection::Up},           {{0, -1}, CollisionDirection::Down},
        {{0, 0}, CollisionDirection::Right},        {{0.9f, 0.3f}, CollisionDirection::Right},
        {{0.9f, -0.3f}, CollisionDirection::Right}, {{0.3f, -0.9f}, CollisionDirection::Down},
        {{-0.3f, -0.9f}, CollisionDirection::Down}, {{-0.9f, -0.3f}, CollisionDirection::Left},
        {{-0.9f, 0.3f}, CollisionDirection::Left},  {{0.3f, 0.9f}, CollisionDirection::Up},
        {{-0.3f, 0.9f}, CollisionDirection::Up},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BotCarController::GetCollisionDirection(c.direction), c.side)
            << "direction " << c.direction.x << "," << c.direction.y;
}

TEST(BotKnock, PlayerContactSendsTheBotAwayFromThePlayer) {
    struct Case {
        Vec3 player;
        std::optional<Vec3> target;  // none: not knocked
        const char* tag = "Player";
    };
    const Case cases[] = {
        {{1, 1}, Vec3{0, 1, 0}},               // right on top: no direction, sent towards -x
        {{1, 1.000001f}, Vec3{0, 1, 0}},       // closer than 1e-5 counts as on top
        {{1.5f, 1.2f}, Vec3{0, 1, 0}},         // on the right: sent left
        {{0, 1.3f}, Vec3{2, 1, 0}},            // on the left
        {{1.2f, 3}, Vec3{1, 0, 0}},            // above: sent down
        {{0.8f, -1}, Vec3{1, 2, 0}},           // below
        {{1, 1}, std::nullopt, "Obstacle_A"},  // only the player's car knocks a bot
        {{1, 1}, std::nullopt, "player"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.tag << " at " << c.player.x << "," << c.player.y);
        TrafficWorld world;
        BotCarController& bot = world.Bot(CategoryBot::Car, world.Route({{1, 1}, {1, 5}}));
        engine::SceneObject& other = world.scene().CreateObject("Other");
        other.SetTag(c.tag);
        other.transform().SetPosition(c.player);
        bot.OnTouchedBy(other);
        ASSERT_EQ(bot.knocked(), c.target.has_value());
        if (!c.target) continue;
        EXPECT_NEAR(bot.targetPosition().x, c.target->x, 1e-5);
        EXPECT_NEAR(bot.targetPosition().y, c.target->y, 1e-5);
    }
}

TEST(BotKnock, PlayerCarContactKnocksTheBotAndSwitchesItsCollidersOffAtOnce) {
    TrafficWorld world;
    // A bike costs the player nothing but is knocked aside all the same.
    BotCarController& bot = world.Bot(CategoryBot::Bike, world.Route({{0, 0}, {0, 5}}), 0);
    engine::SceneObject& player = world.PlayerCar({3, 0});
    world.engine().Tick();
    ASSERT_FALSE(bot.knocked());

    player.transform().SetPosition({0.5f, 0.1f});  // overlaps the bot's right side from the next physics step
    world.engine().Tick();
    ASSERT_TRUE(bot.knocked());
    EXPECT_NEAR(bot.targetPosition().x, -1, 1e-5);
    EXPECT_NEAR(bot.targetPosition().y, 0, 1e-5);
    EXPECT_FALSE(bot.gameObject().GetComponent<engine::BoxCollider2D>()->enabled());
    EXPECT_FALSE(bot.gameObject().GetComponent<engine::PolygonCollider2D>()->enabled());
}

TEST(BotKnock, KnockedBotSlidesSpinsFadesAndIsRemovedAfterTwoAndAHalfSeconds) {
    TrafficWorld world;
    BotCarController& bot = world.Bot(CategoryBot::Car, world.Route({{0, 0}, {0, 6}}));
    engine::Handle<engine::SceneObject> object(&bot.gameObject());
    auto& sprite = TrafficWorld::SpriteOf(bot);
    sprite.SetColor({0.2f, 0.4f, 0.6f, 1});
    world.engine().TickFrames(2);  // on the way up, at (0, 0.6)
    engine::SceneObject& player = world.scene().CreateObject("Car");
    player.SetTag("Player");
    player.transform().SetPosition({0, 2});
    bot.OnTouchedBy(player);  // player above: target (0, -0.4)
    const float rotationBefore = bot.transform().rotation();

    world.engine().Tick();
    // Eases from where it is: 1 % of the way after 0.1 s (0.1 s x 0.1 per second).
    ExpectAt(bot, {0, 0.6f - 1.0f * 0.01f});
    EXPECT_NEAR(sprite.color().a, 1 - 0.04f, 1e-5);
    EXPECT_NEAR(sprite.color().r, 0.2f, 1e-6);
    EXPECT_NEAR(sprite.color().b, 0.6f, 1e-6);
    world.engine().TickFrames(9);
    EXPECT_NEAR(bot.transform().rotation() - rotationBefore, 1.0f, 1e-3);  // 1 degree per second
    EXPECT_LT(bot.transform().position().y, 0.6f);
    EXPECT_EQ(bot.currentWaypointIndex, 1);  // the route is left for good

    world.engine().TickFrames(14);  // 2.4 s after the knock
    ASSERT_TRUE(object);
    EXPECT_NEAR(sprite.color().a, 0.04f, 1e-4);
    world.engine().TickFrames(2);  // alpha reaches 0 at 2.5 s, give or take rounding of the frame sum
    EXPECT_FALSE(object);
}

TEST(BotRoute, RemovedWaypointStopsEveryBotHeadingForIt) {
    TrafficWorld world;
    auto route = world.Route({{0, 0}, {0, 3}, {3, 3}});
    BotCarController& first = world.Bot(CategoryBot::Car, route);
    BotCarController& second = world.Bot(CategoryBot::People, route);
    world.engine().TickFrames(2);
    const Vec3 stoppedAt = first.transform().position();

    engine::LogCapture log;
    world.engine().Destroy(*(*route)[1]);
    world.engine().TickFrames(5);
    EXPECT_EQ(log.Count(engine::LogLevel::Warning, "Target waypoint is missing!"), 2);
    for (BotCarController* bot : {&first, &second}) {
        EXPECT_FALSE(bot->isMoving);
        EXPECT_EQ(bot->currentWaypointIndex, 1);
    }
    ExpectAt(first, stoppedAt + Vec3(0, 0.6f, 0));  // it moved on the frame the waypoint was removed
}

TEST(BotRoute, BotWithoutARouteStandsStillWithTheWarning) {
    TrafficWorld world;
    BotCarController& bot = world.Bot(CategoryBot::Car, nullptr);
    engine::LogCapture log;
    world.engine().TickFrames(3);
    EXPECT_EQ(log.Count(engine::LogLevel::Warning, "Target waypoint is missing!"), 1);
    EXPECT_FALSE(bot.isMoving);
    EXPECT_TRUE(TrafficWorld::SpriteOf(bot).enabled());
}

}  // namespace
