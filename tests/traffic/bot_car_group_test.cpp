/*
 * Checks how bot records become bots in the scene, first with records built by hand and then with
 * routes parsed from a level map. In the first test a BotCarGroup receives its records while its
 * holder is inactive, and one tick after activation the usable ones stand under an object named
 * BotCarGroup. The second test takes the longer path: JSON map, LevelLoader, instantiated level,
 * BotCarDataFromLevel, then the same spawner. Both register the test_bot template first, because
 * the records refer to templates looked up by name.
 */
#include <gtest/gtest.h>

#include "content/level_classes.h"
#include "content/level_fixture.h"
#include "content/level_loader.h"
#include "platform/core/log.h"
#include "traffic/bot_car_group.h"
#include "traffic/traffic_fixture.h"

using engine::SceneObject;
using engine::Vec3;
using traffic_fixture::TrafficWorld;

namespace {

// A minimal bot: a sprite and a controller that starts with its own category and delay.
void RegisterTestBot(engine::Engine& engine) {
    engine.templates().Register("test_bot", [](SceneObject& root) {
        root.SetTag("Obstacle_A");
        root.AddComponent<engine::SpriteRenderer>();
        auto& controller = root.AddComponent<BotCarController>();
        controller.categoryBot = CategoryBot::Car;
        controller.timeDelayStart = 7;
    });
    engine.templates().Register("no_controller", [](SceneObject&) {});
}

TEST(BotCarGroup, SpawnsEachBotOnItsFirstWaypointAtTheEndOfTheFirstFrame) {
    TrafficWorld world;
    RegisterTestBot(world.engine());
    auto route = world.Route({{2, 3}, {4, 3}});
    auto shortRoute = world.Route({{-1, -1}});

    SceneObject& holder = world.scene().CreateObject("Level");
    // The holder stays inactive while the group is filled, so the component does not wake up with
    // an empty list.
    holder.SetActive(false);
    auto& group = holder.AddComponent<BotCarGroup>();
    BotCarData skipped;  // no template
    skipped.waypoints = route;
    BotCarData plain;
    plain.botCarTemplate = world.engine().templates().Find("test_bot");
    plain.waypoints = route;
    plain.moveSpeed = 2.5f;
    BotCarData overridden = plain;
    overridden.waypoints = shortRoute;
    // Zero is a real override here: the bot must end up with 0 and not with the template's 7, so
    // an unset delay has to differ from 0.
    overridden.timeDelayStart = 0;
    overridden.categoryBot = CategoryBot::Police;
    BotCarData withoutWaypoints;
    withoutWaypoints.botCarTemplate = plain.botCarTemplate;
    group.botCarDataList = {skipped, plain, overridden, withoutWaypoints};
    engine::LogCapture log;
    holder.SetActive(true);

    // Activation alone spawns nothing; the group object appears during the tick that follows.
    EXPECT_EQ(world.scene().Find("BotCarGroup"), nullptr);
    world.engine().Tick();
    SceneObject* spawned = world.scene().Find("BotCarGroup");
    ASSERT_NE(spawned, nullptr);
    // Four records give two bots, since the first has no template and the last has no waypoint.
    // The warning speaks of entry 3, so the index is the position in the list, counting the
    // skipped first record.
    ASSERT_EQ(spawned->ChildCount(), 2u);
    EXPECT_TRUE(log.Contains("entry 3 ('test_bot') has no first waypoint"));

    auto* first = spawned->Child(0)->GetComponent<BotCarController>();
    auto* second = spawned->Child(1)->GetComponent<BotCarController>();
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->transform().position(), Vec3(2, 3, 0));
    EXPECT_EQ(first->transform().rotation(), 0);
    EXPECT_EQ(first->MoveSpeed(), 2.5f);
    EXPECT_EQ(first->CategoryBot(), CategoryBot::Car);
    EXPECT_EQ(first->timeDelayStart, 7);
    EXPECT_EQ(second->transform().position(), Vec3(-1, -1, 0));
    EXPECT_EQ(second->CategoryBot(), CategoryBot::Police);
    EXPECT_EQ(second->timeDelayStart, 0);
    EXPECT_EQ(first->currentWaypointIndex, 0);  // its first tick is the next frame

    // The bot follows the record's very list: a waypoint added later is on its route.
    route->push_back(&world.scene().CreateObject("Late"));
    // The route began with two points, so a shared list now reads three where a copied one would
    // still read two.
    EXPECT_EQ(first->waypoints()->size(), 3u);

    // The bot already stands on waypoint 0, so its first tick moves the index on to 1.
    world.engine().Tick();
    EXPECT_EQ(first->currentWaypointIndex, 1);
    world.engine().TickFrames(5);
    EXPECT_EQ(world.scene().FindGameObjectsWithTag("Obstacle_A").size(), 2u);  // spawned once only
}

TEST(BotCarGroup, LevelRoutesBecomeBotRecords) {
    using namespace level_fixture;
    TrafficWorld world;
    RegisterTestBot(world.engine());
    content::RegisterLevelTemplates(world.engine().templates());

    json map = ValidMap();
    auto route = [](int id, double x, double y, json props) {
        json r = Point(id, "BotRoute", x, y, std::move(props));
        // The point object is turned into a polyline, whose points are offsets from the object's
        // own x and y: 128 px to the right, then 64 px down.
        r.erase("point");
        r["polyline"] = json::array({{{"x", 0}, {"y", 0}}, {{"x", 128}, {"y", 0}}, {{"x", 128}, {"y", 64}}});
        return r;
    };
    Objects(map).push_back(
        route(4, 64, 1024,
              {Prop("template", "string", "test_bot"), Prop("moveSpeed", "float", 3.5),
               Prop("timeDelayStart", "int", 4), Prop("categoryBot", "string", "Ambulance")}));
    Objects(map).push_back(route(5, 64, 512, {Prop("template", "string", "test_bot")}));
    content::LevelLoader loader;  // no template check: an unknown name reaches the spawn
    Objects(map).push_back(route(6, 64, 256, {Prop("template", "string", "ghost")}));
    content::LevelLoadResult level =
        loader.Parse(map.dump(), "routes.tmj", content::DefaultAssetsRoot() + "/levels");
    ASSERT_TRUE(level.errors.empty()) << level.errors[0].Text();
    SceneObject* root = world.scene().Instantiate(level.levelTemplate);
    ASSERT_NE(root, nullptr);

    engine::LogCapture log;
    // The route with the unknown template still yields a record, with a null template, so there
    // are three records in the order of the map.
    std::vector<BotCarData> data = BotCarDataFromLevel(*root);
    ASSERT_EQ(data.size(), 3u);
    EXPECT_TRUE(log.Contains("routes.tmj: object 6: no bot template named 'ghost'"));

    const BotCarData& full = data[0];
    ASSERT_NE(full.botCarTemplate, nullptr);
    EXPECT_EQ(full.botCarTemplate->name, "test_bot");
    EXPECT_FLOAT_EQ(full.moveSpeed, 3.5f);
    EXPECT_EQ(full.timeDelayStart, 4);
    EXPECT_EQ(full.categoryBot, CategoryBot::Ambulance);
    ASSERT_EQ(full.waypoints->size(), 3u);
    const Vec3 start = (*full.waypoints)[0]->transform().position();
    const Vec3 corner = (*full.waypoints)[1]->transform().position();
    const Vec3 end = (*full.waypoints)[2]->transform().position();
    EXPECT_NEAR(corner.x - start.x, 2, 1e-5);  // 128 px to the right: two tiles
    EXPECT_NEAR(corner.y - start.y, 0, 1e-5);
    EXPECT_NEAR(end.y - corner.y, -1, 1e-5);  // Tiled's y grows downwards

    EXPECT_FLOAT_EQ(data[1].moveSpeed, 1);
    // An empty optional leaves the template's own delay or category in place, so a missing
    // property must not turn into a stored 0.
    EXPECT_FALSE(data[1].timeDelayStart.has_value());
    EXPECT_FALSE(data[1].categoryBot.has_value());
    EXPECT_EQ(data[2].botCarTemplate, nullptr);

    // Handed to a spawner, the records put the bots on their routes.
    SceneObject& holder = world.scene().CreateObject("Spawner");
    holder.SetActive(false);
    holder.AddComponent<BotCarGroup>().botCarDataList = data;
    holder.SetActive(true);
    world.engine().Tick();
    SceneObject* spawned = world.scene().Find("BotCarGroup");
    ASSERT_NE(spawned, nullptr);
    ASSERT_EQ(spawned->ChildCount(), 2u);  // the ghost route is skipped
    EXPECT_EQ(spawned->Child(0)->transform().position(), start);
    EXPECT_EQ(spawned->Child(0)->GetComponent<BotCarController>()->CategoryBot(), CategoryBot::Ambulance);
}

}  // namespace
