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

void CameraShake::InitializeOriginalPosition() { originalPosition = transform().localPosition(); }
