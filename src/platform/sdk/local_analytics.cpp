/*
 * Keeps logged events in memory, stamped with the current frame count, and answers the dependency
 * check from preset fields.
 */
#include "platform/sdk/local_analytics.h"

namespace sdk {

DependencyStatus LocalAnalytics::CheckAndFixDependencies() {
    checks.fetch_add(1);
    DependencyStatus status{dependencyStatus, dependencyStatusName};
    // Availability is only ever switched on: a later failing check does not withdraw it.
    if (status.available()) available_.store(true);
    return status;
}

void LocalAnalytics::LogEvent(const std::string& name, std::vector<AnalyticsParameter> parameters) {
    Event event{name, {}, engine_.clock().frameCount(), {}};
    // Text and integers go to separate lists, so the order between the two kinds is lost.
    for (AnalyticsParameter& p : parameters) {
        if (auto* text = std::get_if<std::string>(&p.value))
            event.parameters.emplace_back(std::move(p.name), std::move(*text));
        else
            event.integerParameters.emplace_back(std::move(p.name), std::get<int64_t>(p.value));
    }
    events.push_back(std::move(event));
}

}  // namespace sdk
