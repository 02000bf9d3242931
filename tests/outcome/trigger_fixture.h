#pragma once
// A level scene with real cars (2 hit points, speed 2) on a small code-made level, the game's effect
// templates, and helpers that make touchable objects, list the sounds played and run until a result is
// reported.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "audio/audio_manager.h"
#include "content/effect_templates.h"
#include "content/level_classes.h"
#include "content/level_scene.h"
#include "driving/follow_path.h"
#include "level/level_markers.h"
#include "level/map_manager.h"
#include "level/star_point.h"
#include "outcome/map_result.h"
#include "outcome/player_info.h"
#include "outcome/trigger_controller.h"
#include "platform/audio/audio.h"
#include "platform/audio/audio_backend.h"
#include "platform/core/engine.h"
#include "platform/core/scene.h"
#include "platform/input/input.h"
#include "platform/physics/collider2d.h"
#include "platform/physics/physics2d.h"
#include "platform/prefs/prefs_store.h"
#include "platform/render/render_module.h"
#include "traffic/bot_car_controller.h"
#include "ui/screen_manager.h"

namespace trigger_fixture {

struct Marker {
    engine::Vec3 position;
    PointCategory category = PointCategory::ShopA;
    bool isReceive = true;
};

class TriggerWorld {
  public:
    // A 4 x 8 map fitted at scale 1 on a 512 x 1024 screen, centred on the origin, with one car per marker.
    explicit TriggerWorld(std::vector<Marker> markers) {
        store.OpenInMemory();
        engine::PrefsStore::Install(&store);
        engine.SetScreenSize(512, 1024);
        content::RegisterLevelSceneTemplates(engine);
        content::RegisterEffectTemplates(engine);
        content::GameData data;
        data.players = std::make_shared<PlayerSO>();
        InfoPlayerSO kind;
        kind.SetPlayerTemplates({engine.templates().Find("car_red")});
        kind.SetHealth(2);
        kind.SetSpeed(2);
        data.players->players.push_back(kind);
        data.maps = std::make_shared<MapInfoSO>();
        data.maps->maps.push_back(
            {engine.templates().Register("TriggerLevel", [markers, this](engine::SceneObject& root) {
                root.SetTag("Map");
                root.AddComponent<engine::BoxCollider2D>().SetSize({4, 8});
                for (size_t i = 0; i < markers.size(); ++i) {
                    engine::SceneObject& o = root.AddChild("Start_" + std::to_string(i));
                    o.transform().SetLocalPosition(markers[i].position);
                    auto& marker = o.AddComponent<PlayerPoint>();
                    marker.pointCategory = markers[i].category;
                    marker.isReceive = markers[i].isReceive;
                }
                root.AddComponent<StarPoint>().starTemplate =
                    engine.templates().Find(std::string(content::kDefaultStarTemplate));
            })});
        content::LevelSceneSettings settings;
        settings.referenceWidth = 512;
        settings.referenceHeight = 1024;
        settings.topPanelHeight = 0;
        settings.bottomPanelHeight = 0;
        settings.orthographicSize = 4;
        content::RegisterLevelScene(engine, data, settings);
        engine.LoadSceneNow(1);
        engine.Tick();
    }
    ~TriggerWorld() { engine::PrefsStore::Install(nullptr); }

    // Cars of categories ShopA, ShopB, ... 1.5 units apart near the bottom, each loaded with its package.
    static std::vector<Marker> Cars(int count) {
        std::vector<Marker> markers;
        for (int i = 0; i < count; ++i)
            markers.push_back({{-1.5f + 1.5f * i, -3, 0}, static_cast<PointCategory>(i), true});
        return markers;
    }

    MapManager& map() const { return *engine.FindObjectOfType<MapManager>(); }
    engine::SceneObject* Vehicle(int car) const {
        engine::SceneObject* root = engine.Find("Car_" + std::to_string(car));
        return root ? root->GetComponent<PlayerContainer>()->Player() : nullptr;
    }
    TriggerController& Trigger(int car = 0) const { return *Vehicle(car)->GetComponent<TriggerController>(); }
    PlayerInfo& Info(int car = 0) const { return *Vehicle(car)->GetComponent<PlayerInfo>(); }
    Delivery& DeliveryOf(int car = 0) const { return *Vehicle(car)->GetComponent<Delivery>(); }
    FollowPath& FollowerOf(int car = 0) const { return *Vehicle(car)->GetComponent<FollowPath>(); }
    MapResult& Tally() const { return *map().GetComponent<MapResult>(); }

    // A tagged object far from every car (no collider unless one is added), to hand to CheckCodition.
    engine::SceneObject& Thing(const std::string& tag, engine::Vec3 at = {50, 50, 0}) {
        engine::SceneObject& o = engine.activeScene().CreateObject(tag + "_thing");
        o.SetTag(tag);
        o.transform().SetPosition(at);
        return o;
    }
    engine::SceneObject& Bot(CategoryBot category, engine::Vec3 at = {50, 50, 0}) {
        engine::SceneObject& o = Thing("Obstacle_A", at);
        auto& bot = o.AddComponent<BotCarController>();
        bot.categoryBot = category;
        bot.isMoving = false;
        return o;
    }
    engine::SceneObject& Destination(const char* tag, PointCategory category) {
        engine::SceneObject& o = Thing(tag);
        o.AddComponent<Shop>().pointCategory = category;
        return o;
    }

    // Clip names started since the mark, in order (the music that starts with the scene is left out).
    std::vector<std::string> SoundsSince(size_t mark) const {
        std::vector<std::string> out;
        const auto& calls = audio.nullBackend()->calls();
        for (size_t i = mark; i < calls.size(); ++i) {
            if (calls[i].kind != engine::AudioCall::Kind::Play) continue;
            for (const Sound& s : AudioManager::Instance()->sounds)
                if (s.source && s.source->index() == calls[i].channel && s.clipName != "musicLoop")
                    out.push_back(s.clipName);
        }
        return out;
    }
    size_t SoundMark() const { return audio.nullBackend()->calls().size(); }

    // Ticks for up to `seconds`; the game seconds from now to the first new result, if one came.
    std::optional<double> SecondsToResult(double seconds) {
        const size_t before = results.entries.size();
        const double start = engine.clock().time();
        while (engine.clock().time() - start < seconds) {
            engine.Tick();
            if (results.entries.size() > before) return engine.clock().time() - start;
        }
        return std::nullopt;
    }

    engine::PrefsStore store;
    engine::Engine engine;
    engine::Input& input = engine.AddModule<engine::Input>(engine);
    engine::Physics2D& physics = engine.AddModule<engine::Physics2D>(engine);
    engine::RenderModule& render = engine.AddModule<engine::RenderModule>(engine);
    engine::Audio& audio = engine.AddModule<engine::Audio>(engine);
    ResultJournal& results = engine.AddModule<ResultJournal>();
};

}  // namespace trigger_fixture
