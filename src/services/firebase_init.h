#pragma once
// The analytics start-up. On creation it runs the analytics SDK's dependency check as a background job
// (inline in headless runs, so that every run sees the same flag), which sets isInitialized once from
// false to true; every event reads the flag on the main thread (services/analytics.h), hence the atomic.
//
// An engine without an analytics SDK never runs the check, so every guarded event stays off. Once a check
// of the run has passed the SDK answers at once: a start-up created with each level scene is then ready
// before the level loader's start event.
#include <atomic>

#include "platform/core/component.h"
#include "platform/core/handle.h"
#include "platform/core/jobs.h"

class FirebaseInit : public engine::Component {
  public:
    // The most recently created start-up.
    static FirebaseInit* Instance() { return instance_.get(); }

    std::atomic<bool> isInitialized{false};

    ~FirebaseInit() override;

    // Becomes the instance and starts the dependency check.
    void Awake() override;
    void OnDestroy() override;

  private:
    void JoinCheck();

    static engine::Handle<FirebaseInit> instance_;
    engine::BackgroundJob check_;
};
