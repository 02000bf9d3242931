/*
 * Stateless value helpers: a colour with another alpha, and an angle folded so that 270 becomes
 * -90.
 */
#include "effects/helpers.h"

#include <cmath>

namespace Util {

engine::Color Helpers::SetAlphaColor(engine::Color color, float alpha) {
    color.a = alpha;
    return color;
}

float Helpers::WrapAngle(float angle) {
    angle = std::fmod(angle, 360.0f);
    if (angle > 180.0f) angle -= 360.0f;
    return angle;
}

}  // namespace Util
