#pragma once
// The real clocks of the machine, for what is measured in real time rather than game time (how long a
// level was played, when a loaded ad expires). Tests add the module to an engine, stop it and move it on;
// an engine without the module reads the plain clocks.
#include <chrono>
#include <optional>

#include "platform/core/engine.h"

namespace engine {

class WallClock : public EngineModule {
  public:
    using SteadyTime = std::chrono::steady_clock::time_point;
    using UtcTime = std::chrono::system_clock::time_point;

    SteadyTime SteadyNow() const {
        return (stopped_ ? stopped_->steady : std::chrono::steady_clock::now()) + offset_;
    }
    UtcTime UtcNow() const {
        return (stopped_ ? stopped_->utc : std::chrono::system_clock::now()) +
               std::chrono::duration_cast<std::chrono::system_clock::duration>(offset_);
    }
    // Holds both clocks at the present moment, so that only Advance moves them.
    void Stop() { stopped_ = Moment{std::chrono::steady_clock::now(), std::chrono::system_clock::now()}; }
    // Moves both clocks on, as if that much real time had passed.
    void Advance(std::chrono::steady_clock::duration by) { offset_ += by; }

    // The engine's clock, or the plain one when the engine has none.
    static const WallClock& Of(const Engine& engine) {
        static const WallClock plain;
        const WallClock* clock = engine.module<WallClock>();
        return clock ? *clock : plain;
    }

  private:
    struct Moment {
        SteadyTime steady;
        UtcTime utc;
    };
    std::optional<Moment> stopped_;
    std::chrono::steady_clock::duration offset_{0};
};

}  // namespace engine
