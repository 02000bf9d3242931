#pragma once
// The analytics start-up. Its dependency check finishes on a worker thread, which sets isInitialized
// once from false to true; every event site reads the flag on the main thread, hence the atomic.
//
// The analytics SDK is stood in for by the FirebaseSdk engine module: it says what the dependency check
// yields. An engine without it has no analytics SDK at all, so the check never runs and every event
// stays off. Like the real SDK, it answers a check at once once an earlier check of the run has passed:
// a start-up created with each level scene is then ready before the level loader's start event.
#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

#include "platform/core/component.h"
#include "platform/core/engine.h"
#include "platform/core/handle.h"

class FirebaseSdk : public engine::EngineModule {
  public:
    // 0 means every dependency is available; anything else is a failure named by dependencyStatusName.
    int32_t dependencyStatus = 0;
    std::string dependencyStatusName = "Available";
    // Set by the first check that passed.
    std::atomic<bool> dependenciesAvailable{false};
};

class FirebaseInit : public engine::Component {
  public:
    // The most recently created start-up.
    static FirebaseInit* Instance() { return instance_.get(); }

    std::atomic<bool> isInitialized{false};

    ~FirebaseInit() override;

    // Becomes the instance and starts the dependency check on a worker thread.
    void Awake() override;
    // The stand-in check takes microseconds; waiting for it here, before the first frame tick, makes every
    // event after the first frame see the same flag on every run.
    void Start() override;
    void OnDestroy() override;

  private:
    void JoinCheck();

    static engine::Handle<FirebaseInit> instance_;
    std::thread check_;
};

namespace Analytics {

// The guard of the game's events: not a debug build, and the analytics start-up has completed.
bool IsReady();

}  // namespace Analytics
