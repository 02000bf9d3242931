#pragma once
// Keeps a car's smoke behind its tail as the car turns: every frame it shifts the smoke towards the rear
// of the sideways picture and mirrors it with the picture.
#include "platform/core/component.h"
#include "platform/core/handle.h"

namespace engine {
class SpriteRenderer;
}

class PlayerInfo;

class SmokeVFX : public engine::Component {
  public:
    static constexpr float kHorizontalOffset = 0.1f;

    void OnEnable() override;
    void Update() override;

  private:
    engine::Handle<PlayerInfo> _playerInfo;
    engine::Handle<engine::SpriteRenderer> _spriteRenderer;  // the car's own picture
};
