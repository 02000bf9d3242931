#pragma once
// Drives a car along a smooth curve through its drawn points, one step per physics tick at the car's
// speed, turning it to face its direction of travel and switching between its upright and sideways
// sprites. A car that reaches its last drawn point is counted as finished; if it is the last car to
// finish, the level is lost (arrivals at destinations are judged by the contact rules, not here).
#include <memory>
#include <optional>
#include <vector>

#include "driving/curve.h"
#include "level/level_enums.h"
#include "platform/core/component.h"
#include "platform/core/handle.h"
#include "platform/core/math.h"
#include "platform/core/routine.h"

namespace engine {
class Rigidbody2D;
class SpriteRenderer;
}  // namespace engine

class Delivery;
class PlayerInfo;
class PoliceBehaviour;
class ScreenManager;
class SpritePlayer;
class TriggerController;

class FollowPath : public engine::Component {
  public:
    static constexpr float kArrivalDistance = 0.1f;
    static constexpr float kDirectionEpsilon = 0.00001f;
    static constexpr float kLoseEmotionDelay = 0.5f;
    static constexpr float kLossReportDelay = 0.5f;
    static constexpr float kFacingOffsetDegrees = -90.0f;  // a car at rotation 0 faces up (+y)

    void OnEnable() override;
    void FixedUpdate() override;

    // Copies the drawn points and repeats the last one three more times; an empty path is ignored.
    void SetPath(const std::vector<engine::Vec3>& newPath);
    // Turns the car to face `direction` and picks its sprite and facing flags.
    void DebugDirection(engine::Vec3 direction);
    // Reports this car's position to the police pursuit.
    void getPositionByPlayer();
    engine::Routine EndGameRoutine();

    const std::vector<engine::Vec3>& Path() const { return path; }
    int32_t TargetIndex() const { return targetIndex; }
    PointCategory CategoryCar() const { return categoryCar; }

  private:
    std::vector<engine::Vec3> path;
    int32_t targetIndex = 0;
    engine::Handle<engine::SpriteRenderer> spriteRenderer;
    engine::Handle<ScreenManager> _screenManager;
    engine::Handle<PlayerInfo> _playerInfo;
    engine::Handle<SpritePlayer> _spritePlayer;
    engine::Handle<PoliceBehaviour> policeBehaviour;
    engine::Handle<TriggerController> _triggerController;
    PointCategory categoryCar = PointCategory::ShopA;
    engine::Handle<engine::Rigidbody2D> body;
    engine::Handle<Delivery> _delivery;
    std::optional<Curve> curve;
};
