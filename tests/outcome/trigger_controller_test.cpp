// The contact rules of a player car: the decision table, pickups, hit points, water, arrivals and the
// report of the level's result.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "driving/follow_path.h"
#include "effects/camera_shake.h"
#include "effects/particle_manager.h"
#include "outcome/trigger_fixture.h"
#include "platform/core/log.h"
#include "platform/prefs/data_prefs.h"
#include "platform/render/particle_emitter.h"
#include "platform/render/sprite_renderer.h"
#include "platform/ui/text.h"
#include "progress/util/data_utils.h"
#include "progress/util/saved_entries.h"

namespace {

using trigger_fixture::TriggerWorld;
using Sounds = std::vector<std::string>;

// One tick of game time. Delays can only be seen to end on a tick, so the time checks below allow
// a frame or two.
constexpr double kFrame = 1.0 / 60;

bool HasChild(engine::SceneObject& o, const std::string& name) {
    return o.FindChild(name) != nullptr;
}

// Frames come faster than physics ticks: ticks until the condition holds (a few frames at most).
template <class Condition>
bool TickUntil(TriggerWorld& w, Condition condition) {
    // The condition is tested before each tick, so one that already holds costs no frame, and once
    // more on return, so one met by the tenth tick still counts.
    for (int i = 0; i < 10 && !condition(); ++i) w.engine.Tick();
    return condition();
}

TEST(TriggerController, DecisionTableOnTagsAndBotCategories) {
    struct Row {
        const char* tag;
        std::optional<CategoryBot> bot;
        Sounds sounds;
        int hitPointsLost;
        bool stops;
        bool finishes;
        // Seconds from the contact to the reported loss; empty when no result may come in the time
        // watched.
        std::optional<double> lossAfter;
        bool crash;  // a crash burst where the car stands
        bool wreck;  // the death emotion over the car
    };
    const Row rows[] = {
        {"Obstacle_B", {}, {}, 1, true, false, 1.0, false, true},
        {"Obstace_Pool", {}, {}, 1, false, true, 2.0, false, false},
        {"Player", {}, {"crashSfx", "fireSfx"}, 1, true, false, 1.0, true, true},
        {"Obstacle_A", CategoryBot::People, {"humanSfx"}, 1, false, false, {}, true, false},
        {"Obstacle_A", CategoryBot::Car, {"crashSfx", "fireSfx"}, 1, false, false, {}, true, false},
        {"Obstacle_A", CategoryBot::Police, {"crashSfx", "fireSfx"}, 1, false, false, {}, true, false},
        {"Obstacle_A", CategoryBot::Ambulance, {"crashSfx", "fireSfx"}, 1, false, false, {}, true, false},
        {"Obstacle_A", CategoryBot::PoliceFollow, {"crashSfx", "fireSfx"}, 1, false, false, {}, true, false},
        {"Obstacle_A", CategoryBot::Bike, {}, 0, false, false, {}, false, false},
        {"Shop", {}, {}, 0, false, false, {}, false, false},
        {"Target", {}, {}, 0, false, true, {}, false, false},  // another category's destination
        {"Map", {}, {}, 0, false, false, {}, false, false},
        {"Road", {}, {}, 0, false, false, {}, false, false},
        {"House", {}, {}, 0, false, false, {}, false, false},
        {"Land", {}, {}, 0, false, false, {}, false, false},
        {"LightTraffic", {}, {}, 0, false, false, {}, false, false},
        {"CrossObstacle", {}, {}, 0, false, false, {}, false, false},
        {"Crosswalk", {}, {}, 0, false, false, {}, false, false},
        {"Point", {}, {}, 0, false, false, {}, false, false},
        {"Untagged", {}, {}, 0, false, false, {}, false, false},
        {"player", {}, {}, 0, false, false, {}, false, false},  // tags are case-sensitive
        {"obstacle_b", {}, {}, 0, false, false, {}, false, false},
    };
    for (const Row& row : rows) {
        const std::string label =
            std::string(row.tag) + (row.bot ? " " + std::string(CategoryBotName(*row.bot)) : "");
        // A new world for each row, because lost hit points, a finished car or a pending loss
        // would change what the next contact does.
        TriggerWorld w(TriggerWorld::Cars(1));
        // A bot needs a controller that carries its category, and a shop or target needs a Shop
        // component; the other tags are bare objects. The only car is of category ShopA, so ShopC
        // makes both destinations foreign to it: the shop loads nothing and the target finishes
        // the car without counting an arrival.
        engine::SceneObject& other = row.bot ? w.Bot(*row.bot)
                                     : std::string(row.tag) == "Shop" || std::string(row.tag) == "Target"
                                         ? w.Destination(row.tag, PointCategory::ShopC)
                                         : w.Thing(row.tag);
        // Taken after the object is made and just before the contact, so that only sounds from the
        // contact are listed.
        const size_t mark = w.SoundMark();
        // Called directly, with an object far away and without a collider, so the row tests the
        // decision alone and not the physics step.
        w.Trigger().CheckCodition(other);
        EXPECT_EQ(w.SoundsSince(mark), row.sounds) << label;
        EXPECT_EQ(w.Info().Player_HP(), 2 - row.hitPointsLost) << label;
        EXPECT_EQ(w.Info().Speed(), row.stops ? 0.0f : 2.0f) << label;
        EXPECT_EQ(w.Info().IsFinish(), row.finishes) << label;
        EXPECT_EQ(w.Info().UIHealthPoint()->activeSelf(), row.hitPointsLost > 0) << label;
        // The burst must be there before any tick, whereas the death emotion is checked further
        // down, after time has passed, because it appears on a later frame.
        EXPECT_EQ(w.engine.Find("AnimCrash") != nullptr, row.crash) << label;

        // The window is longer than the longest delay in the table, the 2 s of the pool, so a row
        // that expects no loss is watched past the time at which any other row reports one.
        const std::optional<double> loss = w.SecondsToResult(2.5);
        ASSERT_EQ(loss.has_value(), row.lossAfter.has_value()) << label;
        if (loss) {
            // The result is noticed on the first tick at or after the delay, so it may be up to
            // one frame late; the small extra absorbs rounding.
            EXPECT_NEAR(*loss, *row.lossAfter, kFrame + 1e-6) << label;
            EXPECT_FALSE(w.results.entries.front().isWin) << label;
            // A loss carries -1 in place of the star and coin counts, which keeps it apart from a
            // real count of zero.
            EXPECT_EQ(w.results.entries.front().stars, -1) << label;
            EXPECT_EQ(w.results.entries.front().coins, -1) << label;
        }
        EXPECT_EQ(HasChild(*w.Vehicle(0), "AnimDeathEmotion"), row.wreck) << label;
        EXPECT_FALSE(HasChild(*w.Vehicle(0), "AnimLoseEmotion")) << label;
    }
}

TEST(TriggerController, PickupsAreTalliedAndRemovedButPickupPointsStay) {
    struct Row {
        const char* tag;
        Sounds sounds;
        int coins, stars, keys;
    };
    const Row rows[] = {
        {"Star", {"getStarSfx"}, 0, 1, 0},
        {"Coin", {"earnCoinSfx"}, 5, 0, 0},
        {"Key", {}, 0, 0, 1},
    };
    for (const Row& row : rows) {
        TriggerWorld w(TriggerWorld::Cars(1));
        // A handle, not a reference, because the pickup is gone after the tick; the handle then
        // tests false, where a reference would dangle.
        engine::Handle<engine::SceneObject> pickup = &w.Thing(row.tag);
        const size_t mark = w.SoundMark();
        w.Trigger().CheckCodition(*pickup);
        w.engine.Tick();
        EXPECT_FALSE(pickup) << row.tag;
        EXPECT_EQ(w.SoundsSince(mark), row.sounds) << row.tag;
        EXPECT_EQ(w.Tally().Coins(), row.coins) << row.tag;
        EXPECT_EQ(w.Tally().Stars(), row.stars) << row.tag;
        EXPECT_EQ(w.Tally().Keys(), row.keys) << row.tag;
        EXPECT_EQ(w.Info().Player_HP(), 2) << row.tag;
        // Collecting alone decides nothing, so no result may follow, not even after the star that
        // a win needs.
        EXPECT_FALSE(w.SecondsToResult(1)) << row.tag;
    }

    // A pickup point loads every car of its category that arrives unloaded, and stays.
    TriggerWorld w({{{-1.5f, -3, 0}, PointCategory::ShopB, false},
                    {{0, -3, 0}, PointCategory::ShopB, false},
                    {{1.5f, -3, 0}, PointCategory::ShopA, false}});
    engine::SceneObject& shop = w.Destination("Shop", PointCategory::ShopB);
    // All three cars start unloaded. The first two match the shop's category and are loaded one
    // after the other, so serving a car does not use the shop up; the third is of ShopA and leaves
    // as it came.
    for (int car = 0; car < 3; ++car) w.Trigger(car).CheckCodition(shop);
    w.engine.Tick();
    EXPECT_TRUE(w.DeliveryOf(0).IsReceisve());
    EXPECT_TRUE(w.DeliveryOf(1).IsReceisve());
    EXPECT_FALSE(w.DeliveryOf(2).IsReceisve());
    EXPECT_TRUE(shop.activeSelf() && !shop.isDestroyed());
}

// A bot moved onto the waiting car: the contact comes through the physics step.
engine::SceneObject& BotOnto(TriggerWorld& w, CategoryBot category) {
    // The bot is made well away from the car and ticked once there, so the contact begins with the
    // move and not with its creation. Nothing has touched yet when the helper returns: the caller
    // must tick until the hit shows.
    engine::SceneObject& bot = w.Bot(category, {5, 5, 0});
    auto& box = bot.AddComponent<engine::BoxCollider2D>();
    box.SetSize({0.4f, 0.4f});
    box.SetIsTrigger(true);
    w.engine.Tick();
    const engine::Vec3 car = w.Vehicle(0)->transform().position();
    bot.transform().SetPosition(car + engine::Vec3{0.3f, 0.2f, 0});
    return bot;
}

TEST(TriggerController, TwoHitPointsSurviveOneBotHitAndTheSecondWrecks) {
    TriggerWorld w(TriggerWorld::Cars(1));
    const engine::Vec3 car = w.Vehicle(0)->transform().position();
    BotOnto(w, CategoryBot::Car);
    PlayerInfo& info = w.Info();
    ASSERT_TRUE(TickUntil(w, [&] { return info.Player_HP() == 1; }));
    EXPECT_EQ(info.HPLostText()->text(), "-1");
    EXPECT_TRUE(info.UIHealthPoint()->activeSelf());
    // The label sits on the bot's collider at its point nearest the car: the bot's 0.4 box stood 0.3 to
    // the right of the car's centre and 0.2 above it, so its nearest point is 0.1 right, level with it.
    const engine::Vec3 nearest = car + engine::Vec3{0.1f, 0, 0};
    EXPECT_NEAR(w.Trigger().pointContact.x, nearest.x, 1e-4f);
    EXPECT_NEAR(w.Trigger().pointContact.y, nearest.y, 1e-4f);
    EXPECT_EQ(w.Trigger().pointContact.z, 0);
    EXPECT_NEAR(info.HPLostText()->transform().position().x, nearest.x, 1e-4f);
    EXPECT_NEAR(info.HPLostText()->transform().position().y, nearest.y, 1e-4f);
    // With a hit point left the car drives on at full speed; the hit that takes the last one stops
    // it.
    EXPECT_EQ(info.Speed(), 2.0f);
    EXPECT_TRUE(info.DizzyObject()->activeSelf());  // a hurt car shows it is one hit from a wreck
    // A repeated hit from the same contact would take the last point and report a loss 1 s later,
    // which falls inside this window.
    EXPECT_FALSE(w.SecondsToResult(1.5));

    BotOnto(w, CategoryBot::People);
    ASSERT_TRUE(TickUntil(w, [&] { return info.Player_HP() == 0; }));
    EXPECT_EQ(info.Speed(), 0.0f);
    EXPECT_FALSE(HasChild(*w.Vehicle(0), "AnimDeathEmotion"));  // the next frame
    const std::optional<double> loss = w.SecondsToResult(2);
    EXPECT_TRUE(HasChild(*w.Vehicle(0), "AnimDeathEmotion"));
    ASSERT_TRUE(loss);
    // The delay starts during the tick that made the contact, but the measuring starts after it,
    // so two frames are allowed instead of one.
    EXPECT_NEAR(*loss, 1.0, 2 * kFrame);
    EXPECT_FALSE(w.SecondsToResult(1.5));  // reported once
    EXPECT_EQ(w.results.entries.size(), 1u);
}

TEST(TriggerController, AWreckBurnsAndAHurtCarStopsLookingDizzy) {
    TriggerWorld w(TriggerWorld::Cars(1));
    // The first hit leaves one of two points, the state in which the dizzy mark shows.
    w.Trigger().CheckCodition(w.Bot(CategoryBot::Car));
    ASSERT_TRUE(w.Info().DizzyObject()->activeSelf());
    // Takes the last point as well as stopping the car, so the dizzy mark has to give way to fire
    // and smoke.
    w.Trigger().CheckCodition(w.Thing("Obstacle_B"));
    // The effects of a wreck need not appear in the frame of the contact, so they are looked for
    // two frames later.
    w.engine.Tick();
    w.engine.Tick();
    engine::SceneObject& car = *w.Vehicle(0);
    EXPECT_TRUE(HasChild(car, "AnimFire"));
    EXPECT_FALSE(w.Info().DizzyObject()->activeSelf());
    EXPECT_TRUE(w.Info().AnimSmoke()->GetComponent<engine::ParticleEmitter>()->isEmitting());
    EXPECT_LT(car.GetComponent<engine::SpriteRenderer>()->color().r, 0.6f);  // charred
}

TEST(TriggerController, CrashBetweenPlayerCarsWrecksBothAndShakesTheCameraOnce) {
    TriggerWorld w(TriggerWorld::Cars(2));
    // Drive car 1 onto car 0.
    w.Vehicle(1)->transform().SetPosition(w.Vehicle(0)->transform().position() + engine::Vec3{0.3f, 0, 0});
    // Moving the car makes no contact by itself, so a mark set here still comes before the sounds
    // of the crash.
    const size_t mark = w.SoundMark();
    // Waits for car 0 only. No tick follows before the checks on both cars, so car 1 must have
    // been wrecked by the same moment, which is why the two sounds are expected twice.
    ASSERT_TRUE(TickUntil(w, [&] { return w.Info(0).Speed() == 0; }));
    EXPECT_EQ(w.SoundsSince(mark), (Sounds{"crashSfx", "fireSfx", "crashSfx", "fireSfx"}));
    CameraShake* shake = CameraShake::Instance();
    ASSERT_TRUE(shake && shake->isShaking);
    for (int car = 0; car < 2; ++car) {
        EXPECT_EQ(w.Info(car).Speed(), 0.0f);
        // Hitting another player car wrecks at once, yet costs a single point: the cars stop with
        // one of their two points left.
        EXPECT_EQ(w.Info(car).Player_HP(), 1);
        EXPECT_EQ(w.Info(car).HPLostText()->text(), "-1");
    }
    // One shake of 0.3 s, not two running on.
    int shakingFrames = 0;
    // The cap ends the loop if the flag never clears, and the 60 frames counted then fail the
    // check below.
    while (shake->isShaking && shakingFrames < 60) {
        w.engine.Tick();
        ++shakingFrames;
    }
    // 0.3 s is 18 frames, so 16 to 20 pass. A second shake started later and left to run on would
    // go past that.
    EXPECT_NEAR(shakingFrames * kFrame, 0.3, 2 * kFrame);
    // This stops at the first new result, so finding two entries means that both cars reported
    // their own loss in the same tick.
    w.SecondsToResult(1);
    EXPECT_EQ(w.results.entries.size(), 2u);
    for (const auto& r : w.results.entries) EXPECT_FALSE(r.isWin);
}

TEST(TriggerController, ABotHitShakesEvenWhileAShakeRuns) {
    TriggerWorld w(TriggerWorld::Cars(1));
    CameraShake* shake = CameraShake::Instance();
    w.Trigger().CheckCodition(w.Bot(CategoryBot::Car));
    // Six frames are 0.1 s, which leaves the first shake 0.15 s, or about nine frames, to run when
    // the second one starts.
    for (int i = 0; i < 6; ++i) w.engine.Tick();
    w.Trigger().CheckCodition(w.Bot(CategoryBot::People));  // wrecks: both shakes run, 0.25 s each
    int frames = 0;
    while (shake->isShaking && frames < 60) {
        w.engine.Tick();
        ++frames;
    }
    // The first shake ends first and clears the flag while the second goes on moving the camera.
    EXPECT_NEAR(frames * kFrame, 0.25 - 6 * kFrame, 2 * kFrame);
    // The second shake began six frames after the first and so has about six left, with the camera
    // still away from its place.
    EXPECT_NE(shake->transform().localPosition(), shake->originalPosition);
    // Twenty frames outlast what remains of the second shake. The camera must then be back exactly
    // where it started, so overlapping shakes may not take a shaken position as their origin.
    for (int i = 0; i < 20; ++i) w.engine.Tick();
    EXPECT_EQ(shake->transform().localPosition(), shake->originalPosition);
}

TEST(TriggerController, WaterSinksTheCarAsItDrivesOnAndLosesAfterTwoSeconds) {
    TriggerWorld w(TriggerWorld::Cars(1));
    // Lies straight ahead of the car, which starts at y -3: with a height of 0.6 around -1.5, the
    // water spans y -1.8 to -1.2.
    engine::SceneObject& pond = w.Thing("Obstace_Pool", {-1.5f, -1.5f, 0});
    auto& box = pond.AddComponent<engine::BoxCollider2D>();
    box.SetSize({1.2f, 0.6f});
    box.SetIsTrigger(true);
    std::vector<engine::Vec3> path;
    // Twenty-one points 0.3 apart lead from y -3 to 3, so there is road left beyond the water for
    // the car to keep driving while it sinks.
    for (int i = 0; i <= 20; ++i) path.push_back({-1.5f, -3 + 0.3f * i, 0});
    w.FollowerOf(0).SetPath(path);

    PlayerInfo& info = w.Info();
    engine::SpriteRenderer& sprite = *w.Vehicle(0)->GetComponent<engine::SpriteRenderer>();
    while (!info.IsFinish() && w.engine.clock().time() < 5) w.engine.Tick();
    // The loop above also gives up at 5 s, and the times below mean nothing unless the car really
    // touched the water.
    ASSERT_TRUE(info.IsFinish());
    // Zero point for the times that follow, read after the tick in which the car was seen to
    // finish.
    const double t0 = w.engine.clock().time();
    EXPECT_EQ(info.Player_HP(), 1);
    EXPECT_EQ(info.Speed(), 2.0f);
    const engine::Vec3 sankAt = w.Vehicle(0)->transform().position();

    // The splash removes itself once its clip has played: its place is read when it appears.
    std::optional<engine::Vec3> splashAt;
    double splashAfter = 0, lossAfter = 0;
    engine::Vec3 carAtSplash;
    // Runs a little past the 2 s at which the loss is due, so a late one is still recorded and
    // fails on its time.
    while (w.engine.clock().time() - t0 < 2.2) {
        const size_t results = w.results.entries.size();
        w.engine.Tick();
        const double t = w.engine.clock().time() - t0;
        // The car vanishes in one step at about 0.5 s. The frames between 0.45 and 0.52 are left
        // unchecked, because the switch may fall on either side of a tick.
        if (t < 0.45) {
            EXPECT_EQ(sprite.color().a, 1.0f) << t;
        } else if (t > 0.52) {
            EXPECT_EQ(sprite.color().a, 0.0f) << t;
        }
        // Only the first sighting is kept, together with the car's place in that same frame,
        // because the car moves on and the splash later disappears.
        if (engine::SceneObject* splash = w.engine.Find("AnimTouchWater"); splash && !splashAt) {
            splashAt = splash->transform().position();
            splashAfter = t;
            carAtSplash = w.Vehicle(0)->transform().position();
        }
        // Zero stands for no loss seen yet, so a further result could not overwrite the first
        // time.
        if (w.results.entries.size() > results && lossAfter == 0) lossAfter = t;
    }
    EXPECT_GT(w.Vehicle(0)->transform().position().y, sankAt.y + 1);  // kept driving
    ASSERT_TRUE(splashAt);
    EXPECT_NEAR(splashAfter, 0.6, kFrame + 1e-6);
    EXPECT_NEAR(splashAt->y, carAtSplash.y, 0.05f);
    // The splash belongs where the car is when it appears, not where it touched the water: in 0.6
    // s at speed 2 the car has gone about 1.2 further.
    EXPECT_GT(splashAt->y, sankAt.y + 0.5f);
    EXPECT_NEAR(lossAfter, 2.0, kFrame + 1e-6);
    EXPECT_FALSE(HasChild(*w.Vehicle(0), "AnimLoseEmotion"));  // finished in the water
}

// Arrivals at destinations, played as a sequence of contacts on a level of two cars (ShopA, ShopB).
TEST(TriggerController, TheLastArrivalDecidesTheLevel) {
    enum class Do { Star, Coin, Unload0, Unload1, AtoA, BtoB, BtoA, AtoB };
    struct Result {
        bool isWin;
        int stars, coins;
        bool operator==(const Result&) const = default;
    };
    struct Case {
        const char* name;
        std::vector<Do> steps;
        std::vector<Result> results;
        int point, lineFinish;
    };
    // A win adds 10 coins to those collected, so three coins give 3 * 5 + 10 = 25 and none give
    // 10. Only the arrival that completes the count has its package checked: unloading car 1,
    // which arrives last, loses, while unloading car 0 still wins. In the last row the win has
    // already been reported, and the wrong destination adds a loss after it without changing
    // either count.
    const Case cases[] = {
        {"both delivered with a star", {Do::Star, Do::AtoA, Do::BtoB}, {{true, 1, 10}}, 2, 2},
        {"three coins make 25",
         {Do::Star, Do::Coin, Do::Coin, Do::Coin, Do::AtoA, Do::BtoB},
         {{true, 1, 25}},
         2,
         2},
        {"no star", {Do::AtoA, Do::BtoB}, {{false, -1, -1}}, 2, 2},
        {"the last car without its package",
         {Do::Star, Do::Unload1, Do::AtoA, Do::BtoB},
         {{false, -1, -1}},
         2,
         2},
        {"an earlier car without its package",
         {Do::Star, Do::Unload0, Do::AtoA, Do::BtoB},
         {{true, 1, 10}},
         2,
         2},
        {"another category's destination counts nothing", {Do::Star, Do::BtoA}, {}, 0, 0},
        {"a second arrival at a counted destination", {Do::Star, Do::AtoA, Do::AtoA}, {}, 1, 1},
        {"another destination once the count is complete",
         {Do::Star, Do::AtoA, Do::BtoB, Do::AtoB},
         {{true, 1, 10}, {false, -1, -1}},
         2,
         2},
    };
    for (const Case& c : cases) {
        TriggerWorld w(TriggerWorld::Cars(2));
        // Made once per case and used by all its steps, so that a destination closed by one
        // arrival is still closed for the next.
        engine::SceneObject& targetA = w.Destination("Target", PointCategory::ShopA);
        engine::SceneObject& targetB = w.Destination("Target", PointCategory::ShopB);
        for (Do step : c.steps) {
            switch (step) {
                case Do::Star:
                    // Car 0 takes the star and car 1 the coins, yet one result carries both, since
                    // the cars share the level's tally.
                    w.Trigger(0).CheckCodition(w.Thing("Star"));
                    break;
                case Do::Coin:
                    w.Trigger(1).CheckCodition(w.Thing("Coin"));
                    break;
                case Do::Unload0:
                    // The cars start loaded, so a missing package has to be made by taking it away
                    // before the arrival.
                    w.DeliveryOf(0).SetIsReceisve(false);
                    break;
                case Do::Unload1:
                    w.DeliveryOf(1).SetIsReceisve(false);
                    break;
                case Do::AtoA:
                    w.Trigger(0).CheckCodition(targetA);
                    break;
                case Do::BtoB:
                    w.Trigger(1).CheckCodition(targetB);
                    break;
                case Do::BtoA:
                    w.Trigger(1).CheckCodition(targetA);
                    break;
                case Do::AtoB:
                    w.Trigger(0).CheckCodition(targetB);
                    break;
            }
            w.engine.Tick();
        }
        std::vector<Result> results;
        for (const auto& r : w.results.entries) results.push_back({r.isWin, r.stars, r.coins});
        // Comparing the whole list also catches a result reported twice, too early or in the wrong
        // order.
        EXPECT_EQ(results, c.results) << c.name;
        EXPECT_EQ(w.Tally().Point(), c.point) << c.name;
        EXPECT_EQ(w.map().LineFinish(), c.lineFinish) << c.name;
    }
}

TEST(TriggerController, AnArrivalStopsTheCarAndClosesTheDestination) {
    TriggerWorld w(TriggerWorld::Cars(2));
    engine::SceneObject& targetA = w.Destination("Target", PointCategory::ShopA);
    w.Trigger(0).CheckCodition(targetA);
    EXPECT_EQ(w.Info(0).Speed(), 0.0f);
    EXPECT_TRUE(w.Info(0).IsFinish());
    // Once closed, the destination gives nothing more: in the sequences above, a second arrival
    // there leaves the count at 1.
    EXPECT_FALSE(targetA.GetComponent<Shop>()->IsTrigger());
    // A car at another category's destination is finished, not stopped, and the destination stays open.
    engine::SceneObject& targetC = w.Destination("Target", PointCategory::ShopC);
    w.Trigger(1).CheckCodition(targetC);
    EXPECT_TRUE(w.Info(1).IsFinish());
    EXPECT_EQ(w.Info(1).Speed(), 2.0f);
    EXPECT_TRUE(targetC.GetComponent<Shop>()->IsTrigger());
}

TEST(TriggerController, AWinStopsTheVehicleSoundsFiresTheConfettiAndSavesTheKeys) {
    struct Case {
        int keys;
        std::optional<std::string> saved;
        std::string savedAfter;
    };
    const Case cases[] = {
        {1, "2", "3"},
        {0, "5", "5"},  // no key this level: the counter stays
        {1, std::nullopt, "1"},
        {1, "many", "1"},  // a counter that does not parse counts as 0
    };
    for (const Case& c : cases) {
        // Must come before the save below, because building the world is what installs the store
        // that the save goes to.
        TriggerWorld w(TriggerWorld::Cars(1));
        if (c.saved) DataPrefs::SaveData(Util::DataUtils::KeyStorageData, *c.saved);
        for (int i = 0; i < c.keys; ++i) w.Trigger().CheckCodition(w.Thing("Key"));
        w.Trigger().CheckCodition(w.Thing("Star"));
        // The raw call count is used because the stops are wanted here, and the fixture's list of
        // sounds holds only those that were started.
        const size_t mark = w.audio.nullBackend()->calls().size();
        // With one car in the level this arrival completes the count, and the star collected
        // before it makes it a win.
        w.Trigger().CheckCodition(w.Destination("Target", PointCategory::ShopA));
        // The keys wait for the win's commit when its popup shows: a save before it keeps none of them.
        EXPECT_EQ(Util::SavedEntries::KeyCounterText(), c.saved.value_or("")) << c.keys;
        // No tick has run since the arrival, so the win must be reported within the contact itself
        // and not after a delay as a wreck is.
        ASSERT_EQ(w.results.entries.size(), 1u);
        EXPECT_TRUE(w.results.entries[0].isWin);
        EXPECT_EQ(w.results.entries[0].stars, 1);
        EXPECT_EQ(w.results.entries[0].coins, 10);
        int stops = 0;
        for (size_t i = mark; i < w.audio.nullBackend()->calls().size(); ++i)
            stops += w.audio.nullBackend()->calls()[i].kind == engine::AudioCall::Kind::Stop;
        EXPECT_GT(stops, 0);
        auto* particles = w.engine.FindObjectOfType<ParticleManager>();
        ASSERT_TRUE(particles && particles->particleWinLeft && particles->particleWinRight);
        EXPECT_GT(particles->particleWinLeft->particleCount(), 0);
        EXPECT_GT(particles->particleWinRight->particleCount(), 0);
        // A save in the moment before the popup (a settings switch, a quit) stores no key of this win.
        ASSERT_TRUE(engine::PrefsStore::Current().Save());
        for (int i = 0; i < 120; ++i) w.engine.Tick();  // past the 1.5 s of the slower, bonus popup
        EXPECT_EQ(Util::SavedEntries::KeyCounterText(), c.savedAfter) << c.keys;
    }
}

TEST(TriggerController, TheBonusPopupNeedsThreeSavedKeysAndAKeyThisLevel) {
    struct Case {
        const char* saved;  // as read back after this level's keys were added
        int keysThisLevel;
        bool bonus;
    };
    // The saved text already includes this level's keys: 3 with one new key means that 2 were
    // stored before. Both conditions must hold, so 5 without a new key fails, and so does 2 with
    // one. Empty, unreadable and negative texts never reach three.
    const Case cases[] = {
        {"3", 1, true},  {"7", 2, true}, {"3", 0, false},     {"5", 0, false},
        {"2", 1, false}, {"", 1, false}, {"three", 1, false}, {"-4", 1, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EarnsBonusPopup(c.saved, c.keysThisLevel), c.bonus) << c.saved << " " << c.keysThisLevel;
}

TEST(TriggerController, TheLoseEmotionShowsOnlyOverACarThatDidNotFinish) {
    for (bool finished : {false, true}) {
        TriggerWorld w(TriggerWorld::Cars(1));
        // Set before the routine starts, so the flag is in place whenever the routine reads it.
        w.Info().SetIsFinish(finished);
        w.Trigger().StartRoutine(w.Trigger().DisplayAnimLose(0.5f));
        // The delay of 0.5 s is 30 frames, so after 29 nothing may show yet. The two ticks that
        // follow take it past the delay with one frame to spare for rounding.
        for (int i = 0; i < 29; ++i) w.engine.Tick();
        EXPECT_FALSE(HasChild(*w.Vehicle(0), "AnimLoseEmotion"));
        w.engine.Tick();
        w.engine.Tick();
        EXPECT_EQ(HasChild(*w.Vehicle(0), "AnimLoseEmotion"), !finished);
    }
}

}  // namespace
