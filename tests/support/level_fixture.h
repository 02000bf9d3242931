#pragma once
// A level scene built from small code-made levels and the real car and line templates, with the input,
// physics, render (recording) and audio modules, for tests that play part of a level frame by frame.
#include <memory>
#include <string>
#include <vector>

#include "content/car_templates.h"
#include "content/level_classes.h"
#include "content/level_scene.h"
#include "content/line_template.h"
#include "driving/follow_path.h"
#include "driving/follow_path_manager.h"
#include "driving/line.h"
#include "level/level_markers.h"
#include "level/map_manager.h"
#include "level/star_point.h"
#include "outcome/map_result.h"
#include "outcome/player_info.h"
#include "platform/audio/audio.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/scene.h"
#include "platform/input/input.h"
#include "platform/physics/collider2d.h"
#include "platform/physics/physics2d.h"
#include "platform/prefs/prefs_store.h"
#include "platform/render/camera.h"
#include "platform/render/render_module.h"
#include "platform/sdk/local_analytics.h"
#include "platform/sdk/sdk_services.h"
#include "ui/screen_manager.h"

namespace testing_support {

struct MarkerLayout {
    engine::Vec3 position;
    PointCategory category = PointCategory::ShopA;
    RotatePlayer rotate = RotatePlayer::Up;
    bool isReceive = true;
};

struct LevelLayout {
    std::string name = "TestLevel";
    engine::Vec2 box{4, 8};     // the map's collision box, centred on the root
    engine::Vec3 rootPosition;  // the template's stored pose
    std::vector<MarkerLayout> markers;
    std::vector<engine::Vec3> stars;
    bool hasStarPoint = true;
};

// Screen 512 x 1024 with orthographic size 4 and no panels: a 4 x 8 box is fitted at scale 1, the camera
// stays on the origin and one world unit is 128 pixels, so screen and world points convert exactly.
inline content::LevelSceneSettings ExactSettings() {
    content::LevelSceneSettings s;
    s.referenceWidth = 512;
    s.referenceHeight = 1024;
    s.topPanelHeight = 0;
    s.bottomPanelHeight = 0;
    s.orthographicSize = 4;
    return s;
}

class LevelFixture {
  public:
    explicit LevelFixture(int screenWidth = 512, int screenHeight = 1024) {
        store.OpenInMemory();
        engine::PrefsStore::Install(&store);
        engine.SetScreenSize(screenWidth, screenHeight);
        content::RegisterLevelSceneTemplates(engine);
        data.maps = std::make_shared<MapInfoSO>();
        data.players = std::make_shared<PlayerSO>();
        InfoPlayerSO kind;
        kind.SetPlayerTemplates({engine.templates().Find("car_red"), engine.templates().Find("car_taxi")});
        kind.SetHealth(2);
        kind.SetSpeed(2);
        data.players->players.push_back(kind);
    }
    ~LevelFixture() { engine::PrefsStore::Install(nullptr); }

    // Adds a level to the catalogue and returns its index.
    int AddLevel(LevelLayout plan) {
        auto shared = std::make_shared<LevelLayout>(std::move(plan));
        engine::TemplateRef t =
            engine.templates().Register(shared->name, [shared, this](engine::SceneObject& root) {
                root.SetTag("Map");
                root.transform().SetPosition(shared->rootPosition);
                root.AddComponent<engine::BoxCollider2D>().SetSize(shared->box);
                for (size_t i = 0; i < shared->markers.size(); ++i) {
                    const MarkerLayout& m = shared->markers[i];
                    engine::SceneObject& o = root.AddChild("Start_" + std::to_string(i));
                    o.transform().SetLocalPosition(m.position);
                    auto& marker = o.AddComponent<PlayerPoint>();
                    marker.pointCategory = m.category;
                    marker.rotatePlayer = m.rotate;
                    marker.isReceive = m.isReceive;
                }
                if (!shared->hasStarPoint) return;
                auto& stars = root.AddComponent<StarPoint>();
                stars.starTemplate = engine.templates().Find(std::string(content::kDefaultStarTemplate));
                for (size_t i = 0; i < shared->stars.size(); ++i) {
                    engine::SceneObject& anchor = root.AddChild("Star_" + std::to_string(i));
                    anchor.transform().SetLocalPosition(shared->stars[i]);
                    stars.points.push_back(&anchor);
                }
            });
        data.maps->maps.push_back({t});
        return static_cast<int>(data.maps->maps.size()) - 1;
    }

    // Builds the level scene and runs its first frame (the late tick fits the map and spawns the cars).
    void Load(content::LevelSceneSettings settings = ExactSettings()) {
        content::RegisterLevelScene(engine, data, settings);
        engine.LoadSceneNow(1);
        engine.Tick();
    }

    MapManager& map() const { return *engine.FindObjectOfType<MapManager>(); }
    engine::Camera& camera() const { return *engine::Camera::FindMain(const_cast<engine::Engine&>(engine)); }
    engine::SceneObject* Car(int i) const { return engine.Find("Car_" + std::to_string(i)); }
    engine::SceneObject* Vehicle(int i) const {
        engine::SceneObject* car = Car(i);
        return car ? car->GetComponent<PlayerContainer>()->Player() : nullptr;
    }
    Line* LineOf(int i) const {
        engine::SceneObject* line = engine.Find("Line_" + std::to_string(i));
        return line ? line->GetComponent<Line>() : nullptr;
    }
    FollowPath* FollowerOf(int i) const { return Vehicle(i)->GetComponent<FollowPath>(); }
    std::vector<engine::Vec3>& PointsOf(int i) const { return LineOf(i)->GetFollowPathManager()->Points(); }

    // Screen pixels of a world point through the main camera.
    engine::Vec2 Px(engine::Vec3 world) const {
        engine::Vec3 s = camera().WorldToScreenPoint(world);
        return {s.x, s.y};
    }
    // A whole stroke through world points: down on the first, one move per frame, up after the last.
    void Stroke(const std::vector<engine::Vec3>& points, int finger = 0) {
        input.FeedDown(finger, Px(points.front()));
        engine.Tick();
        for (size_t i = 1; i < points.size(); ++i) {
            input.FeedMove(finger, Px(points[i]));
            engine.Tick();
        }
        input.FeedUp(finger, Px(points.back()));
        engine.Tick();
    }
    // Ticks until the given game time has passed.
    void RunSeconds(double seconds) {
        const double end = engine.clock().time() + seconds;
        while (engine.clock().time() < end - 1e-9) engine.Tick();
    }

    engine::PrefsStore store;
    engine::Engine engine;
    engine::Input& input = engine.AddModule<engine::Input>(engine);
    engine::Physics2D& physics = engine.AddModule<engine::Physics2D>(engine);
    engine::RenderModule& render = engine.AddModule<engine::RenderModule>(engine);
    engine::Audio& audio = engine.AddModule<engine::Audio>(engine);
    ResultJournal& results = engine.AddModule<ResultJournal>();
    sdk::LocalAnalytics& analytics = sdk::InstallLocalAnalytics(engine);
    content::GameData data;
};

}  // namespace testing_support
