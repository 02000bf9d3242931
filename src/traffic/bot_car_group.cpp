/*
 * Builds route records from a level's object tree and turns such records into live bots. Each
 * record's waypoint list is passed to the spawned controller as a shared pointer, so record and
 * bot see the same route. InitializeBot walks botCarDataList once per activation, at the end of
 * the frame, so records must be in the list by then; later additions are not spawned by that pass.
 */
#include "traffic/bot_car_group.h"

#include <fmt/format.h>

#include "level/level_data.h"
#include "level/level_object.h"
#include "level/map_manager.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/scene.h"
#include "traffic/bot_car_controller.h"

void BotCarGroup::OnEnable() {
    _mapManager = engine().FindObjectOfType<MapManager>();
    StartRoutine(InitializeBot());
}

engine::Routine BotCarGroup::InitializeBot() {
    co_await engine::EndOfFrame();

    engine::SceneObject& group = scene().CreateObject("BotCarGroup");
    // Handed over before the loop, so the map manager gets a group even when no entry can be
    // spawned.
    if (MapManager* mapManager = _mapManager.get()) mapManager->SetBotCarGroup(&group);

    for (size_t i = 0; i < botCarDataList.size(); ++i) {
        const BotCarData& data = botCarDataList[i];
        if (!data.botCarTemplate) continue;
        // The bot is placed on its first waypoint. With currentWaypointIndex at 0, its first route
        // update therefore counts as an arrival and turns it towards the second.
        engine::SceneObject* first =
            data.waypoints && !data.waypoints->empty() ? data.waypoints->front().get() : nullptr;
        if (!first) {
            engine::Debug::LogWarning(
                fmt::format("BotCarGroup on '{}': entry {} ('{}') has no first waypoint; no bot spawned",
                            gameObject().name(), i, data.botCarTemplate->name));
            continue;
        }
        engine::SceneObject* bot = scene().Instantiate(data.botCarTemplate, first->transform().position(), 0);
        if (!bot) continue;
        if (auto* controller = bot->GetComponent<BotCarController>()) {
            controller->SetListPointMove(data.waypoints);
            controller->SetMoveSpeed(data.moveSpeed);
            // Tests presence, not value: a delay of 0 set by the level still replaces the
            // template's.
            if (data.timeDelayStart) controller->timeDelayStart = *data.timeDelayStart;
            if (data.categoryBot) controller->SetCategoryBot(*data.categoryBot);
        } else {
            engine::Debug::LogWarning(
                fmt::format("BotCarGroup: template '{}' has no BotCarController; it stands still",
                            data.botCarTemplate->name));
        }
        bot->SetParent(&group);
    }
}

std::vector<BotCarData> BotCarDataFromLevel(const engine::SceneObject& levelRoot) {
    // Used only to name the level in the error messages below when it has no file name.
    std::string file = "level";
    if (auto* info = levelRoot.GetComponent<LevelInfo>(); info && !info->file.empty()) file = info->file;
    engine::TemplateRegistry& templates = levelRoot.scene().engine().templates();

    std::vector<BotCarData> out;
    for (LevelObject* route : levelRoot.GetComponentsInChildren<LevelObject>(true)) {
        if (route->className != "BotRoute") continue;
        BotCarData data;
        const std::string name = route->GetString("template", "");
        if (templates.Has(name))
            data.botCarTemplate = templates.Find(name);
        else
            engine::Debug::LogError(
                fmt::format("{}: object {}: no bot template named '{}'; the route spawns no bot", file,
                            route->tiledId, name));
        const engine::SceneObject& routeObject = route->gameObject();
        // The order of the children is the order of travel, and the first child is also the spawn
        // point.
        for (size_t i = 0; i < routeObject.ChildCount(); ++i) data.waypoints->push_back(routeObject.Child(i));
        // Without the property the record keeps its default speed of 1.
        data.moveSpeed = route->GetFloat("moveSpeed", data.moveSpeed);
        // Presence is checked first because the fallback 0 could not be told apart from an
        // authored 0.
        if (route->properties.count("timeDelayStart"))
            data.timeDelayStart = route->GetInt("timeDelayStart", 0);
        if (route->properties.count("categoryBot")) {
            const std::string category = route->GetString("categoryBot", "");
            // An unknown name leaves the optional empty, so the spawn step does not touch the
            // template's category.
            data.categoryBot = ParseCategoryBot(category);
            if (!data.categoryBot)
                engine::Debug::LogError(
                    fmt::format("{}: object {}: unknown categoryBot '{}'; the template's category is kept",
                                file, route->tiledId, category));
        }
        out.push_back(std::move(data));
    }
    return out;
}
