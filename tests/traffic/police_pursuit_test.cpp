// The pursuit in a level scene: the target follows the offender's category while the round has a car to
// chase, and the level's tear-down stops both the ordinary bots and the pursuit.
#include <gtest/gtest.h>

#include "outcome/trigger_fixture.h"
#include "traffic/police_behaviour.h"

namespace {

using trigger_fixture::TriggerWorld;

engine::TemplateRef PoliceTemplate(engine::Engine& engine) {
    return engine.templates().Register("test_police", [](engine::SceneObject& root) {
        root.SetTag("Obstacle_A");
        root.AddComponent<BotCarController>().categoryBot = CategoryBot::PoliceFollow;
    });
}

TEST(PolicePursuit, TheTargetFollowsTheOffendersCategoryUntilTheRoundIsDone) {
    TriggerWorld w(TriggerWorld::Cars(2));
    auto& police = w.engine.activeScene().CreateObject("Pursuit").AddComponent<PoliceBehaviour>();
    police.SetCurrentPositionPlayer_1({1, 2, 0});
    police.SetCurrentPositionPlayer_2({3, 4, 0});
    const PointCategory categories[] = {PointCategory::ShopA, PointCategory::ShopB, PointCategory::ShopC};
    const engine::Vec3 expected[] = {{1, 2, 0}, {3, 4, 0}, {0, 0, 0}};  // ShopC is left where it is
    engine::SceneObject* targets[3];
    for (int i = 0; i < 3; ++i) {
        targets[i] = &w.engine.activeScene().CreateObject("Target");
        police.StartRoutine(police.UpdatePlayerPosition(categories[i], targets[i]));
    }
    w.engine.Tick();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(targets[i]->transform().position(), expected[i]) << i;

    w.map().SetLineFinish(2);  // both cars are done: nobody to chase
    police.SetCurrentPositionPlayer_1({-1, -1, 0});
    w.engine.Tick();
    EXPECT_EQ(targets[0]->transform().position(), expected[0]);
}

TEST(PolicePursuit, TearDownStopsTheLevelsBotsAndThePursuitBoth) {
    struct Case {
        const char* what;
        bool withRoute;
    };
    for (const Case& c : {Case{"a car is sent", true}, Case{"no route for the bar", false}}) {
        SCOPED_TRACE(c.what);
        TriggerWorld w(TriggerWorld::Cars(1));
        engine::SceneObject& bots = w.engine.activeScene().CreateObject("BotCarGroup");
        w.map().SetBotCarGroup(&bots);
        auto& police = w.engine.activeScene().CreateObject("Pursuit").AddComponent<PoliceBehaviour>();
        if (c.withRoute) {
            police.policeCarDataList.resize(1);
            police.policeCarDataList[0].botCarTemplate = PoliceTemplate(w.engine);
            police.policeCarDataList[0].waypoints->push_back(
                &w.engine.activeScene().CreateObject("Waypoint"));
        }
        police.beginInitializeBot(StopBarDirection::stopBarHorizontal, PointCategory::ShopA);
        w.engine.Tick();
        engine::SceneObject* pursuit = w.map().BotCarGroup();
        ASSERT_NE(pursuit, nullptr);
        EXPECT_EQ(pursuit->name(), "CarFollow");  // the pursuit's group replaces the reference either way
        EXPECT_EQ(police.Initialize, c.withRoute);
        EXPECT_EQ(pursuit->ChildCount(), c.withRoute ? 1u : 0u);

        w.map().DestroyMap();
        EXPECT_FALSE(pursuit->activeSelf());
        EXPECT_FALSE(bots.activeSelf());  // not left driving and sounding behind the result popup
    }
}

}  // namespace
