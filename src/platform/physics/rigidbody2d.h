#pragma once
// A body moved by position: a Box2D dynamic body without gravity that never sleeps (a sleeping body
// moved by SetTransform reports no contacts) and whose rotation is fixed to what it is told. It is
// dynamic, not kinematic, because Box2D never reports kinematic-static pairs.
//
// Moving the object's transform directly also moves the body at the next physics step;
// MovePosition/MoveRotation win over that when both happen before the same step.
#include <vector>

#include "platform/core/component.h"
#include "platform/core/math.h"

class b2Body;

namespace engine {

class Collider2D;
class Physics2D;

class Rigidbody2D : public Component {
  public:
    ~Rigidbody2D() override;

    // Where the body stands as of the last physics step (or the transform, until the body exists or
    // when the transform was moved since).
    Vec2 position() const;
    float rotation() const;  // degrees

    // The body arrives exactly at `position` in the next physics step, and the transform follows.
    // The last call before a step wins.
    void MovePosition(Vec2 position);
    void MoveRotation(float degrees);

    void OnEnable() override;
    void OnDisable() override;

  private:
    friend class Physics2D;

    Physics2D* physics_ = nullptr;
    int physicsIndex_ = -1;
    b2Body* body_ = nullptr;
    std::vector<Collider2D*> colliders_;  // attached colliders (on this object or below)

    bool hasTargetPosition_ = false;
    bool hasTargetRotation_ = false;
    Vec2 targetPosition_;
    float targetRotationDeg_ = 0;
    bool writeBackRotation_ = false;

    bool stepped_ = false;
    Vec2 stepPosition_;
    float stepRotationDeg_ = 0;
    unsigned long long syncedVersion_ = 0;  // transform version the body last matched
};

}  // namespace engine
