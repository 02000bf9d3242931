#pragma once
// The small animations that make the popups feel alive: the multiplier wheel's swinging arrow, a panel
// that pops in when shown, a slowly turning burst of light behind it, a star that punches in when lit,
// and the coins that spring out of an opened chest.
// All run on the tween library (unscaled time); without it they leave everything at rest.
#include "platform/core/component.h"
#include "platform/tween/tweens.h"

namespace engine {
class Engine;
class Transform;
}  // namespace engine

// Swings the arrow across the wheel while it is shown; Hold() stops it where it stands, so that the offer
// under the arrow stays the one the player took.
class WheelArrowSwing : public engine::Component {
  public:
    float swingDegrees = 78;        // either side of upright
    float halfSwingSeconds = 1.1f;  // from one side to the other

    void OnEnable() override;
    void OnDisable() override { swing_.Kill(); }
    void Hold();
    bool holding() const { return holding_; }

  private:
    engine::Tween swing_;
    bool holding_ = false;
};

// Scales the object up from a smaller size with an overshoot each time it is shown.
class PopIn : public engine::Component {
  public:
    float fromScale = 0.7f;
    float seconds = 0.35f;
    void OnEnable() override;
};

// Turns the object about z at a steady speed while it is shown.
class SpinForever : public engine::Component {
  public:
    float degreesPerSecond = 12;
    void OnEnable() override;
    void OnDisable() override { spin_.Kill(); }

  private:
    engine::Tween spin_;
};

// Coins that spring out of a point and fade: a chest opening. The children of the object are the coins;
// each flies out along its own direction from the object's centre, then shrinks away.
class CoinBurst : public engine::Component {
  public:
    float distance = 150;  // canvas units each coin travels
    float seconds = 0.55f;

    void Play();
};

// A quick scale punch (grow, then settle back), for a star that has just been lit.
void Punch(engine::Engine& engine, engine::Transform& target, float peakScale = 1.3f, float seconds = 0.3f);
