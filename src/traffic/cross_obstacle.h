#pragma once
// Crossings. HumanCrossObstacle sits at the start of a crosswalk beside a traffic light: each time the
// light turns red it sends a pedestrian (or an animal) across, in a straight line to the far end, so that
// it arrives as the red phase ends; the walker is removed on arrival, or at once when the light turns
// green. What touching it costs a car is the walker template's business (a bot of category People).
// AnimalCrossObstacle marks an animal crossing and has no behaviour.
#include "platform/core/component.h"
#include "platform/core/handle.h"
#include "platform/core/routine.h"
#include "platform/core/scene_object.h"
#include "platform/core/template.h"
#include "traffic/bot_car_controller.h"
#include "traffic/light_traffic_controller.h"

class HumanCrossObstacle : public engine::Component {
  public:
    engine::TemplateRef humanTemplate;
    float moveSpeed = 1;                            // world units per second; recomputed for every crossing
    engine::Handle<engine::SceneObject> crosswalk;  // authored: the far end
    engine::Handle<engine::SceneObject> humanObstacle;  // the walker now crossing
    engine::Handle<LightTrafficController> lightTrafficController;
    engine::Handle<engine::SceneObject> lightTraffic;  // authored: the light's object
    bool hasInstantiated = false;  // a walker was sent for this red phase and is not yet removed

    void Awake() override;
    void LateUpdate() override;
    // The walker goes with the level: a crossing that is torn down takes its walker along.
    void OnDisable() override;

    engine::Routine MoveAcrossCrosswalk();

  private:
    void RemoveWalker();
    engine::Handle<BotCarController> walkerBot_;  // the walker's bot controller, looked up once at spawn
    bool missingLightLogged_ = false;
};

class AnimalCrossObstacle : public engine::Component {};
