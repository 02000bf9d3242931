// Traffic lights switch on their timer from the state their picture shows; stop bars send the police
// after a car that runs a red light, once per level, on the route that serves the bar's orientation.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "content/bot_templates.h"
#include "level/level_markers.h"
#include "platform/assets/assets.h"
#include "platform/core/log.h"
#include "traffic/action_light_traffic.h"
#include "traffic/light_traffic_controller.h"
#include "traffic/police_behaviour.h"
#include "traffic/traffic_fixture.h"

namespace {

using traffic_fixture::TrafficWorld;

constexpr float kFrame = 0.125f;  // exact in binary, so phase lengths come out exact

// A traffic world that ticks in steps of 0.125 s and can load pictures. The Assets module is added
// in the constructor because Light() loads its sprite through it.
struct LightWorld : TrafficWorld {
    LightWorld() : TrafficWorld(kFrame) { assets = &engine().AddModule<engine::Assets>(); }

    // A light drawn as a level draws it: the picture at the level's 64 pixels per unit.
    LightTrafficController& Light(const std::string& picture, float delay = 3) {
        engine::SceneObject& o = scene().CreateObject("Light");
        // The light picks its first state from the picture when it is activated, so the renderer
        // and the delay must both be set before that.
        o.SetActive(false);
        if (!picture.empty())
            o.AddComponent<engine::SpriteRenderer>(assets->LoadSprite(picture, 64));
        else
            o.AddComponent<engine::SpriteRenderer>();
        auto& light = o.AddComponent<LightTrafficController>();
        light.stateChangeDelay = delay;
        o.SetActive(true);
        return light;
    }

    // The light's state after each frame for `seconds`, as (state, frames in a row) runs.
    std::vector<std::pair<TrafficLightState, int>> Phases(LightTrafficController& light, float seconds) {
        std::vector<std::pair<TrafficLightState, int>> runs;
        // Three seconds make 24 ticks. The state is read after each tick, so the state held before
        // the first tick is not counted.
        for (int f = 0; f < static_cast<int>(seconds / kFrame); ++f) {
            engine().Tick();
            // A change of state opens a new run with a count of 0, and the line after the branch
            // then counts the current frame in either case.
            if (runs.empty() || runs.back().first != light.currentState)
                runs.push_back({light.currentState, 0});
            ++runs.back().second;
        }
        return runs;
    }

    engine::Assets* assets = nullptr;
};

// Converts a phase length to ticks, for example 2.5 s to 20. It suits lengths that are multiples
// of the frame step, since a remainder is cut off.
int Frames(float seconds) {
    return static_cast<int>(seconds / kFrame);
}

TEST(TrafficLight, PhasesLastTheDelayOnRedAndWholeSecondsOnGreen) {
    using S = TrafficLightState;
    struct Case {
        const char* picture;
        float delay;
        S first;
        float firstSeconds, secondSeconds;
    };
    // The delay of 2.5 s is tried from both starting pictures, so the rounding up to 3 s is seen
    // on green whether green comes first or second.
    const Case cases[] = {
        {"LightStatus/redTraffic.svg", 3, S::Red, 3, 3},
        {"LightStatus/greenTraffic.svg", 3, S::Green, 3, 3},
        {"LightStatus/redTraffic.svg", 2.5f, S::Red, 2.5f, 3},  // green counts down whole seconds
        {"LightStatus/greenTraffic.svg", 2.5f, S::Green, 3, 2.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.picture) + " delay " + std::to_string(c.delay));
        LightWorld world;
        LightTrafficController& light = world.Light(c.picture, c.delay);
        // Read from the picture although the level draws it at another pixels-per-unit than the light
        // loads its own sprites at.
        EXPECT_EQ(light.currentState, c.first);
        // Two full cycles are recorded, so the third run is finished and its length can be
        // compared. With 2.5 s red and 3 s green that is 11 s, or 88 ticks, giving runs of 19, 24
        // and 20 before the next ones.
        const auto runs = world.Phases(light, 2 * (c.firstSeconds + c.secondSeconds));
        ASSERT_GE(runs.size(), 3u);
        // The first run started before the first tick: one frame of it was spent in creation.
        EXPECT_EQ(runs[0].first, c.first);
        // For a first phase of 2.5 s the recorded run is 19 frames, and the one spent in creation
        // makes up the 20.
        EXPECT_EQ(runs[0].second + 1, Frames(c.firstSeconds));
        EXPECT_EQ(runs[1].second, Frames(c.secondSeconds));
        EXPECT_EQ(runs[2].second, Frames(c.firstSeconds));
        EXPECT_NE(runs[1].first, runs[0].first);
    }
}

// The cone picture is neither the red nor the green one, which is how the light comes to start
// from yellow.
TEST(TrafficLight, AThirdPictureStartsYellowAndTurnsGreenAtOnce) {
    LightWorld world;
    std::vector<TrafficLightState> raised;
    engine::SceneObject& o = world.scene().CreateObject("Light");
    o.SetActive(false);
    o.AddComponent<engine::SpriteRenderer>(world.assets->LoadSprite("Map/cone.svg", 64));
    auto& light = o.AddComponent<LightTrafficController>();
    // The listener is added before activation because the yellow state is raised during it; added
    // later, it would miss that call.
    const int32_t id = light.AddOnLightChanged([&](TrafficLightState s) { raised.push_back(s); });
    o.SetActive(true);
    // The state is already green at this point, yet yellow is the one change that has been raised.
    EXPECT_EQ(raised, (std::vector<TrafficLightState>{TrafficLightState::Yellow}));
    EXPECT_EQ(light.currentState, TrafficLightState::Green);
    EXPECT_EQ(light.GetStatus(), TrafficLightState::Green);  // and shows the green picture
    world.Phases(light, 3);
    EXPECT_EQ(light.currentState, TrafficLightState::Red);
    EXPECT_EQ(raised.back(), TrafficLightState::Red);
    light.RemoveOnLightChanged(id);
    const size_t before = raised.size();
    // Four seconds are longer than the 3 s phase, so the light does change in this time and an
    // unchanged count shows that the listener is gone.
    world.Phases(light, 4);
    EXPECT_EQ(raised.size(), before);
}

// Each case builds a light, a pursuit with two routes and a stop bar, then hands a car to the bar
// directly instead of driving it through a collider.
TEST(StopBar, OnlyAPlayerCarOnRedSendsThePoliceAndOnlyOnce) {
    enum class Light { Red, Green };
    struct Case {
        const char* what;
        Light light;
        const char* tag;
        StopBarDirection direction;
        int offences;
        bool sent;
        float spawnX;  // the first waypoint of the entry that serves the direction
    };
    const Case cases[] = {
        {"green", Light::Green, "Player", StopBarDirection::stopBarHorizontal, 1, false, 0},
        {"a bot on red", Light::Red, "Obstacle_A", StopBarDirection::stopBarHorizontal, 1, false, 0},
        {"a horizontal bar uses entry 0", Light::Red, "Player", StopBarDirection::stopBarHorizontal, 1, true,
         -10},
        {"a vertical bar uses entry 1", Light::Red, "Player", StopBarDirection::stopBarVerticle, 1, true, 10},
        {"a second offence", Light::Red, "Player", StopBarDirection::stopBarVerticle, 2, true, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LightWorld world;
        content::RegisterBotTemplates(world.engine());
        LightTrafficController& light = world.Light(c.light == Light::Red ? "LightStatus/redTraffic.svg"
                                                                          : "LightStatus/greenTraffic.svg");

        engine::SceneObject& pursuitObject = world.scene().CreateObject("Pursuit");
        auto& police = pursuitObject.AddComponent<PoliceBehaviour>();
        // One entry per bar orientation: index 0 serves horizontal bars and index 1 vertical ones.
        // Their waypoints lie at x -10 and 10, so the position of the police car tells which entry
        // was used.
        police.policeCarDataList.resize(2);
        for (int entry = 0; entry < 2; ++entry) {
            police.policeCarDataList[entry].botCarTemplate =
                world.engine().templates().Find("bot_police_follow");
            police.policeCarDataList[entry].waypoints = world.Route({{entry == 0 ? -10.0f : 10.0f, 5, 0}});
        }

        engine::SceneObject& barObject = world.scene().CreateObject("StopBar");
        barObject.SetActive(false);
        auto& bar = barObject.AddComponent<ActionLightTraffic>();
        bar.lightTraffic = &light.gameObject();
        bar.stopBarDirection = c.direction;
        barObject.SetActive(true);
        // Without this tick the bar would not yet know that the light is red when the car is
        // checked.
        world.engine().Tick();  // the bar's late tick reads the light

        engine::SceneObject& car = world.scene().CreateObject("Car");
        car.SetTag(c.tag);
        // The bar takes the offender's category from its Delivery; ShopB is expected back in
        // pointCategoryCollide below.
        car.AddComponent<Delivery>().SetPointCategory(PointCategory::ShopB);
        for (int i = 0; i < c.offences; ++i) {
            bar.CheckCodition(car);
            world.engine().Tick();
        }
        EXPECT_EQ(police.Initialize, c.sent);
        EXPECT_EQ(police.PoliceCar() != nullptr, c.sent);
        EXPECT_EQ(world.scene().Find("CarFollow") != nullptr, c.sent);
        // The rest looks at the police car and its route, which the unsent cases do not have;
        // their spawnX of 0 is just a filler.
        if (!c.sent) continue;
        EXPECT_EQ(bar.pointCategoryCollide, PointCategory::ShopB);
        ASSERT_NE(police.PoliceCar(), nullptr);
        EXPECT_EQ(police.PoliceCar()->parent(), world.scene().Find("CarFollow"));
        // The car drives its route, then the target appended to it.
        const auto& route = *police.policeCarDataList[PoliceEntryFor(c.direction)].waypoints;
        // One waypoint from the setup plus the pursuit target makes two. In the case with two
        // offences, a second dispatch that appended its target again would make three.
        ASSERT_EQ(route.size(), 2u);
        EXPECT_EQ(route.back().get(), police.PursuitTarget());
        // The margin of one unit allows for the distance the car may have driven during the ticks,
        // and is far smaller than the 20 units between the two routes.
        EXPECT_NEAR(police.PoliceCar()->transform().position().y, 5, 1.0f);
        EXPECT_NEAR(police.PoliceCar()->transform().position().x, c.spawnX, 1.0f);
    }
}

// The scene has a red light and a bar but no PoliceBehaviour, and the car carries no Delivery, so
// the check must cope with both being absent.
TEST(StopBar, ALevelWithoutPursuitIsWarnedOnceAndNothingBreaks) {
    LightWorld world;
    LightTrafficController& light = world.Light("LightStatus/redTraffic.svg");
    engine::SceneObject& barObject = world.scene().CreateObject("StopBar");
    barObject.SetActive(false);
    auto& bar = barObject.AddComponent<ActionLightTraffic>();
    bar.lightTraffic = &light.gameObject();
    barObject.SetActive(true);
    world.engine().Tick();
    engine::SceneObject& car = world.scene().CreateObject("Car");
    car.SetTag("Player");
    engine::LogCapture log;
    bar.CheckCodition(car);
    bar.CheckCodition(car);
    // Both offences fall within the capture, and each matching line adds 1, so a warning repeated
    // on the second call would give 2.
    int warnings = 0;
    for (const engine::LogLine& line : log.Lines())
        warnings += line.text.find("has no PoliceBehaviour") != std::string::npos;
    EXPECT_EQ(warnings, 1);
    EXPECT_FALSE(bar.isRed && world.scene().Find("CarFollow"));
}

TEST(PolicePursuit, TheTargetFollowsOnlyWhileTheRoundHasACarToChase) {
    struct Case {
        int32_t cars, finished;
        bool follows;
    };
    // With one or two cars the target follows while fewer have finished than take part, so 2 cars
    // with 1 finished still count as a chase. A finished count above the number of cars ends it as
    // well, and rounds of 0 or 3 cars have no pursuit even with nobody finished.
    const Case cases[] = {
        {1, 0, true},  {1, 1, false}, {2, 0, true},  {2, 1, true},
        {2, 2, false}, {2, 3, false}, {3, 0, false}, {0, 0, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PursuitTargetFollows(c.cars, c.finished), c.follows)
            << c.cars << " cars, " << c.finished << " finished";
    // These values are indices into policeCarDataList, so the order of the entries in that list
    // must match them.
    EXPECT_EQ(PoliceEntryFor(StopBarDirection::stopBarHorizontal), 0);
    EXPECT_EQ(PoliceEntryFor(StopBarDirection::stopBarVerticle), 1);
}

}  // namespace
