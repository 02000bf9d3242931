#pragma once
// A stop bar: a trigger across the road before a traffic light. A player car that enters it while the
// light is red has run the light, and the level's police pursuit sends a car after it (once per level).
// TypeOfStopBar marks stop-bar objects and carries nothing.
#include "level/level_enums.h"
#include "platform/core/component.h"
#include "platform/core/handle.h"
#include "platform/core/scene_object.h"
#include "traffic/light_traffic_controller.h"

class PoliceBehaviour;

class ActionLightTraffic : public engine::Component {
  public:
    engine::Handle<LightTrafficController> lightTrafficController;
    engine::Handle<engine::SceneObject> lightTraffic;                       // authored: the light's object
    StopBarDirection stopBarDirection = StopBarDirection::stopBarVerticle;  // authored
    engine::Handle<PoliceBehaviour> policeBehaviour;
    PointCategory pointCategoryCollide = PointCategory::ShopA;  // the car that last ran this light
    bool isRed = false;  // the bar's view of its light, updated each late tick

    void Awake() override;
    void LateUpdate() override;
    void OnTriggerEnter2D(engine::Collider2D& other) override;

    void CheckCodition(engine::SceneObject& other);
    StopBarDirection GetStopBarDirection() const { return stopBarDirection; }

  private:
    bool missingPursuitLogged_ = false;
};

class TypeOfStopBar : public engine::Component {};
