#pragma once
// The tutorial's hand cursor: a tiny animator whose boolean parameters pick one of its motions. A motion
// is a path in the parent's frame; the hand fades in on its first point with a press, glides along it,
// fades out on the last and rests, over and over, on the tween library. Setting a parameter that changes
// the chosen motion starts the new one at once.
#include <map>
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/handle.h"
#include "platform/core/math.h"
#include "platform/tween/tweens.h"

namespace engine {
class SpriteRenderer;
}

class CursorAnimator : public engine::Component {
  public:
    struct Motion {
        std::string parameter;  // the boolean that picks it; "" for the motion played otherwise
        bool value = true;      // the parameter's value that picks it
        std::vector<engine::Vec3> path;
    };

    std::vector<Motion> motions;
    engine::Handle<engine::SpriteRenderer> hand;
    float fadeSeconds = 0.3f;
    float unitsPerSecond = 5.f;
    float restSeconds = 0.7f;
    float pressScale = 1.25f;

    void OnEnable() override { Play(); }
    void OnDisable() override { cycle_.Kill(); }

    void SetBool(const std::string& name, bool value);
    bool GetBool(const std::string& name) const;
    // The motion the parameters pick now, or null.
    const Motion* Current() const { return CurrentIndex() < 0 ? nullptr : &motions[CurrentIndex()]; }

  private:
    int CurrentIndex() const;
    void Play();
    // Places the hand at time t of the cycle.
    void Show(const Motion& motion, float length, float t);

    std::map<std::string, bool> parameters_;
    int playing_ = -1;
    engine::Tween cycle_;
};
