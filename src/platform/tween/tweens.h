#pragma once
// Tweens: a value moves from where it stands when the tween starts (after its delay) to a target over
// a duration, along a named ease, optionally looping. The module steps every tween once per frame in
// the tween slot, after LateUpdate.
//
// Time: by default a tween runs on unscaled time, so popups animate while the game is paused
// (timeScale 0); SetUseUnscaledTime(false) makes it follow the game's time scale.
// Targets: a tween on a transform (or one given an owner object) stops silently, without its
// completion callback, once that object is destroyed or waits for its deferred destruction.
// Callbacks may start and kill tweens; tweens started during the step first move in the next frame.
// Defaults: no delay, ease OutQuad, one loop. A duration of 0 ends at once on the end value.
#include <functional>
#include <memory>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/handle.h"
#include "platform/core/math.h"
#include "platform/tween/ease.h"

namespace engine {

class Transform;
class SceneObject;

enum class LoopType {
    Restart,  // every loop runs from the start value to the end value
    Yoyo,     // loops alternate there and back; an even count ends on the start value
};

namespace detail {
struct TweenState;
}

// A handle to one tween. Setters chain right after creation; every call on a handle whose tween has
// ended does nothing.
class Tween {
  public:
    Tween() = default;

    Tween& SetDelay(float seconds);
    Tween& SetEase(Ease ease);
    // count: -1 loops forever; 0 or 1 plays once.
    Tween& SetLoops(int count, LoopType type = LoopType::Restart);
    Tween& SetUseUnscaledTime(bool unscaled);
    // Runs once, after the last loop has put the end value in place.
    Tween& OnComplete(std::function<void()> callback);

    // Stops the tween where it stands; with complete, it first jumps to its final value and completes.
    void Kill(bool complete = false);
    bool isActive() const;

  private:
    friend class Tweens;
    explicit Tween(std::weak_ptr<detail::TweenState> state) : state_(std::move(state)) {}
    std::weak_ptr<detail::TweenState> state_;
};

class Tweens : public EngineModule {
  public:
    explicit Tweens(Engine& engine);
    ~Tweens() override;

    // Local scale of a transform.
    Tween Scale(Transform& target, Vec3 to, float durationSeconds);
    // Local rotation about z, along the shortest way to the target angle (degrees).
    Tween Rotate(Transform& target, float toDegrees, float durationSeconds);
    // Local position of a transform.
    Tween Move(Transform& target, Vec3 to, float durationSeconds);
    // Any value reached through a getter and setter (a UI anchored position, a counter). With an owner
    // the tween ends with that object; without one it must not outlive what the setter writes.
    Tween TweenFloat(std::function<float()> get, std::function<void(float)> set, float to,
                     float durationSeconds, SceneObject* owner = nullptr);
    Tween TweenVec2(std::function<Vec2()> get, std::function<void(Vec2)> set, Vec2 to, float durationSeconds,
                    SceneObject* owner = nullptr);

    // Kills every tween on the object (its transform tweens and those it owns); returns how many. Tweens
    // that completion callbacks start meanwhile are kept.
    int Kill(const SceneObject& target, bool complete = false);
    int Kill(const Transform& target, bool complete = false);
    void KillAll();
    // Tweens not yet ended (waiting for their delay or running).
    int activeCount() const;

    void StepTweens(float dtSec) override;

  private:
    Tween Add(std::shared_ptr<detail::TweenState> state);

    Engine& engine_;
    std::vector<std::shared_ptr<detail::TweenState>> tweens_;
};

}  // namespace engine
