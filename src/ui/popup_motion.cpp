#include "ui/popup_motion.h"

#include "platform/core/engine.h"
#include "platform/core/scene_object.h"
#include "platform/core/transform.h"

void WheelArrowSwing::OnEnable() {
    if (holding_) return;
    auto* tweens = engine().module<engine::Tweens>();
    if (!tweens) return;
    transform().SetLocalRotation(-swingDegrees);
    swing_ = tweens->Rotate(transform(), swingDegrees, halfSwingSeconds)
                 .SetEase(engine::Ease::InOutSine)
                 .SetLoops(-1, engine::LoopType::Yoyo);
}

void WheelArrowSwing::Hold() {
    holding_ = true;
    swing_.Kill();
}

void PopIn::OnEnable() {
    auto* tweens = engine().module<engine::Tweens>();
    if (!tweens) return;
    transform().SetLocalScale({fromScale, fromScale, 1});
    tweens->Scale(transform(), {1, 1, 1}, seconds).SetEase(engine::Ease::OutBack);
}

void SpinForever::OnEnable() {
    auto* tweens = engine().module<engine::Tweens>();
    if (!tweens) return;
    engine::Handle<engine::SceneObject> self(&gameObject());
    const float start = transform().localRotation();
    // A full turn per loop, through a plain value: a rotation tween would take the shortest way (none).
    spin_ = tweens
                ->TweenFloat([] { return 0.f; },
                             [self, start](float turned) {
                                 if (self) self->transform().SetLocalRotation(start + turned);
                             },
                             360.f, 360.f / degreesPerSecond, &gameObject())
                .SetEase(engine::Ease::Linear)
                .SetLoops(-1, engine::LoopType::Restart);
}

void Punch(engine::Engine& engine, engine::Transform& target, float peakScale, float seconds) {
    auto* tweens = engine.module<engine::Tweens>();
    if (!tweens) return;
    target.SetLocalScale({peakScale, peakScale, 1});
    tweens->Scale(target, {1, 1, 1}, seconds).SetEase(engine::Ease::OutBack);
}
