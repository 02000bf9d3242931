#pragma once
// Shakes the camera about its rest position. The level loader records that rest position each time it
// moves the camera onto a freshly fitted map; crashes start the shakes.
#include "platform/core/component.h"
#include "platform/core/handle.h"
#include "platform/core/math.h"
#include "platform/core/routine.h"

class CameraShake : public engine::Component {
  public:
    static CameraShake* Instance() { return instance_.get(); }

    bool isShaking = false;
    engine::Vec3 originalPosition;

    // The first camera shake of the scene wins; a second one removes its own object.
    void Awake() override;
    // Remembers the camera's current local position as the rest position.
    void InitializeOriginalPosition();
    // A routine for the caller to start on its own object: for `duration` seconds the camera jumps each
    // frame to a random offset of up to `magnitude` in x and y, then returns exactly to rest. Two shakes
    // may overlap; the first to end puts the camera back and clears isShaking.
    static engine::Routine Shake(float duration, float magnitude);

  private:
    static engine::Handle<CameraShake> instance_;
};
