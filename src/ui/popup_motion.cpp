/*
 * Drives the popups' decorative motion through the engine's tween module. The looping components
 * start their tween when enabled and kill it when disabled, while the pop, burst and punch effects
 * run once and end by themselves. Each effect looks up the module when it starts, and without it
 * the objects are left at rest.
 */
#include "ui/popup_motion.h"

#include <cmath>

#include "platform/core/engine.h"
#include "platform/core/scene_object.h"
#include "platform/core/transform.h"
#include "platform/ui/rect_transform.h"

void WheelArrowSwing::OnEnable() {
    // Nothing clears holding_ once Hold has set it, so hiding and showing the popup again does not
    // set a stopped arrow swinging.
    if (holding_) return;
    auto* tweens = engine().module<engine::Tweens>();
    if (!tweens) return;
    // The tween starts from the current rotation, so the arrow is first put at one end. From -78
    // to 78 is 156 degrees, less than half a turn, so the shortest way passes through upright. One
    // way takes 1.1 s and Yoyo brings it back, a 2.2 s cycle.
    transform().SetLocalRotation(-swingDegrees);
    swing_ = tweens->Rotate(transform(), swingDegrees, halfSwingSeconds)
                 .SetEase(engine::Ease::InOutSine)
                 .SetLoops(-1, engine::LoopType::Yoyo);
}

void WheelArrowSwing::Hold() {
    // Set along with the kill, because the kill alone would last only until the next OnEnable.
    holding_ = true;
    swing_.Kill();
}

void PopIn::OnEnable() {
    auto* tweens = engine().module<engine::Tweens>();
    if (!tweens) return;
    // Shrunk only after the module is found; otherwise the panel would stay at fromScale with
    // nothing to grow it.
    transform().SetLocalScale({fromScale, fromScale, 1});
    tweens->Scale(transform(), {1, 1, 1}, seconds).SetEase(engine::Ease::OutBack);
}

void SpinForever::OnEnable() {
    auto* tweens = engine().module<engine::Tweens>();
    if (!tweens) return;
    engine::Handle<engine::SceneObject> self(&gameObject());
    // Each start continues from the angle at which the last spin stopped. At 12 degrees per second
    // a loop lasts 360 / 12 = 30 s, and the jump from 360 back to 0 is the same orientation, so
    // the restart does not show.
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

void CoinBurst::Play() {
    auto* tweens = engine().module<engine::Tweens>();
    const size_t coins = gameObject().ChildCount();
    for (size_t i = 0; i < coins; ++i) {
        engine::SceneObject* coin = gameObject().Child(i);
        auto* rect = coin ? coin->GetComponent<engine::RectTransform>() : nullptr;
        if (!rect) continue;
        // Ends tweens left from an earlier Play, so a burst replayed in mid-flight does not have
        // two sets moving the same coin.
        if (tweens) tweens->Kill(*coin);
        coin->SetActive(true);
        rect->SetAnchoredPosition({0, 0});
        coin->transform().SetLocalScale({0.2f, 0.2f, 1});
        if (!tweens) {
            coin->SetActive(false);  // no tween library: nothing to show in flight
            continue;
        }
        // Evenly round the circle, the first straight up, with a little upward bias like a fountain.
        const float angle =
            (90.f + 360.f * static_cast<float>(i) / static_cast<float>(coins)) * engine::kDeg2Rad;
        // With four coins the angles are 90, 180, 270 and 360 degrees. At distance 150 the first
        // lands at (0, 202.5) and the third at (0, -97.5), the bias being 52.5.
        const engine::Vec2 to{distance * std::cos(angle), distance * std::sin(angle) + distance * 0.35f};
        engine::Handle<engine::RectTransform> r(rect);
        engine::Handle<engine::SceneObject> c(coin);
        tweens->Scale(coin->transform(), {1, 1, 1}, seconds * 0.3f).SetEase(engine::Ease::OutBack);
        tweens
            ->TweenVec2([r] { return r ? r->anchoredPosition() : engine::Vec2{}; },
                        [r](engine::Vec2 v) {
                            if (r) r->SetAnchoredPosition(v);
                        },
                        to, seconds, coin)
            .SetEase(engine::Ease::OutQuad);
        // The shrink starts at 60% of the time and lasts 40%, so it ends with the flight: 0.33 s +
        // 0.22 s = 0.55 s. The coin is then deactivated until the next Play.
        tweens->Scale(coin->transform(), {0, 0, 1}, seconds * 0.4f)
            .SetDelay(seconds * 0.6f)
            .SetEase(engine::Ease::InQuad)
            .OnComplete([c] {
                if (c) c->SetActive(false);
            });
    }
}

void Punch(engine::Engine& engine, engine::Transform& target, float peakScale, float seconds) {
    auto* tweens = engine.module<engine::Tweens>();
    if (!tweens) return;
    // Jumps straight to the peak; the tween does the settling. OutBack overshoots, so the target
    // dips slightly below 1 before it rests there.
    target.SetLocalScale({peakScale, peakScale, 1});
    tweens->Scale(target, {1, 1, 1}, seconds).SetEase(engine::Ease::OutBack);
}
