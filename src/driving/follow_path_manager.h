#pragma once
// Pairs one drawn path with its car: the drawing line collects the points here, and when every car has
// its path this hands the points to the car's path follower and hides the car's pin.
#include <vector>

#include "platform/core/component.h"
#include "platform/core/handle.h"
#include "platform/core/math.h"
#include "platform/core/scene_object.h"

class FollowPath;

class FollowPathManager : public engine::Component {
  public:
    engine::Handle<FollowPath> currentCar;

    void SetCurrentCar(FollowPath* car);
    // Gives the car its path and hides the pin; a missing car or pin is skipped.
    void PathCompleted();
    // Whether the car has been given its path: from then on the drawn line can no longer be redrawn.
    bool HasStarted() const { return started_; }
    // Destroys the pin and the cars and forgets the path.
    void ClearDataPath();

    engine::SceneObject* Pin() const { return pin.get(); }
    void SetPin(engine::SceneObject* value) { pin = value; }
    std::vector<engine::Handle<engine::SceneObject>>& Cars() { return _cars; }
    void SetCars(std::vector<engine::Handle<engine::SceneObject>> value) { _cars = std::move(value); }
    // The drawn path in world coordinates (z = 0), in drawing order.
    std::vector<engine::Vec3>& Points() { return _points; }
    void SetPoints(std::vector<engine::Vec3> value) { _points = std::move(value); }

  private:
    engine::Handle<engine::SceneObject> pin;
    std::vector<engine::Handle<engine::SceneObject>> _cars;
    std::vector<engine::Vec3> _points;
    bool started_ = false;
};
