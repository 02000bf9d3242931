// A crossing sends a walker across while its light is red: the walk takes the light's delay whatever its
// length, and the walker goes on arrival, on green, with the level, and stops walking once knocked.
#include <gtest/gtest.h>

#include <string>

#include "content/bot_templates.h"
#include "platform/assets/assets.h"
#include "traffic/bot_car_controller.h"
#include "traffic/cross_obstacle.h"
#include "traffic/light_traffic_controller.h"
#include "traffic/traffic_fixture.h"

namespace {

constexpr float kFrame = 0.125f;

struct CrossingWorld : traffic_fixture::TrafficWorld {
    // A light (delay 3 s) that turns red from green during play, and a crossing from `start` to `end`
    // that follows it.
    CrossingWorld(engine::Vec3 start, engine::Vec3 end) : TrafficWorld(kFrame) {
        auto& assets = engine().AddModule<engine::Assets>();
        content::RegisterBotTemplates(engine());
        engine::SceneObject& lightObject = scene().CreateObject("Light");
        lightObject.SetActive(false);
        lightObject.AddComponent<engine::SpriteRenderer>(
            assets.LoadSprite("LightStatus/greenTraffic.svg", 64));
        light = &lightObject.AddComponent<LightTrafficController>();
        lightObject.SetActive(true);

        level = &scene().CreateObject("Level");
        engine::SceneObject& far = level->AddChild("CrossingEnd");
        far.transform().SetPosition(end);
        engine::SceneObject& at = level->AddChild("CrossingStart");
        at.SetActive(false);
        at.transform().SetPosition(start);
        crossing = &at.AddComponent<HumanCrossObstacle>();
        crossing->humanTemplate = engine().templates().Find("person_1");
        crossing->crosswalk = &far;
        crossing->lightTraffic = &lightObject;
        at.SetActive(true);
    }
    engine::SceneObject* Walker() const { return crossing->humanObstacle.get(); }
    // Ticks until the light has turned red and its late tick has sent the walker.
    engine::SceneObject* AwaitWalker() {
        for (int i = 0; i < 100 && !Walker(); ++i) engine().Tick();
        return Walker();
    }
    double Now() { return engine().clock().time(); }

    LightTrafficController* light = nullptr;
    engine::SceneObject* level = nullptr;
    HumanCrossObstacle* crossing = nullptr;
};

TEST(Crossing, AWalkTakesTheRedPhaseWhateverItsLength) {
    for (float length : {2.0f, 7.0f}) {
        SCOPED_TRACE(length);
        CrossingWorld world({0, 0, 0}, {length, 0, 0});
        engine::SceneObject* walker = world.AwaitWalker();  // the late tick of the turn to red
        ASSERT_NE(walker, nullptr);
        const double start = world.Now();
        EXPECT_NEAR(world.crossing->moveSpeed, length / 3, 1e-5);
        while (world.Now() - start < 1.5 - 1e-9) world.engine().Tick();
        ASSERT_EQ(world.Walker(), walker);
        EXPECT_NEAR(walker->transform().position().x, length / 2, 1e-4);  // half way at half time
        while (world.Walker() && world.Now() - start < 4) world.engine().Tick();
        EXPECT_EQ(world.Walker(), nullptr);
        EXPECT_NEAR(world.Now() - start, 3, 1e-9);  // gone as the light turns green
        EXPECT_EQ(world.light->currentState, TrafficLightState::Green);
        EXPECT_FALSE(world.crossing->hasInstantiated);
    }
}

TEST(Crossing, GreenTearDownAndAKnockEachEndTheWalk) {
    {
        CrossingWorld world({0, 0, 0}, {4, 0, 0});
        ASSERT_NE(world.AwaitWalker(), nullptr);
        world.light->SetGreen();  // mid-crossing
        world.engine().Tick();
        EXPECT_EQ(world.Walker(), nullptr);
        EXPECT_TRUE(world.scene().FindGameObjectsWithTag("Obstacle_A").empty());
    }
    {
        CrossingWorld world({0, 0, 0}, {4, 0, 0});
        ASSERT_NE(world.AwaitWalker(), nullptr);
        world.level->SetActive(false);  // the level is torn down for the result popup
        world.engine().Tick();
        EXPECT_TRUE(world.scene().FindGameObjectsWithTag("Obstacle_A").empty());
    }
    {
        CrossingWorld world({0, 0, 0}, {4, 0, 0});
        engine::SceneObject* walker = world.AwaitWalker();
        ASSERT_NE(walker, nullptr);
        engine::SceneObject& car = world.PlayerCar({0, -5, 0});
        walker->GetComponent<BotCarController>()->OnTouchedBy(car);
        const float x = walker->transform().position().x;
        for (int i = 0; i < 4; ++i) world.engine().Tick();
        EXPECT_NEAR(walker->transform().position().x, x, 1e-4);  // knocked up the road, not along it
        EXPECT_GT(walker->transform().position().y, 0);
    }
}

TEST(Crossing, ACrossingOfNoLengthEndsEachWalkAtOnce) {
    CrossingWorld world({1, 1, 0}, {1, 1, 0});
    for (int i = 0; i < 40; ++i) world.engine().Tick();  // into the red phase
    ASSERT_EQ(world.light->currentState, TrafficLightState::Red);
    EXPECT_EQ(world.Walker(), nullptr);
    EXPECT_FALSE(world.crossing->hasInstantiated);
    EXPECT_TRUE(world.scene().FindGameObjectsWithTag("Obstacle_A").empty());
}

}  // namespace
