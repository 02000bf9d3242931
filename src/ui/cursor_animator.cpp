/*
 * Turns the boolean parameters into a motion index, and that index into one endlessly repeating
 * linear tween whose value is the time in seconds within the cycle. Show derives position, scale
 * and alpha from that time alone, so a restart needs no reset of earlier state. Play measures the
 * path once and hands the length to the tween's callback.
 */
#include "ui/cursor_animator.h"

#include <algorithm>

#include "platform/core/engine.h"
#include "platform/core/scene_object.h"
#include "platform/render/sprite_renderer.h"

namespace {

float PathLength(const std::vector<engine::Vec3>& path) {
    float length = 0;
    for (size_t i = 1; i < path.size(); ++i) length += engine::Vec3::Distance(path[i - 1], path[i]);
    return length;
}

// The point at a distance along the path.
engine::Vec3 PointAt(const std::vector<engine::Vec3>& path, float distance) {
    for (size_t i = 1; i < path.size(); ++i) {
        const float step = engine::Vec3::Distance(path[i - 1], path[i]);
        // Repeated points give a zero step, which is passed over instead of divided by. With
        // segments of 3 and 4 units, a distance of 5 leaves 2 after the first and lands halfway
        // along the second.
        if (distance <= step && step > 0) {
            const float f = distance / step;
            return path[i - 1] + (path[i] - path[i - 1]) * f;
        }
        distance -= step;
    }
    // Reached when rounding carries the distance past the end. The path must hold at least one
    // point; Play returns early on an empty one.
    return path.back();
}

float SmoothStep(float x) {
    x = std::clamp(x, 0.f, 1.f);
    return x * x * (3 - 2 * x);
}

}  // namespace

void CursorAnimator::SetBool(const std::string& name, bool value) {
    parameters_[name] = value;
    // Setting a parameter that leaves the choice unchanged does not restart the motion. On an
    // inactive object the value is just stored, and OnEnable plays the motion it picks.
    if (CurrentIndex() != playing_ && isActiveAndEnabled()) Play();
}

bool CursorAnimator::GetBool(const std::string& name) const {
    auto it = parameters_.find(name);
    return it != parameters_.end() && it->second;
}

// The first motion whose parameter matches wins, even over an unnamed one listed earlier. A
// parameter never set counts as false, so a motion asking for false matches from the start. The
// result is -1 when nothing matches and there is no unnamed motion.
int CursorAnimator::CurrentIndex() const {
    int fallback = -1;
    for (size_t i = 0; i < motions.size(); ++i) {
        const Motion& m = motions[i];
        if (m.parameter.empty()) {
            if (fallback < 0) fallback = static_cast<int>(i);
        } else if (GetBool(m.parameter) == m.value) {
            return static_cast<int>(i);
        }
    }
    return fallback;
}

void CursorAnimator::Play() {
    // The old tween goes first, even if nothing follows it; otherwise two tweens would place the
    // same hand.
    cycle_.Kill();
    playing_ = CurrentIndex();
    if (playing_ < 0 || motions[playing_].path.empty()) {
        if (engine::SpriteRenderer* h = hand.get()) h->SetEnabled(false);
        return;
    }
    if (engine::SpriteRenderer* h = hand.get()) h->SetEnabled(true);
    const Motion& motion = motions[playing_];
    const float length = PathLength(motion.path);
    // With the default settings, a path of 10 units takes 0.6 for both fades, 2 for the glide and
    // 0.7 of rest: 3.3 seconds.
    const float cycle = 2 * fadeSeconds + length / unitsPerSecond + restSeconds;
    Show(motion, length, 0);
    auto* tweens = engine().module<engine::Tweens>();
    if (!tweens) return;  // no tween library: the hand waits on the first point
    engine::Handle<CursorAnimator> self(this);
    const int index = playing_;
    cycle_ = tweens
                 ->TweenFloat([] { return 0.f; },
                              [self, index, length](float t) {
                                  CursorAnimator* c = self.get();
                                  // The motion is looked up by index on each tick because the list
                                  // may have been changed since the tween began.
                                  if (c && index < static_cast<int>(c->motions.size()))
                                      c->Show(c->motions[index], length, t);
                              },
                              cycle, cycle, &gameObject())
                 .SetEase(engine::Ease::Linear)
                 .SetLoops(-1, engine::LoopType::Restart);
}

void CursorAnimator::Show(const Motion& motion, float length, float t) {
    const float moveSeconds = length / unitsPerSecond;
    float alpha = 1, scale = 1, along = 0;
    if (t < fadeSeconds) {  // appears on the car with a press
        const float f = t / fadeSeconds;
        alpha = f;
        scale = pressScale + (1 - pressScale) * f;
    } else if (t < fadeSeconds + moveSeconds) {
        along = length * SmoothStep((t - fadeSeconds) / moveSeconds);
    } else {  // lifts on the destination, then rests unseen
        along = length;
        // The clamp at 0 also covers the rest. In the 10-unit example the fade runs from 2.3 to
        // 2.6 seconds, and the hand stays invisible until 3.3.
        alpha = std::max(0.f, 1 - (t - fadeSeconds - moveSeconds) / fadeSeconds);
    }
    transform().SetLocalPosition(PointAt(motion.path, along));
    transform().SetLocalScale({scale, scale, 1});
    if (engine::SpriteRenderer* h = hand.get()) {
        engine::Color c = h->color();
        c.a = alpha;
        h->SetColor(c);
    }
}
