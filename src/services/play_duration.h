#pragma once
// Measures one level play, from the load of the level scene to its result popup, and reports it as the
// play-time event of the level.
#include <chrono>
#include <cstdint>

#include "platform/core/component.h"
#include "platform/core/handle.h"

namespace engine {
class Engine;
}

class PlayDuration : public engine::Component {
  public:
    static PlayDuration* Instance() { return instance_.get(); }

    std::chrono::system_clock::time_point startTime;  // UTC
    // The level index saved under "current_map_index" when the level scene was created.
    int32_t currentMapIndex = 0;

    // The first instance of a scene wins; a second removes its own object.
    void Awake() override;
    void OnEnable() override { StartPlayingTime(); }

    void StartPlayingTime();
    // Sends "level_{N}" with "level_success" (a win) or "level_fail" holding the whole seconds played.
    void EndPlayingTime(bool isWin);

    // The current UTC time, on the engine's wall clock: play time is real time, not game time or frames.
    // A headless app's wall clock stands still, so a headless play reports 0 s on every run.
    static std::chrono::system_clock::time_point UtcNow(const engine::Engine& engine);
    // Seconds to whole seconds, halves going to the even neighbour (2.5 gives 2, 3.5 gives 4), kept in 32
    // bits.
    static int32_t RoundSeconds(double seconds);

  private:
    static engine::Handle<PlayDuration> instance_;
};
