// The traffic objects of a level file: lights, stop bars, police routes and crossings are built with
// their components and links, and the checker refuses the ones that could not work.
#include <gtest/gtest.h>

#include <string>

#include "content/level_classes.h"
#include "content/level_fixture.h"
#include "content/level_loader.h"
#include "platform/assets/assets.h"
#include "platform/core/engine.h"
#include "platform/core/scene.h"
#include "traffic/action_light_traffic.h"
#include "traffic/cross_obstacle.h"
#include "traffic/light_traffic_controller.h"
#include "traffic/police_behaviour.h"

using namespace level_fixture;
using engine::SceneObject;

namespace {

// Makes a polyline object out of a point object: the "point" mark is removed and two vertices are
// added, both relative to (x, y). (dx, dy) is therefore an offset and not an end position: x = 320
// with dx = 192 ends at 512.
json Line(int id, const std::string& cls, double x, double y, double dx, double dy, json props) {
    json line = Point(id, cls, x, y, std::move(props));
    line.erase("point");
    line["polyline"] = json::array({{{"x", 0}, {"y", 0}}, {{"x", dx}, {"y", dy}}});
    return line;
}

// The valid map plus a light (4), a horizontal stop bar (5) before it, the horizontal police route (6)
// and a crossing (7) that follows the light.
json TrafficMap() {
    // Ids and property order matter to the refusal cases below, which reach properties by index:
    // in object 5, [0] is the light and [1] the direction. The objects are also appended in id
    // order, so the crossing, id 7, is found there as Objects(m)[6]. Append new objects and
    // properties at the end.
    json map = ValidMap();
    Objects(map).push_back(Point(4, "TrafficLight", 64, 64, {Prop("stateChangeDelay", "float", 2.5)}));
    Objects(map).push_back(
        Rect(5, "StopBar", 64, 128, 192, 16,
             {Prop("light", "object", 4), Prop("stopBarDirection", "string", "stopBarHorizontal")}));
    Objects(map).push_back(
        Line(6, "PoliceRoute", 0, 512, 320, 0,
             {Prop("stopBarDirection", "string", "stopBarHorizontal"), Prop("moveSpeed", "float", 3)}));
    Objects(map).push_back(Line(7, "Crossing", 320, 320, 192, 0, {Prop("light", "object", 4)}));
    return map;
}

// Holds an engine with the assets module and the level templates registered. The three extra names
// get builders that do nothing, so a look-up by name finds a template without building a car,
// person or dog.
class TrafficClasses : public ::testing::Test {
  protected:
    TrafficClasses() {
        engine_.AddModule<engine::Assets>();
        content::RegisterLevelTemplates(engine_.templates());
        for (const char* name : {"bot_police_follow", "person_1", "dog"})
            engine_.templates().Register(name, [](SceneObject&) {});
    }
    // Sends the map through the loader as text, as a level file would be. The loader is local, so
    // the result has to stay usable after it is gone: the first test instantiates levelTemplate
    // from it. Problems are not logged because the refusal cases cause them on purpose.
    content::LevelLoadResult Parse(const json& map) {
        content::LevelLoaderOptions options;
        options.templates = &engine_.templates();
        options.logProblems = false;
        content::LevelLoader loader(options);
        return loader.Parse(map.dump(), "traffic.tmj", content::DefaultAssetsRoot() + "/levels");
    }
    engine::Engine engine_;
};

TEST_F(TrafficClasses, ALevelWithStopBarsGetsItsLightsBarsPursuitAndCrossings) {
    const content::LevelLoadResult result = Parse(TrafficMap());
    // The streamed message is evaluated only when the assertion fails, so errors[0] is not read
    // from an empty list.
    ASSERT_TRUE(result.errors.empty()) << result.errors[0].Text();
    SceneObject* root = engine_.activeScene().Instantiate(result.levelTemplate);
    ASSERT_NE(root, nullptr);

    // The light is found through its controller, and its object is then what the stop bar must
    // point to.
    SceneObject* light = root->GetComponentInChildren<LightTrafficController>()
                             ? &root->GetComponentInChildren<LightTrafficController>()->gameObject()
                             : nullptr;
    ASSERT_NE(light, nullptr);
    auto* controller = light->GetComponent<LightTrafficController>();
    ASSERT_NE(controller, nullptr);
    EXPECT_FLOAT_EQ(controller->stateChangeDelay, 2.5f);
    // Drawn with the red picture by default, so it starts red.
    EXPECT_EQ(controller->currentState, TrafficLightState::Red);

    auto* bar = root->GetComponentInChildren<ActionLightTraffic>();
    ASSERT_NE(bar, nullptr);
    // The bar's link was written as object id 4 in the map. After loading it must be the very
    // light instance made under this root, and the controller on it.
    EXPECT_EQ(bar->lightTraffic.get(), light);
    EXPECT_EQ(bar->lightTrafficController.get(), controller);
    EXPECT_EQ(bar->GetStopBarDirection(), StopBarDirection::stopBarHorizontal);
    EXPECT_NE(bar->GetComponent<TypeOfStopBar>(), nullptr);

    // Looked up on the root itself, not in its children: the pursuit belongs to the level as a
    // whole.
    auto* police = root->GetComponent<PoliceBehaviour>();
    ASSERT_NE(police, nullptr);
    // There are two entries whatever the map holds: index 0 is for horizontal bars and index 1 for
    // vertical ones. A direction without a route keeps its entry, with a null car template.
    ASSERT_EQ(police->policeCarDataList.size(), 2u);
    const PoliceData& horizontal = police->policeCarDataList[0];
    EXPECT_EQ(horizontal.botCarTemplate, engine_.templates().Find("bot_police_follow"));
    EXPECT_FLOAT_EQ(horizontal.moveSpeed, 3);
    ASSERT_EQ(horizontal.waypoints->size(), 2u);
    EXPECT_NEAR((*horizontal.waypoints)[1]->transform().position().x, 0, 1e-4);  // 320 px is the centre
    EXPECT_EQ(police->policeCarDataList[1].botCarTemplate, nullptr);  // no vertical bar, no vertical route

    auto* crossing = root->GetComponentInChildren<HumanCrossObstacle>();
    ASSERT_NE(crossing, nullptr);
    EXPECT_EQ(crossing->lightTrafficController.get(), controller);
    EXPECT_EQ(crossing->humanTemplate,
              engine_.templates().Find(std::string(content::kDefaultCrossingTemplate)));
    ASSERT_NE(crossing->crosswalk.get(), nullptr);
    // The polyline is 192 px long and must come out as 3 units, so 64 px make one unit.
    EXPECT_NEAR(crossing->crosswalk->transform().position().x - crossing->transform().position().x, 3, 1e-4);
}

TEST_F(TrafficClasses, TheCheckerRefusesTrafficThatCannotWork) {
    // One broken map: change edits a fresh TrafficMap, objectId is the object that must be blamed,
    // and reason is a part of the message, not the whole of it. The lambdas capture nothing, which
    // lets them convert to a plain function pointer.
    struct Case {
        const char* what;
        void (*change)(json& map);
        int objectId;
        const char* reason;
    };
    // In the first case the horizontal route is left without a bar, and that alone is no error. In
    // the second the later route, 8, is blamed and its message names the earlier one, 6.
    const Case cases[] = {
        {"a stop bar with no police route of its direction",
         [](json& m) { PropertiesOf(m, 5)[1]["value"] = "stopBarVerticle"; }, 5,
         "no PoliceRoute with stopBarDirection stopBarVerticle"},
        {"two police routes for one direction",
         [](json& m) {
             Objects(m).push_back(Line(8, "PoliceRoute", 0, 600, 320, 0,
                                       {Prop("stopBarDirection", "string", "stopBarHorizontal")}));
         },
         8, "object 6 is already the PoliceRoute of stopBarHorizontal stop bars"},
        {"a crossing that ends where it starts",
         [](json& m) {
             Objects(m)[6]["polyline"][1] = {{"x", 0}, {"y", 0}};
         },
         7, "the crossing ends where it starts"},
        {"a crossing without its light", [](json& m) { PropertiesOf(m, 7).clear(); }, 7,
         "missing required property 'light'"},
        {"a crossing whose light is gone", [](json& m) { PropertiesOf(m, 7)[0]["value"] = 42; }, 7,
         "property 'light' refers to object 42, which does not exist"},
        {"a stop bar whose light is a star anchor", [](json& m) { PropertiesOf(m, 5)[0]["value"] = 3; }, 5,
         "expected a TrafficLight"},
        {"a light that never switches", [](json& m) { PropertiesOf(m, 4)[0]["value"] = 0; }, 4,
         "property 'stateChangeDelay' must be above 0 seconds"},
        {"a police car that never moves", [](json& m) { PropertiesOf(m, 6)[1]["value"] = -1; }, 6,
         "property 'moveSpeed' must be above 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Built anew for each case, so one change cannot leak into the next.
        json map = TrafficMap();
        c.change(map);
        const content::LevelLoadResult result = Parse(map);
        // Exactly one error: a single mistake must not set off further reports. The message checks
        // for an empty list because a size of 0 also fails here.
        ASSERT_EQ(result.errors.size(), 1u) << (result.errors.empty() ? "" : result.errors[0].Text());
        EXPECT_EQ(result.errors[0].objectId, c.objectId);
        EXPECT_NE(result.errors[0].reason.find(c.reason), std::string::npos) << result.errors[0].reason;
        // A level with an error yields no template at all, not a partly built one.
        EXPECT_EQ(result.levelTemplate, nullptr);
    }
}

}  // namespace
