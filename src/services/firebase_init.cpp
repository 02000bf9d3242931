#include "services/firebase_init.h"

#include <fmt/format.h>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/sdk/sdk_services.h"

engine::Handle<FirebaseInit> FirebaseInit::instance_;

FirebaseInit::~FirebaseInit() {
    JoinCheck();
}

void FirebaseInit::Awake() {
    instance_ = this;
    sdk::AnalyticsSdk* analytics = sdk::AnalyticsOf(engine());
    if (!analytics) return;
    if (analytics->DependenciesAvailable()) {
        isInitialized.store(true);
        return;
    }
    // The job only touches the SDK (which keeps its check thread-safe), the atomic flag and the log; it is
    // joined before this component goes, and the SDK backend outlives every component.
    auto check = [this, analytics] {
        const sdk::DependencyStatus status = analytics->CheckAndFixDependencies();
        if (!status.available()) {
            engine::Debug::LogError(
                fmt::format("Could not resolve all Firebase dependencies: {}", status.name));
            return;
        }
        analytics->StartAppAndCrashReporting();
        isInitialized.store(true);
    };
    check_.Start(engine(), check);
}

void FirebaseInit::OnDestroy() {
    JoinCheck();
}

void FirebaseInit::JoinCheck() {
    check_.Wait();
}
