#pragma once
// Two small functions shared by the effects and the popups.
#include "platform/core/math.h"

namespace Util {

class Helpers {
  public:
    // The same colour with its alpha replaced.
    static engine::Color SetAlphaColor(engine::Color color, float alpha);
    // The angle modulo 360 with the sign of the angle, then minus 360 above 180: 0..360 maps to -180..180.
    static float WrapAngle(float angle);
};

}  // namespace Util
