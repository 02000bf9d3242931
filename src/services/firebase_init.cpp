#include "services/firebase_init.h"

#include <fmt/format.h>

#include "platform/core/log.h"

engine::Handle<FirebaseInit> FirebaseInit::instance_;

FirebaseInit::~FirebaseInit() {
    JoinCheck();
}

void FirebaseInit::Awake() {
    instance_ = this;
    FirebaseSdk* sdk = engine().module<FirebaseSdk>();
    if (!sdk) return;
    if (sdk->dependenciesAvailable.load()) {
        isInitialized.store(true);
        return;
    }
    const int32_t status = sdk->dependencyStatus;
    const std::string statusName = sdk->dependencyStatusName;
    // The thread only touches atomic flags and the log; it is joined before this component goes, and the
    // engine's modules outlive every component.
    check_ = std::thread([this, sdk, status, statusName] {
        if (status != 0) {
            engine::Debug::LogError(
                fmt::format("Could not resolve all Firebase dependencies: {}", statusName));
            return;
        }
        sdk->dependenciesAvailable.store(true);
        isInitialized.store(true);
    });
}

void FirebaseInit::Start() {
    JoinCheck();
}

void FirebaseInit::OnDestroy() {
    JoinCheck();
}

void FirebaseInit::JoinCheck() {
    if (check_.joinable()) check_.join();
}

namespace Analytics {

bool IsReady() {
    if (engine::Debug::isDebugBuild()) return false;
    const FirebaseInit* firebase = FirebaseInit::Instance();
    return firebase && firebase->isInitialized.load();
}

}  // namespace Analytics
