#pragma once
// The result-popup counter that paces the interstitial advertisement. One counter serves the whole run of
// the app: the first one activated survives scene loads, and a later copy removes itself. It is not saved.
#include <cstdint>

#include "platform/core/component.h"
#include "platform/core/handle.h"

class PlayCount : public engine::Component {
  public:
    static PlayCount* Instance() { return instance_.get(); }

    // Result popups since the last interstitial chance.
    int32_t count = 0;

    void OnEnable() override;

  private:
    static engine::Handle<PlayCount> instance_;
};
