#pragma once
// One bot of a level as authored: what to spawn, its route and its speed.
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/core/handle.h"
#include "platform/core/scene_object.h"
#include "platform/core/template.h"
#include "traffic/category_bot.h"

// A route: the scene objects whose positions the bot visits in order. Shared, not copied, between the
// record and the spawned bot, so that a waypoint appended later (the pursuit target) is seen by the bot;
// a waypoint whose object is removed reads as empty.
using WaypointList = std::vector<engine::Handle<engine::SceneObject>>;

struct BotCarData {
    engine::TemplateRef botCarTemplate;  // entries without one are skipped
    std::shared_ptr<WaypointList> waypoints = std::make_shared<WaypointList>();
    float moveSpeed = 1;  // world units per second, given to the spawned bot
    // A level file may set these per route; unset keeps the template's own values.
    std::optional<int32_t> timeDelayStart;
    std::optional<CategoryBot> categoryBot;
};
