#pragma once
// The analytics start-up. Its dependency check finishes on a worker thread, which sets isInitialized
// once from false to true; every event site reads the flag on the main thread, hence the atomic.
#include <atomic>

#include "platform/core/component.h"
#include "platform/core/handle.h"

class FirebaseInit : public engine::Component {
public:
    // The most recently created start-up.
    static FirebaseInit* Instance() { return instance_.get(); }

    std::atomic<bool> isInitialized{false};

    void Awake() override { instance_ = this; }

private:
    static engine::Handle<FirebaseInit> instance_;
};
