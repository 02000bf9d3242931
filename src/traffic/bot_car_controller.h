#pragma once
// A bot road user: drives (or walks) its waypoint route at constant speed, turns its sprite to face each
// new leg, plays its category's sound at every waypoint, and at the end of the route hides for
// timeDelayStart seconds before starting again at the first waypoint. A player car that touches it
// knocks it aside: it slides away from the car, spins, fades out and removes itself.
#include <cstdint>
#include <memory>

#include "level/level_enums.h"
#include "platform/core/component.h"
#include "platform/core/handle.h"
#include "platform/core/math.h"
#include "platform/core/routine.h"
#include "traffic/bot_car_data.h"
#include "traffic/category_bot.h"

namespace engine {
class BoxCollider2D;
class PolygonCollider2D;
class SpriteRenderer;
class TrailRenderer;
}  // namespace engine
namespace Animation {
class SpriteAnimation;
}

class BotCarController : public engine::Component {
  public:
    // Authored on the template.
    int32_t timeDelayStart = 0;  // whole seconds hidden between the end of the route and the restart
    float moveSpeed = 5;         // route speed, units per second; the spawner replaces it
    float radiusMove = 1;        // how far a knocked bot is sent, units
    float speedCollide = 0.4f;   // fade rate of a knocked bot, per second
    ::CategoryBot categoryBot = ::CategoryBot::People;
    float speedRotation = 1;          // spin of a knocked bot, degrees per second
    float speedMoveOutCamera = 0.1f;  // slide rate of a knocked bot towards its target, per second

    int32_t currentWaypointIndex = 0;  // the waypoint the bot is heading for
    bool isMoving = true;              // following the route

    ::CategoryBot CategoryBot() const { return categoryBot; }
    void SetCategoryBot(::CategoryBot value) { categoryBot = value; }
    float MoveSpeed() const { return moveSpeed; }
    void SetMoveSpeed(float value) { moveSpeed = value; }

    // The route: the very list of the spawner's record, shared.
    void SetListPointMove(std::shared_ptr<WaypointList> waypoints) { _waypoints = std::move(waypoints); }
    const std::shared_ptr<WaypointList>& waypoints() const { return _waypoints; }

    void OnEnable() override;
    void Update() override;
    void OnTriggerEnter2D(engine::Collider2D& other) override;

    // Knocks the bot away from the touching object when that object is tagged "Player".
    void OnTouchedBy(engine::SceneObject& other);

    void MoveToWaypoint();
    void MoveToTarget();
    // Faces the leg from the waypoint just reached to the next one; the angles are degrees about z.
    void RotateTowardsNextWaypoint(int right, int top, int left, int bottom);
    // The side on which the other object lies, from the unit direction towards it.
    static CollisionDirection GetCollisionDirection(engine::Vec2 direction);
    engine::Routine WaitAndReset();

    // Knock state, for inspection.
    bool knocked() const { return _shouldMove; }
    engine::Vec3 targetPosition() const { return _targetPosition; }

  private:
    void PlayWaypointSound() const;

    engine::Handle<engine::SpriteRenderer> _spriteRenderer;
    std::shared_ptr<WaypointList> _waypoints;
    float _lerpTime = 0;  // seconds since the knock
    bool _shouldMove = false;
    engine::Vec3 _targetPosition;
    engine::Handle<Animation::SpriteAnimation> _spriteAnimation;
    engine::Handle<engine::TrailRenderer> _trail;
    // The colliders a knock (for good) or a hidden restart wait (for its length) switches off, found on
    // activation with the other parts.
    void SetCollidersEnabled(bool on);
    engine::Handle<engine::BoxCollider2D> _boxCollider;
    engine::Handle<engine::PolygonCollider2D> _polygonCollider;
};
