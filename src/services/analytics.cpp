/*
 * Both Send overloads wrap their value in one SDK parameter and hand it to SendParameter, which
 * asks ShouldSend before it looks up the engine's analytics SDK. ShouldSend tests the debug build
 * first, so a ReleaseOnly event can go out with no FirebaseInit alive.
 */
#include "services/analytics.h"

#include <utility>
#include <vector>

#include "platform/core/log.h"
#include "platform/sdk/sdk_services.h"
#include "services/firebase_init.h"

namespace Analytics {

namespace {

bool SendParameter(engine::Engine& engine, const std::string& name, sdk::AnalyticsParameter parameter,
                   Guard guard) {
    if (!ShouldSend(guard)) return false;
    sdk::AnalyticsSdk* analytics = sdk::AnalyticsOf(engine);
    if (!analytics) return true;
    std::vector<sdk::AnalyticsParameter> parameters;
    parameters.push_back(std::move(parameter));
    analytics->LogEvent(name, std::move(parameters));
    return true;
}

}  // namespace

bool ShouldSend(Guard guard) {
    if (engine::Debug::isDebugBuild()) return false;
    if (guard == Guard::ReleaseOnly) return true;
    // Null until a start-up has run Awake, which counts as not started. A newer start-up replaces
    // the instance, so events stop again until its own flag is set.
    const FirebaseInit* firebase = FirebaseInit::Instance();
    return firebase && firebase->isInitialized.load();
}

bool IsReady() {
    return ShouldSend(Guard::ReleaseAndStarted);
}

bool Send(engine::Engine& engine, const std::string& name, const std::string& parameter,
          const std::string& value, Guard guard) {
    return SendParameter(engine, name, {parameter, value}, guard);
}

bool Send(engine::Engine& engine, const std::string& name, const std::string& parameter, int64_t value,
          Guard guard) {
    return SendParameter(engine, name, {parameter, value}, guard);
}

}  // namespace Analytics
