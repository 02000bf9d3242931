#pragma once
// Game time, frame step and the fixed physics step of one app.

namespace engine {

class Clock {
  public:
    static constexpr float kFixedDeltaTime = 0.02f;  // 50 physics ticks per game second
    static constexpr float kMaxDeltaTime = 1.0f / 3.0f;

    // Game time (scaled) and its frame step; inside a physics tick deltaTime() is the fixed step.
    double time() const { return time_; }
    float deltaTime() const { return inFixedStep_ ? kFixedDeltaTime : deltaTime_; }
    double unscaledTime() const { return unscaledTime_; }
    float unscaledDeltaTime() const { return unscaledDeltaTime_; }
    float fixedDeltaTime() const { return kFixedDeltaTime; }
    double fixedTime() const { return fixedTime_; }
    long long frameCount() const { return frameCount_; }
    bool inFixedStep() const { return inFixedStep_; }

    float timeScale() const { return timeScale_; }
    void SetTimeScale(float s) { timeScale_ = s < 0 ? 0 : s; }
    int targetFrameRate() const { return targetFrameRate_; }
    void SetTargetFrameRate(int fps) { targetFrameRate_ = fps; }

    // Fraction of a physics tick that has passed since the last one (for drawing between ticks).
    float fixedInterpolation() const { return static_cast<float>(accumulator_ / kFixedDeltaTime); }

  private:
    friend class Engine;
    double time_ = 0;
    float deltaTime_ = 0;
    double unscaledTime_ = 0;
    float unscaledDeltaTime_ = 0;
    double fixedTime_ = 0;
    double accumulator_ = 0;
    long long frameCount_ = 0;
    bool inFixedStep_ = false;
    float timeScale_ = 1;
    int targetFrameRate_ = 60;
};

}  // namespace engine
