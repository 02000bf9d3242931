/*
 * Looks up the box on a scene object and answers with either its local centre or its world bounds.
 * Both queries try the physics box first and fall back to the authored level box, so a caller gets
 * an answer whether or not the physics shapes exist yet. With neither present the result is
 * nullopt.
 */
#include "driving/collision_box.h"

#include <algorithm>

#include "level/level_shapes.h"
#include "platform/core/scene_object.h"
#include "platform/physics/collider2d.h"

namespace {

// A level built before its colliders become physics shapes still carries the box as authored data.
const LevelCollider* FindAuthoredBox(const engine::SceneObject& object) {
    for (LevelCollider* c : object.GetComponents<LevelCollider>())
        if (c->shape == LevelCollider::Shape::Box) return c;
    return nullptr;
}

// Takes the minimum and maximum over the four transformed corners, so a rotated box gets the
// larger upright rectangle around it: a 2 x 2 box turned 45 degrees at scale 1 gives about 2.83 x
// 2.83.
engine::Bounds TransformedBox(const engine::Transform& t, engine::Vec2 offset, engine::Vec2 size) {
    const engine::Vec2 half = size * 0.5f;
    engine::Vec2 lo{1e30f, 1e30f}, hi{-1e30f, -1e30f};
    for (engine::Vec2 corner : {engine::Vec2{-half.x, -half.y}, engine::Vec2{half.x, -half.y},
                                engine::Vec2{half.x, half.y}, engine::Vec2{-half.x, half.y}}) {
        engine::Vec3 w = t.TransformPoint(engine::Vec3(offset + corner));
        lo = {std::min(lo.x, w.x), std::min(lo.y, w.y)};
        hi = {std::max(hi.x, w.x), std::max(hi.y, w.y)};
    }
    // Depth comes from the box centre alone; the bounds are flat in z.
    const float z = t.TransformPoint(engine::Vec3(offset)).z;
    return {{(lo.x + hi.x) * 0.5f, (lo.y + hi.y) * 0.5f, z}, {hi.x - lo.x, hi.y - lo.y, 0}};
}

}  // namespace

std::optional<engine::Vec3> CollisionBoxLocalCenter(const engine::SceneObject& object) {
    if (auto* box = object.GetComponent<engine::BoxCollider2D>()) return engine::Vec3(box->offset());
    if (const LevelCollider* box = FindAuthoredBox(object)) return engine::Vec3(box->offset);
    return std::nullopt;
}

std::optional<engine::Bounds> CollisionBoxBounds(const engine::SceneObject& object) {
    if (auto* box = object.GetComponent<engine::BoxCollider2D>()) return box->bounds();
    if (const LevelCollider* box = FindAuthoredBox(object))
        return TransformedBox(object.transform(), box->offset, box->size);
    return std::nullopt;
}
