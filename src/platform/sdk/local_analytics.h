#pragma once
// The local analytics backend: it sends nothing anywhere and keeps every event it is asked to log, with
// the frame it came in, for the headless report and for tests. Its dependency check answers with the
// status set here, at once (it has nothing to wait for).
#include <atomic>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/engine.h"
#include "platform/sdk/analytics_sdk.h"

namespace sdk {

class LocalAnalytics : public engine::EngineModule, public AnalyticsSdk {
  public:
    struct Event {
        std::string name;
        std::vector<std::pair<std::string, std::string>> parameters;  // text parameters
        long long frame = 0;
        std::vector<std::pair<std::string, long long>> integerParameters;
    };

    explicit LocalAnalytics(engine::Engine& engine) : engine_(engine) {}

    // What the check answers. Set before the check runs (it may read them from a worker thread).
    int32_t dependencyStatus = 0;
    std::string dependencyStatusName = "Available";
    // No network: a real SDK would queue events until it is back, so they are kept all the same.
    bool offline = false;

    // What was asked.
    std::vector<Event> events;
    std::atomic<int> checks{0};
    std::atomic<bool> crashReportingOn{false};

    DependencyStatus CheckAndFixDependencies() override;
    bool DependenciesAvailable() const override { return available_.load(); }
    void StartAppAndCrashReporting() override { crashReportingOn.store(true); }
    void LogEvent(const std::string& name, std::vector<AnalyticsParameter> parameters) override;

  private:
    engine::Engine& engine_;
    std::atomic<bool> available_{false};
};

}  // namespace sdk
