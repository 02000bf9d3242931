#pragma once
// The police pursuit. A car that runs a red light (a stop bar on red) sends one police car per level: it
// spawns on the authored route that serves the stop bar's orientation, drives it, and then heads for a
// target that follows the offending car. The player's cars of the first two categories report their
// positions here every physics tick while they drive.
#include <cstdint>
#include <memory>
#include <vector>

#include "driving/follow_path.h"
#include "level/level_enums.h"
#include "platform/core/component.h"
#include "platform/core/handle.h"
#include "platform/core/math.h"
#include "platform/core/routine.h"
#include "platform/core/scene_object.h"
#include "platform/core/template.h"
#include "traffic/bot_car_data.h"
#include "traffic/light_traffic_controller.h"

class MapManager;
class ScreenManager;

// One police route as authored: the car to send, its approach route (the pursuit target is appended to
// this very list when the car is sent) and its speed.
struct PoliceData {
    engine::TemplateRef botCarTemplate;
    std::shared_ptr<WaypointList> waypoints = std::make_shared<WaypointList>();
    float moveSpeed = 1;  // world units per second
};

// The entry of policeCarDataList that serves a stop bar: 0 for horizontal bars, 1 for vertical ones (the
// reverse of the enumeration's values).
int32_t PoliceEntryFor(StopBarDirection direction);
// Whether the pursuit target still follows a car, from the round's counters: in a one-car level until the
// car has finished, in a two-car level unless both have; never with three or more cars.
bool PursuitTargetFollows(int32_t totalPlayerSpawn, int32_t lineFinish);

// The police routes of a built level: objects of class "PoliceRoute" under the level root, each put in
// the entry that serves its stopBarDirection, its waypoints the route object's children. An entry with
// no route (or an unknown template, logged with the file and object id) has no template: no car is sent.
std::vector<PoliceData> PoliceDataFromLevel(const engine::SceneObject& levelRoot);

class PoliceBehaviour : public engine::Component {
  public:
    static constexpr const char* kPursuitGroupName = "CarFollow";
    static constexpr const char* kDefaultPoliceTemplate = "bot_police_follow";
    static constexpr float kDefaultRouteSpeed = 2;  // a level's police route without its own moveSpeed

    std::vector<PoliceData> policeCarDataList;  // authored: [0] horizontal stop bars, [1] vertical ones
    engine::Handle<FollowPath> currentCar;
    bool Initialize = false;  // a police car has been sent in this level

    void Awake() override;

    void SetCurrentCar(FollowPath* car) { currentCar = car; }
    // Latest positions of the ShopA and the ShopB car; the origin until first written.
    engine::Vec3 CurrentPositionPlayer_1() const { return currentPositionPlayer_1; }
    void SetCurrentPositionPlayer_1(engine::Vec3 value) { currentPositionPlayer_1 = value; }
    engine::Vec3 CurrentPositionPlayer_2() const { return currentPositionPlayer_2; }
    void SetCurrentPositionPlayer_2(engine::Vec3 value) { currentPositionPlayer_2 = value; }

    void beginInitializeBot(StopBarDirection stopBarDirection, PointCategory pointCategory);
    engine::Routine InitializeBot(StopBarDirection stopBarDirection, PointCategory pointCategory);
    engine::Routine UpdatePlayerPosition(PointCategory pointCategory,
                                         engine::Handle<engine::SceneObject> newTransform);

    // The police car sent, if any (empty once it is knocked away).
    engine::SceneObject* PoliceCar() const { return policeCar_.get(); }
    engine::SceneObject* PursuitTarget() const { return target_.get(); }

  private:
    engine::Vec3 currentPositionPlayer_1;
    engine::Vec3 currentPositionPlayer_2;
    engine::Handle<MapManager> _mapManager;
    engine::Handle<ScreenManager> _screenManager;
    engine::Handle<engine::SceneObject> policeCar_;
    engine::Handle<engine::SceneObject> target_;
};
