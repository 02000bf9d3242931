/*
 * Stamps the wall clock when the component is enabled and, once the play ends, sends the rounded
 * difference to analytics under the level's number. The level index is read once in Awake, so a
 * change to the saved index during play does not alter the event's name.
 */
#include "services/play_duration.h"

#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "platform/core/engine.h"
#include "platform/core/wall_clock.h"
#include "progress/util/data_utils.h"
#include "progress/util/saved_entries.h"
#include "services/analytics.h"

engine::Handle<PlayDuration> PlayDuration::instance_;

void PlayDuration::Awake() {
    if (instance_ && instance_.get() != this) {
        engine().Destroy(gameObject());
        return;
    }
    instance_ = this;
    currentMapIndex = Util::SavedEntries::CurrentMapIndex();
}

void PlayDuration::StartPlayingTime() {
    startTime = UtcNow(engine());
}

void PlayDuration::EndPlayingTime(bool isWin) {
    const std::chrono::duration<double> played = UtcNow(engine()) - startTime;
    const int32_t seconds = RoundSeconds(played.count());
    // The index counts from 0 and the event name from 1: index 4 is sent as "level_5".
    Analytics::Send(engine(), fmt::format("level_{}", currentMapIndex + 1),
                    isWin ? "level_success" : "level_fail", int64_t{seconds});
}

std::chrono::system_clock::time_point PlayDuration::UtcNow(const engine::Engine& engine) {
    return engine::WallClock::Of(engine).UtcNow();
}

int32_t PlayDuration::RoundSeconds(double seconds) {
    if (!std::isfinite(seconds)) return 0;
    double whole = std::floor(seconds);
    const double rest = seconds - whole;
    // 3.5 has an odd floor and goes up to 4; 2.5 has an even one and stays 2.
    if (rest > 0.5 || (rest == 0.5 && std::fmod(whole, 2.0) != 0)) whole += 1;
    // Clamped before the cast, because converting a double outside the int32_t range is undefined
    // behaviour.
    if (whole > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (whole < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(whole);
}
