/*
 * Sends one police car after a red-light run and moves a target object along with the offending
 * car. beginInitializeBot starts InitializeBot, which picks a route from policeCarDataList,
 * appends the target to its waypoints and spawns the car, while UpdatePlayerPosition copies the
 * stored player position to the target frame by frame. PoliceDataFromLevel builds the route list
 * and shares PoliceEntryFor with InitializeBot, so both agree on which entry serves a direction.
 */
#include "traffic/police_behaviour.h"

#include <fmt/format.h>

#include "driving/follow_path.h"
#include "level/level_data.h"
#include "level/level_object.h"
#include "level/map_manager.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/scene.h"
#include "traffic/bot_car_controller.h"
#include "ui/screen_manager.h"

int32_t PoliceEntryFor(StopBarDirection direction) {
    return direction == StopBarDirection::stopBarHorizontal ? 0 : 1;
}

// With one car, a lineFinish of 0 follows and 1 does not; with two cars, 0 and 1 follow while 2
// and 3 do not.
bool PursuitTargetFollows(int32_t totalPlayerSpawn, int32_t lineFinish) {
    return (totalPlayerSpawn == 1 && lineFinish == 0) ||
           (totalPlayerSpawn == 2 && lineFinish != 2 && lineFinish != 3);
}

void PoliceBehaviour::Awake() {
    _mapManager = engine().FindObjectOfType<MapManager>();
    _screenManager = engine().FindObjectOfType<ScreenManager>();
    currentCar = engine().FindObjectOfType<FollowPath>();
}

void PoliceBehaviour::beginInitializeBot(StopBarDirection stopBarDirection, PointCategory pointCategory) {
    StartRoutine(InitializeBot(stopBarDirection, pointCategory));
}

engine::Routine PoliceBehaviour::InitializeBot(StopBarDirection stopBarDirection,
                                               PointCategory pointCategory) {
    // Initialize is tested after this wait and set with no further wait between, so of two calls
    // in one frame the first to resume sends the car and the other stops at the test.
    co_await engine::EndOfFrame();

    engine::SceneObject& group = scene().CreateObject(kPursuitGroupName);
    if (MapManager* mapManager = _mapManager.get()) mapManager->SetBotCarGroup(&group);

    const size_t entry = static_cast<size_t>(PoliceEntryFor(stopBarDirection));
    // The size test covers a list that was never filled, the template test an entry that got no
    // usable route.
    if (entry >= policeCarDataList.size() || !policeCarDataList[entry].botCarTemplate || Initialize)
        co_return;
    PoliceData& data = policeCarDataList[entry];

    engine::SceneObject& target = scene().CreateObject("PursuitTarget");
    target_ = &target;
    StartRoutine(UpdatePlayerPosition(pointCategory, &target));
    // Appended last, so the authored points come first: a route of three points gets the target as
    // its fourth. It also guarantees that front() below has an element.
    data.waypoints->push_back(&target);

    // On a route without authored points this is the target itself, so the car spawns where the
    // target stands. A waypoint that no longer exists gives the origin.
    engine::SceneObject* first = data.waypoints->front().get();
    const engine::Vec3 at = first ? first->transform().position() : engine::Vec3{};
    engine::SceneObject* car = scene().Instantiate(data.botCarTemplate, at, 0);
    // Set before the null check, so a failed spawn is not tried again.
    Initialize = true;
    if (!car) co_return;
    policeCar_ = car;
    if (BotCarController* controller = car->GetComponent<BotCarController>()) {
        controller->SetListPointMove(data.waypoints);
        controller->SetMoveSpeed(data.moveSpeed);
    } else {
        engine::Debug::LogWarning(
            fmt::format("PoliceBehaviour: template '{}' has no BotCarController; the police "
                        "car stands still",
                        data.botCarTemplate->name));
    }
    car->SetParent(&group);
}

engine::Routine PoliceBehaviour::UpdatePlayerPosition(PointCategory pointCategory,
                                                      engine::Handle<engine::SceneObject> newTransform) {
    // Handles are resolved again on each frame because either object may be gone by then. Once the
    // pursuit ends the target is no longer moved and keeps its last position; categories other
    // than ShopA and ShopB never move it.
    while (true) {
        const MapManager* mapManager = _mapManager.get();
        engine::SceneObject* target = newTransform.get();
        if (mapManager && target &&
            PursuitTargetFollows(mapManager->TotalPlayerSpawn(), mapManager->LineFinish())) {
            if (pointCategory == PointCategory::ShopB)
                target->transform().SetPosition(currentPositionPlayer_2);
            else if (pointCategory == PointCategory::ShopA)
                target->transform().SetPosition(currentPositionPlayer_1);
        }
        co_await engine::NextFrame();
    }
}

std::vector<PoliceData> PoliceDataFromLevel(const engine::SceneObject& levelRoot) {
    std::string file = "level";
    if (auto* info = levelRoot.GetComponent<LevelInfo>(); info && !info->file.empty()) file = info->file;
    engine::TemplateRegistry& templates = levelRoot.scene().engine().templates();

    // PoliceEntryFor returns 0 or 1, so two entries keep the indexing below in range.
    std::vector<PoliceData> out(2);
    for (LevelObject* route : levelRoot.GetComponentsInChildren<LevelObject>(true)) {
        if (route->className != "PoliceRoute") continue;
        const std::string directionName = route->GetString("stopBarDirection", "");
        const std::optional<StopBarDirection> direction = ParseStopBarDirection(directionName);
        if (!direction) {
            engine::Debug::LogError(
                fmt::format("{}: object {}: unknown stopBarDirection '{}'; the route is unused", file,
                            route->tiledId, directionName));
            continue;
        }
        // The index is not the enumeration's value: "stopBarHorizontal" parses to 1 but fills
        // entry 0. Routes with the same direction share an entry, and the later one replaces the
        // waypoints and speed.
        PoliceData& data = out[static_cast<size_t>(PoliceEntryFor(*direction))];
        const std::string name = route->GetString("template", PoliceBehaviour::kDefaultPoliceTemplate);
        // An unknown name leaves the template as it was, which is none unless an earlier route set
        // this entry.
        if (templates.Has(name))
            data.botCarTemplate = templates.Find(name);
        else
            engine::Debug::LogError(
                fmt::format("{}: object {}: no police template named '{}'; no police car "
                            "is sent on this route",
                            file, route->tiledId, name));
        data.waypoints->clear();
        const engine::SceneObject& routeObject = route->gameObject();
        // Child order becomes driving order, and the first child is the spawn point.
        for (size_t i = 0; i < routeObject.ChildCount(); ++i) data.waypoints->push_back(routeObject.Child(i));
        data.moveSpeed = route->GetFloat("moveSpeed", PoliceBehaviour::kDefaultRouteSpeed);
    }
    return out;
}
