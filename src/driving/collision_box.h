#pragma once
// The world-space bounds of the axis-aligned collision box on a scene object (a level root's map area).
#include <optional>

#include "platform/core/math.h"

namespace engine {
class SceneObject;
}

// Nullopt when the object carries no box.
std::optional<engine::Bounds> CollisionBoxBounds(const engine::SceneObject& object);
// The box's centre in the object's own frame, for carrying through a changed transform.
std::optional<engine::Vec3> CollisionBoxLocalCenter(const engine::SceneObject& object);
