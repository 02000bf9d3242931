#pragma once
// Named easing curves: progress t in [0, 1] to eased progress, 0 at t = 0 and exactly 1 at t = 1.
// The back curves overshoot by the standard 1.70158 (about 10 %).
namespace engine {

enum class Ease {
    Linear,
    InQuad,
    OutQuad,
    InOutQuad,
    InSine,
    OutSine,
    InOutSine,
    InCubic,
    OutCubic,
    InBack,   // pulls back below 0 before going
    OutBack,  // overshoots above 1 before settling
    InOutBack,
    // A quick burst that settles: 1 - (1 - t)^4. Monotonic, so the value never flickers back and forth,
    // and it lands on the end value exactly at the end.
    Flash,
};

constexpr float kBackOvershoot = 1.70158f;

float Evaluate(Ease ease, float t);

}  // namespace engine
