#pragma once
// The two emotion markers spawned over a car: one when it is wrecked, one when it stops at the end of its
// path without having arrived. Each moves itself once, when it first shows, off the car's corner and
// mirrors itself so that it reads upright beside the car whatever the car's heading.
#include "platform/core/component.h"
#include "platform/core/handle.h"

class PlayerInfo;

class DeathEmotionVFX : public engine::Component {
  public:
    float xOffset = 0.25f;
    float yOffset = 0.15f;

    void OnEnable() override;

  private:
    engine::Handle<PlayerInfo> _playerInfo;
    bool placed_ = false;
};

class LoseEmotionVFX : public engine::Component {
  public:
    float xOffset = 0.2f;
    float yOffset = 0.1f;

    void OnEnable() override;

  private:
    engine::Handle<PlayerInfo> _playerInfo;
    bool placed_ = false;
};
