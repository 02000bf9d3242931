#pragma once
// Sets a wrecked car burning so that a wreck reads at a glance: on showing it chars the car's picture,
// lights a fire on the car, starts the car's smoke and hides its dizziness marker. It rides on the death
// emotion, which the contact rules spawn under every wrecked car.
#include "platform/core/component.h"
#include "platform/core/handle.h"
#include "platform/core/math.h"
#include "platform/core/template.h"

class PlayerInfo;

class WreckVFX : public engine::Component {
  public:
    static constexpr engine::Color kCharredTint{0.5f, 0.47f, 0.47f, 1};

    engine::TemplateRef fireTemplate;  // spawned on the car's centre, as a child of the car

    void OnEnable() override;

  private:
    bool lit_ = false;
};
