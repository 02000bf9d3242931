/*
 * Keeps a drawn path until completion hands it to the car's follower, and clears path, pin and
 * cars together.
 */
#include "driving/follow_path_manager.h"

#include "driving/follow_path.h"
#include "platform/core/engine.h"

void FollowPathManager::SetCurrentCar(FollowPath* car) {
    currentCar = car;
}

void FollowPathManager::PathCompleted() {
    started_ = true;
    // The follower copies the points, so later changes to _points don't alter its route.
    if (FollowPath* car = currentCar.get()) car->SetPath(_points);
    if (engine::SceneObject* p = pin.get()) p->SetActive(false);
}

void FollowPathManager::ClearDataPath() {
    if (engine::SceneObject* p = pin.get()) engine().Destroy(*p);
    for (auto& car : _cars)
        if (engine::SceneObject* c = car.get()) engine().Destroy(*c);
    _cars.clear();
    _points.clear();
}
