#pragma once
// Shakes the camera about its rest position. The level loader records that rest position each time it
// moves the camera onto a freshly fitted map.
#include "platform/core/component.h"
#include "platform/core/handle.h"
#include "platform/core/math.h"

class CameraShake : public engine::Component {
public:
    static CameraShake* Instance() { return instance_.get(); }

    bool isShaking = false;
    engine::Vec3 originalPosition;

    // The first camera shake of the scene wins; a second one removes its own object.
    void Awake() override;
    // Remembers the camera's current local position as the rest position.
    void InitializeOriginalPosition();

private:
    static engine::Handle<CameraShake> instance_;
};
