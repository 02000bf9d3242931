/*
 * Moves a bot in one of two modes, chosen on each Update: along its shared waypoint list, or aside
 * while it fades after a player has touched it. On the route, an arrival turns the sprite,
 * advances currentWaypointIndex and plays a sound; an index past the end starts WaitAndReset,
 * which rewinds it, except for PoliceFollow. OnTouchedBy sets _shouldMove and nothing here clears
 * it, so a knocked bot does not return to its route.
 */
#include "traffic/bot_car_controller.h"

#include <cmath>

#include "audio/audio_manager.h"
#include "effects/sprite_animation.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/scene_object.h"
#include "platform/physics/collider2d.h"
#include "platform/render/sprite_renderer.h"
#include "platform/render/trail_renderer.h"

using engine::Vec2;
using engine::Vec3;

namespace {

// Turn angles per category, in the argument order of RotateTowardsNextWaypoint.
struct TurnAngles {
    int right, top, left, bottom;
};
constexpr TurnAngles kPeopleAngles{180, 0, 180, 180};
constexpr TurnAngles kVehicleAngles{-90, 0, 90, 0};

// Null means silence: people and bikes have no waypoint sound.
const char* WaypointSound(CategoryBot category) {
    switch (category) {
        case CategoryBot::Car:
            return "carEngineSfx";
        case CategoryBot::Police:
        case CategoryBot::PoliceFollow:
            return "policeSfx";
        case CategoryBot::Ambulance:
            return "ambulanceSfx";
        default:
            return nullptr;
    }
}

// Steps from `current` towards `target` by at most maxDelta, landing exactly on the target when in reach.
Vec3 MoveTowards(Vec3 current, Vec3 target, float maxDelta) {
    Vec3 delta = target - current;
    float distance = delta.Length();
    // Returning the target itself, not a computed point, gives the exact match that
    // MoveToWaypoint's arrival test needs. The zero check prevents a division by zero if maxDelta
    // is negative.
    if (distance <= maxDelta || distance == 0) return target;
    return current + delta / distance * maxDelta;
}

}  // namespace

// A template may lack some of these parts; the handles are tested before each use.
void BotCarController::OnEnable() {
    _spriteRenderer = GetComponent<engine::SpriteRenderer>();
    _spriteAnimation = GetComponent<Animation::SpriteAnimation>();
    _trail = GetComponent<engine::TrailRenderer>();
    _boxCollider = GetComponent<engine::BoxCollider2D>();
    _polygonCollider = GetComponent<engine::PolygonCollider2D>();
}

void BotCarController::Update() {
    if (_shouldMove)
        MoveToTarget();
    else
        MoveToWaypoint();
}

void BotCarController::MoveToWaypoint() {
    // WaitAndReset clears isMoving while it waits, which keeps Update from starting another wait
    // every frame.
    if (!isMoving) return;
    const size_t count = _waypoints ? _waypoints->size() : 0;
    if (count > 0 && currentWaypointIndex >= static_cast<int32_t>(count)) {
        if (_trail) _trail->Clear();
        // A PoliceFollow bot stays with its index past the end, and drives on if a waypoint is
        // appended to the shared list.
        if (categoryBot != ::CategoryBot::PoliceFollow) StartRoutine(WaitAndReset());
        return;
    }
    engine::SceneObject* waypoint =
        count > 0 && currentWaypointIndex >= 0 ? (*_waypoints)[currentWaypointIndex].get() : nullptr;
    // Covers an absent or empty list, a negative index and a removed waypoint object. Clearing
    // isMoving halts the bot and keeps the warning from repeating every frame.
    if (!waypoint) {
        engine::Debug::LogWarning("Target waypoint is missing!");
        isMoving = false;
        return;
    }

    const Vec3 before = transform().position();
    const Vec3 target = waypoint->transform().position();
    transform().SetPosition(MoveTowards(before, target, moveSpeed * engine().clock().deltaTime()));
    // Tests the position from before this step, so an arrival is handled one update after the bot
    // lands. At speed 5 with 0.1 s frames, a waypoint 1.2 units away takes steps of 0.5, 0.5 and
    // 0.2, and the fourth update turns the bot.
    if (Vec3::Distance(before, target) != 0) return;

    switch (categoryBot) {
        case ::CategoryBot::People:
            RotateTowardsNextWaypoint(kPeopleAngles.right, kPeopleAngles.top, kPeopleAngles.left,
                                      kPeopleAngles.bottom);
            break;
        case ::CategoryBot::Bike:
            break;  // keeps its flips, rotation and clip
        default:
            RotateTowardsNextWaypoint(kVehicleAngles.right, kVehicleAngles.top, kVehicleAngles.left,
                                      kVehicleAngles.bottom);
            break;
    }
    // Advanced only after the turn, because RotateTowardsNextWaypoint takes currentWaypointIndex
    // as the waypoint just reached.
    ++currentWaypointIndex;
    PlayWaypointSound();
}

void BotCarController::PlayWaypointSound() const {
    const char* sound = WaypointSound(categoryBot);
    if (!sound) return;
    if (AudioManager* audio = AudioManager::Instance()) audio->Play(sound);
}

void BotCarController::RotateTowardsNextWaypoint(int right, int top, int left, int bottom) {
    if (!_waypoints) return;
    const auto index = static_cast<size_t>(currentWaypointIndex);
    // Written as index + 1 because size() - 1 would wrap around on an empty list.
    if (index + 1 >= _waypoints->size()) return;  // the last waypoint of the route
    engine::SceneObject* reached = (*_waypoints)[index].get();
    engine::SceneObject* next = (*_waypoints)[index + 1].get();
    if (!reached || !next) return;  // the move towards the missing one reports it
    const Vec3 leg = next->transform().position() - reached->transform().position();

    int angle;
    Animation::StatusAnimation status;
    // The longer axis decides, and a tie such as (3, 3) counts as vertical.
    if (std::fabs(leg.x) > std::fabs(leg.y)) {
        if (_spriteRenderer) {
            _spriteRenderer->SetFlipY(true);
            if (leg.x <= 0) _spriteRenderer->SetFlipX(true);
        }
        // The left angle serves legs towards +x and the right angle legs towards -x: a car on a
        // leg of (5, 1) is set to 90 degrees, on (-5, 1) to -90.
        angle = leg.x > 0 ? left : right;
        status = Animation::StatusAnimation::RunLeftOrRight;
    } else {
        if (_spriteRenderer) _spriteRenderer->SetFlipY(leg.y <= 0);
        angle = leg.y > 0 ? top : bottom;
        status = Animation::StatusAnimation::RunTopOrDown;
    }
    if (_spriteAnimation) _spriteAnimation->SetStatusAnimation(status);
    transform().SetRotation(static_cast<float>(angle));
}

engine::Routine BotCarController::WaitAndReset() {
    isMoving = false;
    if (_spriteRenderer) _spriteRenderer->SetEnabled(false);
    // A hidden bot must not hit anyone: where a route ends inside the map the player would be struck by
    // nothing visible. Its colliders wait with it.
    SetCollidersEnabled(false);
    co_await engine::Wait(timeDelayStart);

    if (_spriteRenderer) _spriteRenderer->SetEnabled(true);
    // A bot knocked during the wait keeps its colliders off, as MoveToTarget wants them.
    if (!_shouldMove) SetCollidersEnabled(true);
    currentWaypointIndex = 0;
    // A missing first waypoint is reported by the next move.
    if (_waypoints && !_waypoints->empty())
        if (engine::SceneObject* first = _waypoints->front().get())
            transform().SetPosition(first->transform().position());
    isMoving = true;
    // Cleared after the jump to the start, so that no trail is left across it.
    if (_trail) _trail->Clear();
}

void BotCarController::OnTriggerEnter2D(engine::Collider2D& other) {
    OnTouchedBy(other.gameObject());
}

void BotCarController::SetCollidersEnabled(bool on) {
    if (_boxCollider) _boxCollider->SetEnabled(on);
    if (_polygonCollider) _polygonCollider->SetEnabled(on);
}

void BotCarController::OnTouchedBy(engine::SceneObject& other) {
    if (!other.CompareTag(TagName(Tag::Player))) return;
    const Vec3 position = transform().position();
    const Vec3 offset = other.transform().position() - position;
    const float distance = offset.Length();
    // When both objects are at practically the same spot the direction is zero, which
    // GetCollisionDirection reads as Right, so the bot is sent towards -x.
    const Vec2 direction = distance > 1e-5f ? Vec2{offset.x / distance, offset.y / distance} : Vec2{};

    Vec3 away;
    switch (GetCollisionDirection(direction)) {
        case CollisionDirection::Left:
            away = {1, 0, 0};
            break;
        case CollisionDirection::Right:
            away = {-1, 0, 0};
            break;
        case CollisionDirection::Up:
            away = {0, -1, 0};
            break;
        case CollisionDirection::Down:
            away = {0, 1, 0};
            break;
    }
    // Measured from where the bot is now. A further touch would set a new target, but _lerpTime
    // runs on, so the fade does not start over.
    _targetPosition = position + away * radiusMove;
    _shouldMove = true;
}

CollisionDirection BotCarController::GetCollisionDirection(Vec2 direction) {
    // Unsigned angle to +x, then signed: positive when the direction points down (or level).
    double angle = 0;
    // Normalised again because the caller divides by a length that includes z, which can leave the
    // 2D part shorter than 1.
    const double length = std::sqrt(static_cast<double>(direction.x) * direction.x +
                                    static_cast<double>(direction.y) * direction.y);
    if (length >= 1e-15) {
        // Rounding could push the quotient just past 1, where acos returns NaN.
        const double cosine = std::fmax(-1.0, std::fmin(1.0, direction.x / length));
        angle = std::acos(cosine) * 180.0 / 3.14159265358979323846;
    }
    // For (0.6, 0.8) the angle of about 53 becomes -53, which falls through to Up; (0.6, -0.8)
    // keeps 53 and gives Down.
    if (direction.y > 0) angle = -angle;

    if (angle > -45 && angle <= 45) return CollisionDirection::Right;
    if (angle > 45 && angle <= 135) return CollisionDirection::Down;
    if (angle > 135 || angle <= -135) return CollisionDirection::Left;
    return CollisionDirection::Up;
}

void BotCarController::MoveToTarget() {
    const float dt = engine().clock().deltaTime();
    _lerpTime += dt;
    SetCollidersEnabled(false);

    const Vec3 position = transform().position();
    // The factor grows with time and applies to the distance still left, not to the whole way, so
    // the slide starts gently and its pace depends on the frame rate as well.
    transform().SetPosition(position +
                            (_targetPosition - position) * engine::Clamp01(_lerpTime * speedMoveOutCamera));
    transform().SetRotation(transform().rotation() + speedRotation * dt);

    // At the default speedCollide of 0.4 the fade lasts 2.5 s. Clamp01 makes alpha exactly 0 from
    // then on, which the equality test below relies on; a rate of 0 would keep the bot alive and
    // opaque.
    const float alpha = 1 - engine::Clamp01(_lerpTime * speedCollide);
    if (_spriteRenderer) {
        engine::Color color = _spriteRenderer->color();
        color.a = alpha;
        _spriteRenderer->SetColor(color);
    }
    if (alpha == 0) engine().Destroy(gameObject());
}
