#pragma once
// A headless engine with a chosen frame step, and sprites that are told apart by name alone.
#include <memory>
#include <string>
#include <vector>

#include "platform/assets/sprite.h"
#include "platform/core/engine.h"
#include "platform/core/scene.h"
#include "platform/render/sprite_renderer.h"

namespace animation_fixture {

inline engine::Sprite NamedSprite(const std::string& name) {
    engine::Sprite s;
    s.image = std::make_shared<engine::SpriteImage>(name, "", engine::SpriteImage::Kind::Placeholder, 8, 8);
    s.rect = {0, 0, 8, 8};
    return s;
}

inline std::vector<engine::Sprite> Frames(const std::string& prefix, int count) {
    std::vector<engine::Sprite> out;
    for (int i = 0; i < count; ++i) out.push_back(NamedSprite(prefix + std::to_string(i)));
    return out;
}

// The name of the renderer's sprite, or "-" when it has none.
inline std::string Shown(const engine::SpriteRenderer& r) {
    return r.sprite() ? r.sprite().path() : "-";
}

struct World {
    explicit World(float frameStep) : engine(engine::EngineConfig{true, frameStep}) {}
    engine::Scene& scene() { return engine.activeScene(); }
    engine::Engine engine;
};

}  // namespace animation_fixture
