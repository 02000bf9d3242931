/*
 * Each test describes levels as plain layouts, adds them to a fixture's catalogue, loads the level
 * scene and inspects what the map manager built. Loading reads the saved level and vehicle
 * indices, creates the map, fits it and the camera between the panels, then spawns stars, cars and
 * their lines. Saved values and catalogue changes therefore have to be in place before the load.
 * Later tests cover tear-down, and the reload through a scene copy that is preloaded but held
 * back.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "effects/camera_shake.h"
#include "platform/prefs/data_prefs.h"
#include "platform/prefs/player_prefs.h"
#include "platform/render/line_renderer.h"
#include "platform/render/sprite_renderer.h"
#include "platform/ui/rect_transform.h"
#include "progress/util/data_utils.h"
#include "progress/util/saved_entries.h"
#include "support/level_fixture.h"

namespace {

using engine::Vec3;
using testing_support::LevelFixture;
using testing_support::LevelLayout;
using testing_support::MarkerLayout;

// The smallest level that still gives one car and one star; tests that need more replace the
// fields afterwards.
LevelLayout OneCarLevel(const std::string& name) {
    LevelLayout plan;
    plan.name = name;
    plan.markers = {{{0, -2, 0}}};
    plan.stars = {{0, 1, 0}};
    return plan;
}

class MapManagerTest : public ::testing::Test {
  protected:
    void AddLevels(int n) {
        for (int i = 0; i < n; ++i) fixture.AddLevel(OneCarLevel("Level" + std::to_string(i)));
    }
    // The map's root object carries the level's name, so this tells which level was created; it is
    // empty when there is none.
    std::string PlayedLevel() const {
        engine::SceneObject* root = fixture.map().CurrentMapInstance();
        return root ? root->name() : "";
    }
    LevelFixture fixture;
};

struct SavedIndexCase {
    const char* name;
    // No value means no entry in the store, which is a different case from an entry holding empty
    // text.
    std::optional<std::string> saved;
    std::string played;
    bool logsOutOfRange;
};

TEST_F(MapManagerTest, TheSavedIndexPicksTheLevelAndFallsBackToMapPlay) {
    const SavedIndexCase cases[] = {
        {"saved 3", "3", "Level3", false},
        {"nothing saved", std::nullopt, "Level1", false},
        {"not a number", "abc", "Level1", false},
        {"empty text", "", "Level1", false},
        {"beyond the catalogue", "9", "Level1", true},
        {"negative", "-1", "Level1", true},
    };
    AddLevels(5);
    for (const SavedIndexCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the entry of the previous case; otherwise "nothing saved" would still find the
        // 3.
        fixture.store.DeleteAll();
        if (c.saved) DataPrefs::SaveData(Util::DataUtils::CurrentMapIndex, *c.saved);
        engine::LogCapture log;
        content::LevelSceneSettings settings = testing_support::ExactSettings();
        // The fallback is 1 so that it differs from both the first level and the saved 3, and each
        // outcome has its own name.
        settings.mapPlay = 1;
        fixture.Load(settings);
        EXPECT_EQ(PlayedLevel(), c.played);
        // Only text that reads as a number outside 0 to 4 is reported; "abc" and the empty text
        // fall back without this message.
        EXPECT_EQ(log.Contains("outside the 5 levels"), c.logsOutOfRange);
        // The fallback has already replaced the bad index when the catalogue check runs, so that
        // check finds nothing to report.
        EXPECT_EQ(log.Count(engine::LogLevel::Error, "Invalid current map index!"), 0);
    }
}

TEST_F(MapManagerTest, TheCatalogueChecksLogButCreationGoesOn) {
    // One capture spans both loads, and each error is expected once over the two.
    engine::LogCapture log;
    fixture.Load();  // empty catalogue
    EXPECT_EQ(log.Count(engine::LogLevel::Error, "No maps found!"), 1);
    EXPECT_EQ(fixture.map().CurrentMapInstance(), nullptr);
    EXPECT_EQ(fixture.engine.Find("PlayerCarGroup")->ChildCount(), 0u);

    AddLevels(2);
    content::LevelSceneSettings settings = testing_support::ExactSettings();
    // Nothing is saved, so the fallback itself is out of range for two levels. The error is logged
    // and the first level is played instead.
    settings.mapPlay = 7;  // also the authored current index
    fixture.Load(settings);
    EXPECT_EQ(log.Count(engine::LogLevel::Error, "Invalid current map index!"), 1);
    EXPECT_EQ(PlayedLevel(), "Level0");
}

TEST_F(MapManagerTest, TheLevelStartEventNeedsAReleaseBuildAndInitialisedAnalytics) {
    AddLevels(5);
    Util::SavedEntries::SetCurrentMapIndex(3);
    // The build flag is shared by the whole process, so its value is remembered here and put back
    // after the loop.
    const bool wasDebug = engine::Debug::isDebugBuild();
    struct Case {
        bool debug;
        bool initialised;
        size_t events;
    };
    // A failed dependency check first: once a check of the run has passed, later ones pass at once.
    for (Case c : {Case{false, false, 0}, Case{false, true, 1}, Case{true, true, 0}}) {
        engine::Debug::SetDebugBuild(c.debug);
        fixture.analytics.events.clear();
        // Zero is the status of a passed dependency check; any failure keeps analytics
        // uninitialised.
        fixture.analytics.dependencyStatus = c.initialised ? 0 : 1;
        fixture.engine.RegisterScene(1, {"Level", nullptr, [&](engine::Scene& scene) {
                                             content::BuildLevelScene(scene, fixture.data,
                                                                      testing_support::ExactSettings());
                                         }});
        fixture.engine.LoadSceneNow(1);
        ASSERT_EQ(fixture.analytics.events.size(), c.events)
            << "debug " << c.debug << " initialised " << c.initialised;
        if (c.events) {
            // The event counts levels from one, so saved index 3 is reported as "level_4".
            EXPECT_EQ(fixture.analytics.events[0].name, "level_start");
            EXPECT_EQ(fixture.analytics.events[0].parameters,
                      (std::vector<std::pair<std::string, std::string>>{{"total_start", "level_4"}}));
        }
    }
    engine::Debug::SetDebugBuild(wasDebug);
}

TEST_F(MapManagerTest, AdvancingTheIndexWrapsOnlyAfterTheLastLevel) {
    struct Case {
        int levels, from, expected;
    };
    for (Case c : {Case{5, 2, 3}, Case{5, 4, 0}, Case{1, 0, 0}, Case{5, 0, 1}}) {
        // The cases need catalogues of different sizes and levels can only be added, so each one
        // gets its own fixture.
        LevelFixture f;
        for (int i = 0; i < c.levels; ++i) f.AddLevel(OneCarLevel("L" + std::to_string(i)));
        Util::SavedEntries::SetCurrentMapIndex(c.from);
        f.Load();
        // The call returns the new index and also stores it. With 5 levels, 2 gives 3, while 4
        // would give 5 and wraps to 0; a single level always leads back to itself.
        EXPECT_EQ(f.map().setCurrentMapIndex(), c.expected) << c.levels << " levels from " << c.from;
        EXPECT_EQ(Util::SavedEntries::CurrentMapIndexText(), std::to_string(c.expected));
    }
}

TEST_F(MapManagerTest, CarsCycleThroughTheKindsTemplatesAndGetTheirLines) {
    LevelLayout plan;
    plan.markers = {{{-1, -2, 0}, PointCategory::ShopA, RotatePlayer::Up, true},
                    {{0, -2, 0}, PointCategory::ShopB, RotatePlayer::Up, false},
                    {{1, -2, 0}, PointCategory::ShopC, RotatePlayer::Up, true}};
    fixture.AddLevel(plan);
    fixture.Load();
    MapManager& map = fixture.map();
    EXPECT_EQ(map.TotalPlayerSpawn(), 3);
    ASSERT_EQ(map.FollowPaths().size(), 3u);
    // The kind has two templates for three cars, so the third car starts again with the first: 0,
    // 1, 0.
    const char* vehicles[] = {"RedCar", "Taxi", "RedCar"};
    engine::SceneObject* group = fixture.engine.Find("PlayerCarGroup");
    ASSERT_NE(group, nullptr);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        engine::SceneObject* car = fixture.Car(i);
        ASSERT_NE(car, nullptr);
        EXPECT_EQ(car->parent(), group);
        EXPECT_EQ(car->transform().position(), plan.markers[i].position);
        engine::SceneObject* vehicle = fixture.Vehicle(i);
        EXPECT_EQ(vehicle->name(), vehicles[i]);
        // Lines are found by the car's number and hang below the vehicle, not below the car's root
        // object.
        engine::SceneObject* line = fixture.engine.Find("Line_" + std::to_string(i));
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(line->parent(), vehicle);
        FollowPathManager* manager = line->GetComponent<FollowPathManager>();
        // The map's list, the line and the object found by name must all lead to the same manager,
        // and that manager must point back at this car's vehicle, path and pin.
        EXPECT_EQ(map.FollowPaths()[i].get(), manager);
        EXPECT_EQ(line->GetComponent<Line>()->GetFollowPathManager(), manager);
        EXPECT_EQ(manager->currentCar.get(), vehicle->GetComponent<FollowPath>());
        EXPECT_EQ(manager->Pin(), car->GetComponent<PlayerContainer>()->Pin());
        ASSERT_EQ(manager->Cars().size(), 1u);
        EXPECT_EQ(manager->Cars()[0].get(), vehicle);
        auto* delivery = vehicle->GetComponent<Delivery>();
        // Category and receive flag travel from the marker to the delivery component; the markers
        // differ so that a mix-up between cars shows.
        EXPECT_EQ(delivery->PointCategory(), plan.markers[i].category);
        EXPECT_EQ(delivery->IsReceisve(), plan.markers[i].isReceive);
        EXPECT_EQ(vehicle->GetComponent<PlayerInfo>()->Player_HP(), 2);
        EXPECT_FLOAT_EQ(vehicle->GetComponent<PlayerInfo>()->Speed(), 2);
    }
    MapResult* tally = fixture.engine.FindObjectOfType<MapResult>();
    // The target is 3 although the middle marker has its receive flag off, so the flag does not
    // lower the count.
    EXPECT_EQ(tally->TotalPointTarget(), 3);
    EXPECT_EQ(tally->Point(), 0);
}

TEST_F(MapManagerTest, LinesTakeTheColourOfTheirCategory) {
    const std::pair<PointCategory, engine::Color> cases[] = {
        {PointCategory::ShopA, {0, 0.627451f, 0.2901961f, 1}},
        {PointCategory::ShopB, {0.1215686f, 0.4627451f, 0.7333333f, 1}},
        {PointCategory::ShopC, {0.8274511f, 0.345098f, 1, 1}},
    };
    LevelLayout plan;
    for (size_t i = 0; i < 3; ++i)
        plan.markers.push_back({{static_cast<float>(i) - 1, 0, 0}, cases[i].first});
    fixture.AddLevel(plan);
    fixture.Load();
    for (size_t i = 0; i < 3; ++i) {
        // Both ends of the strip are compared, as a line in one solid colour needs the two to be
        // equal.
        auto* strip = fixture.engine.Find("Line_" + std::to_string(i))->GetComponent<engine::LineRenderer>();
        EXPECT_EQ(strip->startColor(), cases[i].second) << i;
        EXPECT_EQ(strip->endColor(), cases[i].second) << i;
    }
}

TEST_F(MapManagerTest, TheSelectedKindComesFromThePreferences) {
    InfoPlayerSO van;
    van.SetPlayerTemplates({fixture.engine.templates().Find("car_van")});
    van.SetHealth(3);
    van.SetSpeed(1.5f);
    // Appended after the fixture's own kind, which makes the van index 1 of 2.
    fixture.data.players->players.push_back(van);
    fixture.AddLevel(OneCarLevel("L"));
    struct Case {
        std::optional<int> saved;
        const char* vehicle;
        bool logs;
    };
    // Index 5 is outside the list and index 1 is the last valid one. A missing entry and a bad one
    // both end at the first kind, but only the bad one is logged.
    for (Case c : {Case{1, "Van", false}, Case{std::nullopt, "RedCar", false}, Case{5, "RedCar", true}}) {
        fixture.store.DeleteAll();
        if (c.saved) Util::SavedEntries::SetPlayerSelected(*c.saved);
        engine::LogCapture log;
        fixture.Load();
        EXPECT_EQ(fixture.Vehicle(0)->name(), c.vehicle);
        EXPECT_EQ(log.Contains("vehicle index 5, outside the 2 vehicle kinds"), c.logs);
    }
    // Without a vehicle catalogue the level still loads; it logs a message and spawns no car.
    fixture.data.players.reset();
    engine::LogCapture log;
    fixture.Load();
    EXPECT_EQ(log.Count(engine::LogLevel::Message, "Please add data PlayerSO"), 1);
    EXPECT_EQ(fixture.Car(0), nullptr);
}

// A worked fit: a 1000-pixel-high screen with s = 1, orthographic size 5, aspect 0.5,
// panels of 100 and 50 canvas units and a 10 x 17 box.
struct FitCase {
    const char* name;
    // Values outside 0 to 1 are clamped, as the cases with -1 and 3 show.
    float match;
    engine::Vec2 reference;
    float top, bottom;
    // Size 5 shows 10 world units over 1000 pixels, so 100 pixels make one unit. A 100-unit panel
    // at canvas scale 1 covers 1 unit; at the blended scale 1.5 it covers 1.5.
    float expectedTop, expectedBottom;  // world units
};

TEST_F(MapManagerTest, TheMapFillsTheWidthAndTheHeightBetweenThePanels) {
    const FitCase cases[] = {
        {"worked example", 0.5f, {500, 1000}, 100, 50, 1, 0.5f},
        // W/Rw = 1 and H/Rh = 2: the match factor blends the two straight.
        {"match 0.5 blends", 0.5f, {500, 500}, 100, 50, 1.5f, 0.75f},
        {"match below 0 takes the width", -1, {500, 500}, 100, 50, 1, 0.5f},
        {"match above 1 takes the height", 3, {500, 500}, 100, 50, 2, 1},
    };
    for (const FitCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The screen is 500 by 1000 pixels, which gives the aspect of 0.5.
        LevelFixture f(500, 1000);
        LevelLayout plan = OneCarLevel("Fit");
        plan.box = {10, 17};
        // Away from the origin, so that a camera placed without regard to the map's position would
        // be caught.
        plan.rootPosition = {2, 3, 0};
        f.AddLevel(plan);
        content::LevelSceneSettings settings;
        settings.referenceWidth = c.reference.x;
        settings.referenceHeight = c.reference.y;
        settings.canvasMatch = c.match;
        settings.topPanelHeight = c.top;
        settings.bottomPanelHeight = c.bottom;
        settings.orthographicSize = 5;
        f.Load(settings);
        engine::SceneObject* root = f.map().CurrentMapInstance();
        // What the panels leave free of the 10 visible units: in the worked example 10 - 1 - 0.5 =
        // 8.5, and 8.5 / 17 gives a vertical scale of 0.5.
        const float height = 10 - c.expectedTop - c.expectedBottom;
        const Vec3 scale = root->transform().localScale();
        // The view is 10 x 0.5 = 5 units wide and the box is 10 wide, hence 0.5 in every case.
        // Width and height are scaled separately, so the map may be stretched.
        EXPECT_NEAR(scale.x, 0.5f, 1e-5f);
        EXPECT_NEAR(scale.y, height / 17, 1e-5f);
        EXPECT_EQ(scale.z, 1);
        const Vec3 cam = f.camera().transform().position();
        EXPECT_NEAR(cam.x, 2, 1e-5f);
        // With a taller top panel the free band lies below the screen's centre, so the camera
        // moves up by half the difference to centre the map in it: 3 + (1 - 0.5) / 2 = 3.25.
        EXPECT_NEAR(cam.y, 3 + (c.expectedTop - c.expectedBottom) / 2, 1e-5f);
        EXPECT_EQ(cam.z, -10);
        // The shake must remember the fitted position, not the one the camera had before the map
        // was set up.
        EXPECT_EQ(CameraShake::Instance()->originalPosition, f.camera().transform().localPosition());
    }
}

TEST_F(MapManagerTest, TheFirstLateTickRunsTheSetUpOnce) {
    fixture.AddLevel(OneCarLevel("L"));
    fixture.Load();
    engine::Camera& camera = fixture.camera();
    // A mark that a second set-up would wipe out, because fitting the map places the camera again.
    camera.transform().SetPosition({9, 9, -10});
    fixture.engine.TickFrames(3);
    EXPECT_EQ(camera.transform().position(), Vec3(9, 9, -10));
    EXPECT_EQ(fixture.engine.activeScene().FindGameObjectsWithTag("Star").size(), 1u);
    int groups = 0;
    // Counted by hand among the root objects, as a search by name would not reveal a duplicate.
    for (auto& r : fixture.engine.activeScene().roots()) groups += r->name() == "PlayerCarGroup";
    EXPECT_EQ(groups, 1);
    EXPECT_TRUE(fixture.map().mapInitialized);
}

TEST_F(MapManagerTest, StarsSpawnOnTheirAnchorsAndAreHiddenAtTearDown) {
    LevelLayout plan = OneCarLevel("L");
    plan.stars = {{-1, 1, 0}, {0, 2, 0}, {1, 3, 0}};
    fixture.AddLevel(plan);
    fixture.Load();
    MapManager& map = fixture.map();
    ASSERT_EQ(map.stars.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        engine::SceneObject* star = map.stars[i].get();
        // Stars are scene roots and not children of the map, so removing the map does not take
        // them along.
        EXPECT_EQ(star->parent(), nullptr);
        EXPECT_EQ(star->tag(), "Star");
        EXPECT_EQ(star->transform().position(), plan.stars[i]);
    }
    // Pointers are taken now because hiding the stars also empties the list.
    engine::SceneObject* first = map.stars[0].get();
    engine::SceneObject* third = map.stars[2].get();
    // The list still holds an entry for the destroyed star, and hiding has to step over it and
    // reach the third.
    fixture.engine.DestroyImmediate(*map.stars[1].get());  // picked up
    map.DisableStars();
    EXPECT_TRUE(map.stars.empty());
    EXPECT_FALSE(first->activeSelf());
    EXPECT_FALSE(third->activeSelf());
}

TEST_F(MapManagerTest, ALevelWithoutStarPointOrMarkersStillLoads) {
    LevelLayout plan;
    plan.hasStarPoint = false;
    fixture.AddLevel(plan);
    engine::LogCapture log;
    fixture.Load();
    EXPECT_EQ(
        log.Count(engine::LogLevel::Warning, "StarPoint component không tìm thấy trong CurrentMapInstance"),
        1);
    // The group for the cars is created even when there are no markers to fill it.
    EXPECT_EQ(fixture.map().TotalPlayerSpawn(), 0);
    EXPECT_EQ(fixture.engine.Find("PlayerCarGroup")->ChildCount(), 0u);
    EXPECT_TRUE(fixture.map().FollowPaths().empty());
}

TEST_F(MapManagerTest, DestroyMapHidesTheCarsAndRemovesTheLevel) {
    fixture.AddLevel(OneCarLevel("L"));
    fixture.Load();
    MapManager& map = fixture.map();
    // Group and star are fetched before the tear-down; both are only hidden by it, so the pointers
    // can still be read afterwards.
    engine::SceneObject* group = map.PlayerCarGroup();
    engine::SceneObject* star = map.stars[0].get();
    map.DestroyMap();  // no bot group was ever set
    // The checks wait for one tick, so they do not require the level to be gone within the call
    // itself.
    fixture.engine.Tick();
    EXPECT_FALSE(group->activeSelf());
    EXPECT_FALSE(star->activeSelf());
    EXPECT_EQ(map.CurrentMapInstance(), nullptr);
    EXPECT_TRUE(map.FollowPaths().empty());
    ASSERT_EQ(group->ChildCount(), 1u);  // the cars are hidden, not destroyed
    EXPECT_FALSE(group->Child(0)->isDestroyed());
}

TEST_F(MapManagerTest, ReloadGameReleasesThePreloadedCopyWithTheIndexSavedByThen) {
    AddLevels(3);
    fixture.Load();
    // A handle turns false once its object is destroyed, which makes it the witness for when the
    // old scene goes away.
    engine::Handle<MapManager> first = &fixture.map();
    ASSERT_TRUE(first->async);
    EXPECT_FALSE(first->async->allowSceneActivation());
    // Gives the preload ample time to finish; the old manager surviving shows that only the
    // activation flag holds the swap back.
    fixture.engine.TickFrames(5);
    EXPECT_TRUE(first);  // held back

    // Saves 1 after the preload has begun. The copy must read the index when it is activated, not
    // when its loading started, or it would show Level0 again.
    first->setCurrentMapIndex();
    first->ReloadGame();
    fixture.engine.Tick();
    EXPECT_FALSE(first);
    MapManager* second = fixture.engine.FindObjectOfType<MapManager>();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->currentMapIndex, 1);
    EXPECT_EQ(second->CurrentMapInstance()->name(), "Level1");
}

struct FacingCase {
    RotatePlayer rotate;
    // Chooses the sprite expected on the vehicle: the horizontal one for Left and Right, the other
    // for Up and Down.
    bool horizontal;
    float rotation;
    bool flipX;
};

TEST_F(MapManagerTest, TheStartMarkerSetsTheCarsFacing) {
    const FacingCase cases[] = {
        {RotatePlayer::Up, false, 0, false},
        {RotatePlayer::Down, false, 180, false},  // -180 reads back as 180
        {RotatePlayer::Left, true, 90, false},    // -270
        {RotatePlayer::Right, true, -90, true},
    };
    LevelLayout plan;
    for (size_t i = 0; i < 4; ++i)
        plan.markers.push_back({{static_cast<float>(i) - 1.5f, 0, 0}, PointCategory::ShopA, cases[i].rotate});
    fixture.AddLevel(plan);
    fixture.Load();
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        engine::SceneObject* vehicle = fixture.Vehicle(static_cast<int>(i));
        auto* renderer = vehicle->GetComponent<engine::SpriteRenderer>();
        auto* sprites = vehicle->GetComponent<SpritePlayer>();
        EXPECT_EQ(renderer->sprite(),
                  cases[i].horizontal ? sprites->PlayerCarHorizontal() : sprites->PlayerCarVerticle());
        // Compared as a difference of angles, since -270 and 90, or -180 and 180, are the same
        // facing but different numbers.
        EXPECT_NEAR(engine::DeltaAngle(vehicle->transform().rotation(), cases[i].rotation), 0, 1e-3f);
        EXPECT_EQ(renderer->flipX(), cases[i].flipX);
    }
}

TEST_F(MapManagerTest, AMissingDrivingSpriteIsLoggedOnceAndTheFacingStillApplies) {
    // Builds the ordinary red car and then empties one sprite, so the missing sprite is the only
    // difference from a working template.
    fixture.engine.templates().Register("car_bare", [&](engine::SceneObject& root) {
        fixture.engine.templates().Find("car_red")->build(root);
        root.GetComponent<PlayerContainer>()->Player()->GetComponent<SpritePlayer>()->SetPlayerCarVerticle(
            {});
    });
    // Has to replace the kind's templates before the load, which is when the cars are built.
    fixture.data.players->players[0].SetPlayerTemplates({fixture.engine.templates().Find("car_bare")});
    LevelLayout plan;
    plan.markers = {{{0, 0, 0}, PointCategory::ShopA, RotatePlayer::Right}};
    fixture.AddLevel(plan);
    engine::LogCapture log;
    fixture.Load();
    // The car faces right and the emptied sprite is the vertical one, so lacking either of the two
    // is enough for the message. The rotation below is applied all the same.
    EXPECT_EQ(log.Count(engine::LogLevel::Message, "Please add sprite Horizontal Or Verhicle"), 1);
    EXPECT_NEAR(fixture.Vehicle(0)->transform().rotation(), -90, 1e-3f);
}

}  // namespace
