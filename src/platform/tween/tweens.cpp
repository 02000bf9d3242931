/*
 * Advances values over time through a list of shared tween states that Tweens owns, while Tween
 * handles refer to them weakly. Each frame StepTweens moves every state that was listed when the
 * step began: it waits out the delay, reads the start value once, then writes eased values until
 * the loops are used up. Ending a tween only marks it; the entry is removed after the stepping
 * loop, and handles to a removed state do nothing. Setters return the handle so that calls can be
 * chained.
 */
#include "platform/tween/tweens.h"

#include <algorithm>
#include <cmath>

#include "platform/core/scene_object.h"
#include "platform/core/transform.h"

namespace engine {

namespace detail {

// One tween's settings and progress. The value's type is hidden behind capture and apply, and
// capture must run before apply because it supplies the start value.
struct TweenState {
    Handle<SceneObject> target;
    bool hasTarget = false;
    std::function<void()> capture;     // reads the start value
    std::function<void(float)> apply;  // writes start + (end - start) * eased progress
    float delaySeconds = 0;
    float durationSeconds = 0;
    Ease ease = Ease::OutQuad;
    int loops = 1;
    LoopType loopType = LoopType::Restart;
    bool unscaled = true;
    std::function<void()> onComplete;

    double elapsedSeconds = 0;
    bool started = false;
    bool ended = false;

    // A tween without an owner never counts as gone, so its callbacks must stay valid until it
    // ends.
    bool TargetGone() const { return hasTarget && (!target || target->isDestroyed()); }

    // Runs after the delay rather than at creation, so changes made to the value while waiting
    // become part of the start.
    void Start() {
        started = true;
        capture();
    }

    void Finish() {
        // A tween completed during its delay has not read its start value yet.
        if (!started) Start();
        // An even number of yoyo passes ends where it began: 2 loops finish at 0, 3 loops at 1.
        bool backAtStart = loopType == LoopType::Yoyo && loops > 0 && loops % 2 == 0;
        apply(Evaluate(ease, backAtStart ? 0.0f : 1.0f));
        // Marked before the callback, so a Kill from inside it returns at once instead of
        // finishing twice.
        ended = true;
        if (onComplete) {
            auto callback = std::move(onComplete);  // once, even if the callback reaches this tween again
            callback();
        }
    }

    void Step(float dtSec) {
        if (ended) return;
        // Checked before any callback touches the target; the tween ends without writing a value
        // or calling onComplete.
        if (TargetGone()) {
            ended = true;
            return;
        }
        elapsedSeconds += dtSec;
        if (elapsedSeconds < delaySeconds) return;
        if (!started) Start();
        double t = elapsedSeconds - delaySeconds;
        double d = durationSeconds;
        // A zero duration finishes at once, even for an endless tween, and keeps the division
        // below from dividing by zero. With d = 0.5 and 3 loops the end comes at t = 1.5.
        if (d <= 0 || (loops > 0 && t >= d * loops)) {
            Finish();
            return;
        }
        // With d = 0.5 and t = 0.8 the loop index is 1 and progress is 0.6; a yoyo tween runs that
        // pass backwards and uses 0.4.
        double loopIndex = std::floor(t / d);
        float progress = static_cast<float>((t - loopIndex * d) / d);
        bool backwards = loopType == LoopType::Yoyo && std::fmod(loopIndex, 2.0) == 1.0;
        apply(Evaluate(ease, backwards ? 1.0f - progress : progress));
    }
};

}  // namespace detail

Tween& Tween::SetDelay(float seconds) {
    if (auto s = state_.lock()) s->delaySeconds = std::max(0.0f, seconds);
    return *this;
}

Tween& Tween::SetEase(Ease ease) {
    if (auto s = state_.lock()) s->ease = ease;
    return *this;
}

Tween& Tween::SetLoops(int count, LoopType type) {
    if (auto s = state_.lock()) {
        // Any negative count means endless and is stored as -1; zero becomes one pass.
        s->loops = count < 0 ? -1 : std::max(1, count);
        s->loopType = type;
    }
    return *this;
}

Tween& Tween::SetUseUnscaledTime(bool unscaled) {
    if (auto s = state_.lock()) s->unscaled = unscaled;
    return *this;
}

Tween& Tween::OnComplete(std::function<void()> callback) {
    if (auto s = state_.lock()) s->onComplete = std::move(callback);
    return *this;
}

// With complete, the final value is written and onComplete runs, even during the delay. Otherwise
// the value stays where it is and no callback runs.
void Tween::Kill(bool complete) {
    auto s = state_.lock();
    if (!s || s->ended) return;
    if (complete && !s->TargetGone()) s->Finish();
    s->ended = true;
}

bool Tween::isActive() const {
    auto s = state_.lock();
    return s && !s->ended;
}

Tweens::Tweens(Engine& engine) : engine_(engine) {}
Tweens::~Tweens() = default;

Tween Tweens::Add(std::shared_ptr<detail::TweenState> state) {
    tweens_.push_back(state);
    return Tween(state);
}

namespace {
template <class T>
std::shared_ptr<detail::TweenState> MakeValueTween(std::function<T()> get, std::function<void(T)> set, T to,
                                                   float durationSeconds, SceneObject* owner) {
    auto s = std::make_shared<detail::TweenState>();
    s->target = owner;
    s->hasTarget = owner != nullptr;
    s->durationSeconds = std::max(0.0f, durationSeconds);
    // Shared because capture writes the start value and apply reads it from a separate closure.
    auto from = std::make_shared<T>();
    s->capture = [get = std::move(get), from] { *from = get(); };
    // Back curves take e outside 0 to 1, so a setter must accept values beyond the range: from 10
    // to 20 with e = 1.09 writes 20.9.
    s->apply = [set = std::move(set), from, to](float e) { set(*from + (to - *from) * e); };
    return s;
}
}  // namespace

Tween Tweens::Scale(Transform& target, Vec3 to, float durationSeconds) {
    // The closures hold a raw pointer; passing the transform's object as owner is what stops them
    // from running once it is destroyed.
    Transform* t = &target;
    return Add(MakeValueTween<Vec3>([t] { return t->localScale(); }, [t](Vec3 v) { t->SetLocalScale(v); }, to,
                                    durationSeconds, &target.gameObject()));
}

Tween Tweens::Move(Transform& target, Vec3 to, float durationSeconds) {
    Transform* t = &target;
    return Add(MakeValueTween<Vec3>([t] { return t->localPosition(); },
                                    [t](Vec3 v) { t->SetLocalPosition(v); }, to, durationSeconds,
                                    &target.gameObject()));
}

Tween Tweens::Rotate(Transform& target, float toDegrees, float durationSeconds) {
    Transform* t = &target;
    auto s = std::make_shared<detail::TweenState>();
    s->target = &target.gameObject();
    s->hasTarget = true;
    s->durationSeconds = std::max(0.0f, durationSeconds);
    auto range = std::make_shared<std::pair<float, float>>();  // start angle, signed shortest turn
    s->capture = [t, range, toDegrees] {
        range->first = t->localRotation();
        // Storing the turn instead of the target angle avoids the long way round: from 350 to 10
        // the turn is 20, and the last angle written is 370.
        range->second = DeltaAngle(range->first, toDegrees);
    };
    s->apply = [t, range](float e) { t->SetLocalRotation(range->first + range->second * e); };
    return Add(std::move(s));
}

Tween Tweens::TweenFloat(std::function<float()> get, std::function<void(float)> set, float to,
                         float durationSeconds, SceneObject* owner) {
    return Add(MakeValueTween<float>(std::move(get), std::move(set), to, durationSeconds, owner));
}

Tween Tweens::TweenVec2(std::function<Vec2()> get, std::function<void(Vec2)> set, Vec2 to,
                        float durationSeconds, SceneObject* owner) {
    return Add(MakeValueTween<Vec2>(std::move(get), std::move(set), to, durationSeconds, owner));
}

int Tweens::Kill(const SceneObject& target, bool complete) {
    int killed = 0;
    // Only the tweens standing now: completing one may start others, which live on.
    size_t count = tweens_.size();
    for (size_t i = 0; i < count; ++i) {
        // A completion callback may add tweens and reallocate the list, so this works by index and
        // holds its own reference.
        std::shared_ptr<detail::TweenState> s = tweens_[i];
        if (s->ended || !s->hasTarget || s->target.get() != &target) continue;
        Tween(s).Kill(complete);
        ++killed;
    }
    return killed;
}

int Tweens::Kill(const Transform& target, bool complete) {
    return Kill(target.gameObject(), complete);
}

void Tweens::KillAll() {
    // Writes no final values and runs no callbacks; the entries stay listed until the next step
    // removes them.
    for (auto& s : tweens_) s->ended = true;
}

int Tweens::activeCount() const {
    // Tweens still waiting out their delay are counted too.
    return static_cast<int>(std::count_if(tweens_.begin(), tweens_.end(), [](auto& s) { return !s->ended; }));
}

void Tweens::StepTweens(float dtSec) {
    float scaledDt = dtSec * engine_.clock().timeScale();
    size_t count = tweens_.size();  // tweens started by callbacks wait for the next frame
    for (size_t i = 0; i < count; ++i) {
        std::shared_ptr<detail::TweenState> s = tweens_[i];  // a callback may grow the list
        s->Step(s->unscaled ? dtSec : scaledDt);
    }
    // Removal waits until the loop is over, since erasing earlier would shift the indices it
    // relies on.
    tweens_.erase(std::remove_if(tweens_.begin(), tweens_.end(), [](auto& s) { return s->ended; }),
                  tweens_.end());
}

}  // namespace engine
