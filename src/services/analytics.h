#pragma once
// Sends named analytics events, each with one text or integer parameter. Until a real analytics SDK is
// wired in, every sent event is kept in the engine's journal, which headless runs report and tests read.
#include <string>
#include <utility>
#include <vector>

#include "platform/core/engine.h"

class AnalyticsJournal : public engine::EngineModule {
  public:
    struct Event {
        std::string name;
        std::vector<std::pair<std::string, std::string>> parameters;  // text parameters
        long long frame = 0;
        std::vector<std::pair<std::string, long long>> integerParameters;
    };
    std::vector<Event> events;
};

namespace Analytics {

// Callers test the guards (release build, analytics start-up initialised) before sending.
inline void LogEvent(engine::Engine& engine, std::string name,
                     std::vector<std::pair<std::string, std::string>> parameters) {
    if (auto* journal = engine.module<AnalyticsJournal>())
        journal->events.push_back({std::move(name), std::move(parameters), engine.clock().frameCount(), {}});
}

// An event with one integer parameter (play times).
inline void LogEvent(engine::Engine& engine, std::string name, std::string parameter, long long value) {
    if (auto* journal = engine.module<AnalyticsJournal>())
        journal->events.push_back(
            {std::move(name), {}, engine.clock().frameCount(), {{std::move(parameter), value}}});
}

}  // namespace Analytics
