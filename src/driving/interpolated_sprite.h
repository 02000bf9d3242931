#pragma once
// Draws a car where it is between physics ticks. Cars move 50 times a game second but frames come 60
// times a second or more; drawing them at their last physics position would judder. This sits on a
// child of the car's vehicle object, hides the vehicle's own sprite renderer (which the game logic keeps
// setting: sprite, flip, colour) and draws a copy of it at the position interpolated between the last
// two physics positions. Game logic never reads this child.
#include "platform/core/component.h"
#include "platform/core/handle.h"
#include "platform/core/math.h"

namespace engine {
class Rigidbody2D;
class SpriteRenderer;
}  // namespace engine

class InterpolatedSprite : public engine::Component {
  public:
    void Awake() override;
    void OnEnable() override;
    void FixedUpdate() override;
    void LateUpdate() override;

    // Where the copy is drawn this frame, in world units.
    engine::Vec2 DrawnPosition() const { return drawn; }

  private:
    engine::Handle<engine::SpriteRenderer> source;
    engine::Handle<engine::SpriteRenderer> copy;
    engine::Handle<engine::Rigidbody2D> body;
    engine::Vec2 previous;  // the body's position as of the step before the latest one
    bool hasPrevious = false;
    engine::Vec2 drawn;
};
