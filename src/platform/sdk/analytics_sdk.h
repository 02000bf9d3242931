#pragma once
// The game's view of an analytics SDK: a dependency check, named events with one text or integer
// parameter, and crash reporting. The game reaches it only through sdk::AnalyticsOf(engine) and sends
// every event through one guarded call (services/analytics.h). docs/sdk.md says what a real backend takes.
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace sdk {

struct AnalyticsParameter {
    std::string name;
    std::variant<std::string, int64_t> value;
};

// The outcome of the dependency check: status 0 means every dependency is available; any other status
// is a failure called by its name.
struct DependencyStatus {
    int32_t code = 0;
    std::string name = "Available";
    bool available() const { return code == 0; }
};

class AnalyticsSdk {
  public:
    virtual ~AnalyticsSdk() = default;

    // Checks (and where it can, fixes) the SDK's dependencies. May block: callers run it as a background
    // job. It may run on a worker thread, so a backend keeps it free of unsynchronised state.
    virtual DependencyStatus CheckAndFixDependencies() = 0;
    // True once a check of this run has passed; answers at once, from any thread.
    virtual bool DependenciesAvailable() const = 0;
    // Touches the default app instance and turns on reporting uncaught exceptions as fatal crashes.
    // Called once after a check that passed, from the thread that ran the check.
    virtual void StartAppAndCrashReporting() = 0;

    // Sends one event; fire and forget. Main thread only.
    virtual void LogEvent(const std::string& name, std::vector<AnalyticsParameter> parameters) = 0;
};

}  // namespace sdk
