#pragma once
// A headless engine with a sound catalogue on the recording audio backend, and helpers that build routes
// and bots in code.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "audio/audio_manager.h"
#include "effects/sprite_animation.h"
#include "platform/assets/asset_paths.h"
#include "platform/audio/audio_backend.h"
#include "platform/core/engine.h"
#include "platform/core/scene.h"
#include "platform/physics/collider2d.h"
#include "platform/physics/physics2d.h"
#include "platform/physics/rigidbody2d.h"
#include "platform/render/sprite_renderer.h"
#include "traffic/bot_car_controller.h"

namespace traffic_fixture {

struct PlayedSound {
    long long frame;
    std::string name;
    bool operator==(const PlayedSound&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const PlayedSound& s) {
    return out << "{frame " << s.frame << ", " << s.name << "}";
}

class TrafficWorld {
  public:
    static constexpr const char* kSounds[] = {"carEngineSfx", "policeSfx", "ambulanceSfx", "humanSfx"};

    explicit TrafficWorld(float frameStep = 0.1f) : engine_(engine::EngineConfig{true, frameStep}) {
        audio_ = &engine_.AddModule<engine::Audio>(engine_);
        engine_.AddModule<engine::Physics2D>(engine_);
        // The catalogue must be filled before the manager wakes up and makes its channels.
        engine::SceneObject& o = scene().CreateObject("AudioManager");
        o.SetActive(false);
        auto& manager = o.AddComponent<AudioManager>();
        for (const char* name : kSounds) {
            Sound s;
            s.clipName = name;
            if (auto file = engine::ResolveAssetPath(std::string("sounds/") + name, {".ogg", ".wav"}))
                s.audioClip = audio_->LoadClip(*file);
            manager.sounds.push_back(std::move(s));
        }
        o.SetActive(true);
    }

    engine::Engine& engine() { return engine_; }
    engine::Scene& scene() { return engine_.activeScene(); }

    // Every sound started so far, with the frame it started in.
    std::vector<PlayedSound> Played() const {
        std::vector<PlayedSound> out;
        for (const engine::AudioCall& c : audio_->nullBackend()->calls()) {
            if (c.kind != engine::AudioCall::Kind::Play) continue;
            for (const Sound& s : AudioManager::Instance()->sounds)
                if (s.source && s.source->index() == c.channel) out.push_back({c.frame, s.clipName});
        }
        return out;
    }

    std::shared_ptr<WaypointList> Route(const std::vector<engine::Vec3>& points) {
        auto route = std::make_shared<WaypointList>();
        for (const engine::Vec3& p : points) {
            engine::SceneObject& w = scene().CreateObject("Waypoint_" + std::to_string(route->size()));
            w.transform().SetPosition(p);
            route->push_back(&w);
        }
        return route;
    }

    // A bot standing on the first waypoint of its route, with or without a frame animation. It carries
    // both collider shapes a knock switches off: a box trigger and a (smaller) polygon trigger.
    BotCarController& Bot(CategoryBot category, std::shared_ptr<WaypointList> route, float speed = 6,
                          bool animated = true) {
        engine::SceneObject& o = scene().CreateObject("Bot");
        if (route && !route->empty() && route->front())
            o.transform().SetPosition(route->front()->transform().position());
        o.AddComponent<engine::SpriteRenderer>();
        auto& box = o.AddComponent<engine::BoxCollider2D>();
        box.SetSize({0.5f, 0.9f});
        box.SetIsTrigger(true);
        auto& polygon = o.AddComponent<engine::PolygonCollider2D>();
        polygon.SetPoints({{-0.2f, -0.2f}, {0.2f, -0.2f}, {0, 0.3f}});
        polygon.SetIsTrigger(true);
        if (animated) {
            auto& animation = o.AddComponent<Animation::SpriteAnimation>();
            animation.SetClips(
                {Animation::AnimationClip("ud", {}, true), Animation::AnimationClip("lr", {}, true)});
        }
        auto& bot = o.AddComponent<BotCarController>();
        bot.categoryBot = category;
        bot.SetMoveSpeed(speed);
        bot.SetListPointMove(std::move(route));
        return bot;
    }

    // A player car: tagged "Player", moved by position, with a box trigger.
    engine::SceneObject& PlayerCar(engine::Vec3 position) {
        engine::SceneObject& o = scene().CreateObject("Player");
        o.SetTag("Player");
        o.transform().SetPosition(position);
        o.AddComponent<engine::Rigidbody2D>();
        auto& box = o.AddComponent<engine::BoxCollider2D>();
        box.SetSize({0.6f, 1.0f});
        box.SetIsTrigger(true);
        return o;
    }

    static engine::SpriteRenderer& SpriteOf(BotCarController& bot) {
        return *bot.gameObject().GetComponent<engine::SpriteRenderer>();
    }

  private:
    engine::Engine engine_;
    engine::Audio* audio_ = nullptr;
};

}  // namespace traffic_fixture
