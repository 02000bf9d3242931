#pragma once
// The dizziness marker over a car: each time it is shown it turns and shifts itself to suit the car's
// heading at that moment.
#include "platform/core/component.h"
#include "platform/core/handle.h"

class PlayerInfo;

class DizzyVFX : public engine::Component {
  public:
    void OnEnable() override;
    // Shows or hides the marker.
    void SetActive(bool isActive);

  private:
    engine::Handle<PlayerInfo> _playerInfo;
};
