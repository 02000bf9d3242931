#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "content/bot_templates.h"
#include "content/headless_runner.h"
#include "content/level_scene.h"
#include "driving/collision_box.h"
#include "driving/follow_path_manager.h"
#include "level/level_markers.h"
#include "level/level_shapes.h"
#include "level/map_manager.h"
#include "outcome/player_info.h"
#include "platform/audio/audio.h"
#include "platform/core/engine.h"
#include "platform/core/scene.h"
#include "platform/input/input.h"
#include "platform/physics/collider2d.h"
#include "platform/physics/physics2d.h"
#include "platform/prefs/data_prefs.h"
#include "platform/prefs/prefs_store.h"
#include "platform/render/render_module.h"
#include "progress/util/saved_entries.h"
#include "ui/screen_manager.h"

// Plays the intended solution of every shipped level (tests/scenarios/solutions/level_NN.json, strokes
// in the map's own frame) and checks that it wins cleanly: every car reaches a
// destination of its own category with its package and all its hit points, touches no destination of
// another category, no water, no obstacle and no other car, and at least one star is touched. Later
// levels have bots on the roads; a solution that only survives a bump is not the intended one.
namespace {

using engine::Bounds;
using engine::SceneObject;

// Box2D reports a contact once two shapes come within its skin of each other (about 0.02 units).
constexpr float kContactSkin = 0.03f;
constexpr int kFrames = 1500;

bool Overlap(const Bounds& a, const Bounds& b) {
    const engine::Vec3 amin = a.min(), amax = a.max(), bmin = b.min(), bmax = b.max();
    return amin.x < bmax.x + kContactSkin && bmin.x < amax.x + kContactSkin &&
           amin.y < bmax.y + kContactSkin && bmin.y < amax.y + kContactSkin;
}

// World box of a level area, whether already a physics shape or still the authored collider.
std::optional<Bounds> AreaOf(const SceneObject& o) {
    if (auto* c = o.GetComponent<engine::Collider2D>()) return c->bounds();
    auto* authored = o.GetComponent<LevelCollider>();
    if (!authored) return std::nullopt;
    std::vector<engine::Vec2> corners;
    switch (authored->shape) {
        case LevelCollider::Shape::Box:
            return CollisionBoxBounds(o);
        case LevelCollider::Shape::Circle:
            for (float sx : {-1.f, 1.f})
                for (float sy : {-1.f, 1.f})
                    corners.push_back(authored->offset + engine::Vec2{sx, sy} * authored->radius);
            break;
        case LevelCollider::Shape::Polygon:
            corners = authored->points;
            break;
    }
    engine::Vec2 lo{1e30f, 1e30f}, hi{-1e30f, -1e30f};
    for (engine::Vec2 p : corners) {
        const engine::Vec3 w = o.transform().TransformPoint(engine::Vec3(p));
        lo = {std::min(lo.x, w.x), std::min(lo.y, w.y)};
        hi = {std::max(hi.x, w.x), std::max(hi.y, w.y)};
    }
    return Bounds{{(lo.x + hi.x) / 2, (lo.y + hi.y) / 2, 0}, {hi.x - lo.x, hi.y - lo.y, 0}};
}

struct Area {
    std::string tag;
    std::string name;
    PointCategory category = PointCategory::ShopA;
    Bounds bounds;
};

struct Car {
    SceneObject* vehicle;
    Delivery* delivery;
    PlayerInfo* info;
    int startHitPoints;
    bool loaded;
    int arrivedFrame = -1;
    engine::Vec3 start;
    bool mustFetch = false;
    int movedFrame = -1;
};

class ShippedLevelSolution : public ::testing::TestWithParam<int> {};

TEST_P(ShippedLevelSolution, WinsCleanly) {
    const int number = GetParam();
    const std::string solution =
        fmt::format("{}/scenarios/solutions/level_{:02}.json", STREETSCRIBE_TESTS_DIR, number);
    std::vector<content::ScriptStroke> strokes;
    ASSERT_EQ(content::ParseStrokeScript(solution, strokes), "");

    engine::PrefsStore store;
    store.OpenInMemory();
    engine::PrefsStore::Install(&store);
    {
        engine::Engine e;
        e.AddModule<engine::Input>(e);
        e.AddModule<engine::Physics2D>(e);
        e.AddModule<engine::RenderModule>(e);
        e.AddModule<engine::Audio>(e);
        auto& results = e.AddModule<ResultJournal>();
        content::RegisterBotTemplates(e);  // the levels' routes name bots, which must exist before loading
        content::GameData data = content::LoadGameData(e);
        ASSERT_GE(static_cast<int>(data.maps->maps.size()), number)
            << "level " << number << " is not in the catalogue";
        content::RegisterLevelScene(e, data);
        Util::SavedEntries::SetCurrentMapIndex(number - 1);
        content::AddStrokeInput(e, strokes);
        e.LoadSceneNow(1);
        e.Tick();

        MapManager* map = e.FindObjectOfType<MapManager>();
        ASSERT_NE(map, nullptr);
        std::vector<Area> areas;
        map->CurrentMapInstance()->VisitDepthFirst(false, [&](const SceneObject& o) {
            if (o.tag() == "Target" || o.tag() == "Shop" || o.tag() == "Obstace_Pool" ||
                o.tag() == "Obstacle_B")
                if (auto b = AreaOf(o)) {
                    auto* shop = o.GetComponent<Shop>();
                    areas.push_back(
                        {o.tag(), o.name(), shop ? shop->GetPointCategoryShop() : PointCategory::ShopA, *b});
                }
            return true;
        });
        std::vector<Bounds> stars;
        for (auto& star : map->stars) stars.push_back(*AreaOf(*star));

        std::vector<Car> cars;
        for (auto& path : map->FollowPaths()) {
            SceneObject* vehicle = path->Cars()[0].get();
            auto* delivery = vehicle->GetComponent<Delivery>();
            auto* info = vehicle->GetComponent<PlayerInfo>();
            ASSERT_NE(info, nullptr);
            cars.push_back({vehicle, delivery, info, info->Player_HP(), delivery->IsReceisve(), -1,
                            vehicle->transform().position(), !delivery->IsReceisve()});
        }
        ASSERT_FALSE(cars.empty());
        std::vector<bool> starTouched(stars.size(), false);
        for (int frame = 0; frame < kFrames; ++frame) {
            e.Tick();
            for (size_t i = 0; i < cars.size(); ++i) {
                Car& car = cars[i];
                if (car.movedFrame < 0 && !(car.vehicle->transform().position() == car.start))
                    car.movedFrame = frame;
                const Bounds box = car.vehicle->GetComponent<engine::BoxCollider2D>()->bounds();
                for (size_t j = i + 1; j < cars.size(); ++j)
                    ASSERT_FALSE(
                        Overlap(box, cars[j].vehicle->GetComponent<engine::BoxCollider2D>()->bounds()))
                        << "cars " << i << " and " << j << " touch at frame " << frame;
                ASSERT_EQ(car.info->Player_HP(), car.startHitPoints)
                    << "car " << i << " is hit at frame " << frame;
                for (const Area& a : areas) {
                    if (!Overlap(box, a.bounds)) continue;
                    const bool own = a.category == car.delivery->PointCategory();
                    ASSERT_NE(a.tag, "Obstace_Pool") << "car " << i << " drives into " << a.name;
                    ASSERT_NE(a.tag, "Obstacle_B") << "car " << i << " hits " << a.name;
                    if (a.tag == "Shop" && own && car.arrivedFrame < 0) car.loaded = true;
                    if (a.tag == "Target") {
                        ASSERT_TRUE(own) << "car " << i << " touches " << a.name << " of another category";
                        if (car.arrivedFrame < 0) car.arrivedFrame = frame;
                    }
                }
                for (size_t s = 0; s < stars.size(); ++s)
                    starTouched[s] = starTouched[s] || Overlap(box, stars[s]);
            }
        }
        for (size_t i = 0; i < cars.size(); ++i) {
            EXPECT_GE(cars[i].arrivedFrame, 0) << "car " << i << " never reaches its destination";
            EXPECT_TRUE(cars[i].loaded) << "car " << i << " arrives without its package";
        }
        EXPECT_GE(std::count(starTouched.begin(), starTouched.end(), true), 1);
        // No shortcut past a pickup point: only the arrival that completes the count needs its package, so a
        // car that must fetch one has to arrive last even on a straight line to its destination (the
        // shortest drive there is), after every other car on its intended route.
        for (const Car& fetcher : cars) {
            if (!fetcher.mustFetch || fetcher.movedFrame < 0) continue;
            const Area* target = nullptr;
            for (const Area& a : areas)
                if (a.tag == "Target" && a.category == fetcher.delivery->PointCategory()) target = &a;
            ASSERT_NE(target, nullptr);
            // The car touches its destination once its nose reaches the destination's edge.
            const float reach = std::max(target->bounds.size.x, target->bounds.size.y) * 0.5f + 0.5f;
            const float straight =
                std::max(0.0f, engine::Vec3::Distance(fetcher.start, target->bounds.center) - reach);
            const float speed = fetcher.info->Speed() > 0 ? fetcher.info->Speed() : 1;
            const int earliestFrames = static_cast<int>(straight / speed * 60);
            for (const Car& other : cars) {
                if (&other == &fetcher || other.movedFrame < 0) continue;
                EXPECT_LT(other.arrivedFrame - other.movedFrame, earliestFrames)
                    << "a car that must fetch its package could skip the pickup and still arrive before "
                       "another";
            }
        }
        ASSERT_EQ(results.entries.size(), 1u);
        EXPECT_TRUE(results.entries.front().isWin);
        EXPECT_GE(results.entries.front().stars, 1);
    }
    engine::PrefsStore::Install(nullptr);
}

INSTANTIATE_TEST_SUITE_P(Levels, ShippedLevelSolution, ::testing::Range(1, 21),
                         [](const auto& info) { return fmt::format("level_{:02}", info.param); });

}  // namespace
