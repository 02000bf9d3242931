/*
 * Maps progress to eased progress with one closed formula per curve, keeping no state between
 * calls.
 */
#include "platform/tween/ease.h"

#include <cmath>

#include "platform/core/math.h"

namespace engine {

float Evaluate(Ease ease, float t) {
    // Returning the ends outright clamps outside input and keeps rounding in the formulas from
    // missing 0 or 1.
    if (t <= 0) return 0;
    if (t >= 1) return 1;
    constexpr float s = kBackOvershoot;
    switch (ease) {
        case Ease::Linear:
            return t;
        case Ease::InQuad:
            return t * t;
        case Ease::OutQuad:
            return t * (2 - t);
        case Ease::InOutQuad:
            // Both halves give 0.5 at the middle, so the curve has no jump.
            return t < 0.5f ? 2 * t * t : 1 - 2 * (1 - t) * (1 - t);
        case Ease::InSine:
            return 1 - std::cos(t * kPi / 2);
        case Ease::OutSine:
            return std::sin(t * kPi / 2);
        case Ease::InOutSine:
            return -(std::cos(kPi * t) - 1) / 2;
        case Ease::InCubic:
            return t * t * t;
        case Ease::OutCubic: {
            float u = 1 - t;
            return 1 - u * u * u;
        }
        case Ease::InBack:
            // Dips below zero first: t = 0.5 gives 0.25 * (1.35079 - 1.70158), about -0.088.
            return t * t * ((s + 1) * t - s);
        case Ease::OutBack: {
            float u = t - 1;
            return u * u * ((s + 1) * u + s) + 1;
        }
        case Ease::InOutBack: {
            // The halves use this larger overshoot and still meet at 0.5, where u is 1 in the
            // first formula and -1 in the second.
            constexpr float s2 = s * 1.525f;
            if (t < 0.5f) {
                float u = 2 * t;
                return u * u * ((s2 + 1) * u - s2) / 2;
            }
            float u = 2 * t - 2;
            return (u * u * ((s2 + 1) * u + s2) + 2) / 2;
        }
        case Ease::Flash: {
            float u = 1 - t;
            // Most of the change comes early: t = 0.5 already gives 1 - 0.0625 = 0.9375.
            return 1 - u * u * u * u;
        }
    }
    return t;
}

}  // namespace engine
