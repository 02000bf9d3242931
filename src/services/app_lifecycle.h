#pragma once
// Process-wide settings of the running game, each a small component that acts on creation, on
// activation and on the platform's focus notification:
// - FrameRate (lives with its scene): 60 frames per second with vsync off; losing focus freezes the game
//   (time scale 0) and holds the music, regaining it resumes both.
// - SetSleepTimeout (one for the run): the screen sleeps as the device's own setting says.
// - KeepGameActiveInNotification (one for the run): on every focus change the game runs on.
//
// Focus handlers run in the order the components were created (the engine's tick list), and the run's
// single instances are created with the first scene: when KeepGameActiveInNotification and a scene's
// FrameRate are both alive, FrameRate's handler runs last and decides, so losing focus pauses the game.
#include "platform/core/component.h"
#include "platform/core/handle.h"

namespace engine {
class Engine;
}

namespace AppLifecycle {

// The time scale that play resumes at: the speed the player chose for the level play (normal, double or
// paused), or normal speed outside one.
float ChosenTimeScale(engine::Engine& engine);
// Sets the game's time scale and holds or resumes the sound to match (a frozen game is silent).
void SetRunning(engine::Engine& engine, bool running);

}  // namespace AppLifecycle

class FrameRate : public engine::Component {
  public:
    static constexpr int kTargetFrameRate = 60;

    // Target frame rate 60, vsync off.
    void Awake() override;
    void OnApplicationFocus(bool hasFocus) override;
};

class SetSleepTimeout : public engine::Component {
  public:
    static SetSleepTimeout* Instance() { return instance_.get(); }

    // A later copy removes itself; the first survives scene loads.
    void Awake() override;
    // The screen's sleep time-out follows the device's setting.
    void OnEnable() override;

  private:
    static engine::Handle<SetSleepTimeout> instance_;
};

class KeepGameActiveInNotification : public engine::Component {
  public:
    static KeepGameActiveInNotification* Instance() { return instance_.get(); }

    // A later copy removes itself; the first survives scene loads.
    void OnEnable() override;
    // Gained or lost, the game runs on.
    void OnApplicationFocus(bool hasFocus) override;
    // For a control: back to the chosen speed.
    void ResumeGame();

  private:
    static engine::Handle<KeepGameActiveInNotification> instance_;
};
