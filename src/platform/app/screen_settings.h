#pragma once
// The screen's process-wide settings: vertical sync and when the screen may go to sleep. The target frame
// rate lives on the engine's clock. In a window the settings reach SDL (the renderer's vsync, the screen
// saver); headless they are only kept, for tests and tools to read.
#include "platform/core/engine.h"

namespace engine {

class ScreenSettings : public EngineModule {
  public:
    // Sleep time-outs: never let the screen sleep, or follow the device's own setting.
    static constexpr int kNeverSleep = -1;
    static constexpr int kSystemSetting = -2;

    explicit ScreenSettings(Engine& engine) : engine_(engine) {}

    // 0 turns vsync off, so that the clock's target frame rate governs; 1 or more waits for the display.
    int vSyncCount() const { return vSyncCount_; }
    void SetVSyncCount(int count);

    // kNeverSleep, kSystemSetting, or seconds of idle time. SDL knows only "may sleep" or "never": a
    // time in seconds lets the device's own setting decide.
    int sleepTimeout() const { return sleepTimeout_; }
    void SetSleepTimeout(int timeout);
    // How often the time-out was set during the run.
    int sleepTimeoutSets() const { return sleepTimeoutSets_; }

  private:
    Engine& engine_;
    int vSyncCount_ = 0;
    int sleepTimeout_ = kSystemSetting;
    int sleepTimeoutSets_ = 0;
};

}  // namespace engine
