/*
 * Keeps one shared shake component and offsets its transform at random around a recorded rest
 * position. InitializeOriginalPosition has to run before Shake, which centres its jumps on that
 * position and returns to it.
 */
#include "effects/camera_shake.h"

#include "platform/core/engine.h"
#include "platform/core/scene_object.h"

engine::Handle<CameraShake> CameraShake::instance_;

void CameraShake::Awake() {
    if (instance_ && instance_.get() != this) {
        engine().Destroy(gameObject());
        return;
    }
    instance_ = this;
}

void CameraShake::InitializeOriginalPosition() {
    originalPosition = transform().localPosition();
}

engine::Routine CameraShake::Shake(float duration, float magnitude) {
    engine::Handle<CameraShake> shake = Instance();
    if (!shake) co_return;
    shake->isShaking = true;
    float elapsed = 0;
    while (elapsed < duration) {
        engine::Random& random = shake->engine().random();
        const float r1 = random.Range(-1.0f, 1.0f);
        const float r2 = random.Range(-1.0f, 1.0f);
        // Measured from rest, not from the current position, so the offsets do not pile up.
        shake->transform().SetLocalPosition(shake->originalPosition +
                                            engine::Vec3{r1 * magnitude, r2 * magnitude, 0});
        elapsed += shake->engine().clock().deltaTime();
        co_await engine::NextFrame();
        // The component may be destroyed during the wait; the handle shows this before it is used
        // again.
        if (!shake) co_return;
    }
    shake->transform().SetLocalPosition(shake->originalPosition);
    shake->isShaking = false;
}
