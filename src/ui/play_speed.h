#pragma once
// The speed the player chose for a level play: normal, double (the 2x toggle) or paused (the pause
// panel). This is the one home of that choice; the clock's time scale follows it. Whatever else stops
// time for a while (losing the app's focus) puts it back afterwards with Apply(), so the player's
// choice survives the interruption. Physics keeps its fixed step at every speed: double speed runs two
// physics ticks per frame at 60 frames per second, as the clock's accumulator gives.
#include "platform/core/component.h"

class PlaySpeed : public engine::Component {
  public:
    static constexpr float kNormalSpeed = 1;
    static constexpr float kDoubleSpeed = 2;

    bool Paused() const { return paused_; }
    bool DoubleSpeed() const { return double_; }
    // The time scale the player's choice asks for: 0 while paused, else 1 or 2.
    float ChosenTimeScale() const { return paused_ ? 0 : double_ ? kDoubleSpeed : kNormalSpeed; }

    void SetPaused(bool on);
    void SetDoubleSpeed(bool on);
    // Writes the chosen time scale to the clock.
    void Apply();

    void OnEnable() override { Apply(); }
    // A level play that ends (restart, home, next level) leaves the clock at normal speed.
    void OnDisable() override;

  private:
    bool paused_ = false;
    bool double_ = false;
};
