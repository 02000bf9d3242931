#pragma once
// A collider described as plain data. The level loader no longer makes these (levels carry physics
// colliders); the map-box look-up in driving/collision_box.cpp still accepts one as a fallback.
#include <cstdint>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/math.h"

class LevelCollider : public engine::Component {
  public:
    enum class Shape { Box, Circle, Polygon };
    Shape shape = Shape::Box;
    engine::Vec2 size;                 // box, world units
    float radius = 0;                  // circle, world units
    std::vector<engine::Vec2> points;  // polygon, in the object's frame
    engine::Vec2 offset;               // shape centre in the object's frame
    bool isTrigger = true;
};
