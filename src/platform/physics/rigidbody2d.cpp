/*
 * Keeps a rigidbody's requests and last stepped pose, while Physics2D does the actual moving.
 * MovePosition and MoveRotation only store targets, which the next FixedStep applies and clears.
 * Enabling and disabling join and leave the module.
 */
#include "platform/physics/rigidbody2d.h"

#include <fmt/format.h>

#include <cmath>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/scene_object.h"
#include "platform/physics/physics2d.h"

namespace engine {

Rigidbody2D::~Rigidbody2D() {
    // Does nothing after OnDisable, because Unregister has cleared physics_.
    if (physics_) physics_->Unregister(*this);
}

void Rigidbody2D::OnEnable() {
    if (Physics2D* physics = engine().module<Physics2D>()) physics->Register(*this);
}

void Rigidbody2D::OnDisable() {
    if (physics_) physics_->Unregister(*this);
}

Vec2 Rigidbody2D::position() const {
    // The stored pose holds only while the transform is unchanged since the last sync; any later
    // move makes the transform the newer source.
    if (stepped_ && transform().version() == syncedVersion_) return stepPosition_;
    return transform().position().xy();
}

float Rigidbody2D::rotation() const {
    if (stepped_ && transform().version() == syncedVersion_) return stepRotationDeg_;
    return transform().rotation();
}

void Rigidbody2D::MovePosition(Vec2 position) {
    if (!std::isfinite(position.x) || !std::isfinite(position.y)) {
        Debug::LogError(
            fmt::format("Rigidbody2D on '{}': MovePosition to ({}, {}) ignored, the body stays at "
                        "({}, {})",
                        gameObject().name(), position.x, position.y, this->position().x, this->position().y));
        return;
    }
    // Position and rotation have separate flags, so setting one leaves the other to the transform.
    targetPosition_ = position;
    hasTargetPosition_ = true;
}

void Rigidbody2D::MoveRotation(float degrees) {
    if (!std::isfinite(degrees)) {
        Debug::LogError(fmt::format("Rigidbody2D on '{}': MoveRotation to {} degrees ignored",
                                    gameObject().name(), degrees));
        return;
    }
    targetRotationDeg_ = degrees;
    hasTargetRotation_ = true;
}

}  // namespace engine
