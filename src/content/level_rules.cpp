/*
 * Checks what can be judged only with all objects of a level in view. Both checks gather totals
 * over the whole object list before comparing them, so the order of objects in the file does not
 * matter. They append to one shared error list and do not depend on each other. An error with id 0
 * belongs to the level rather than to one object.
 */
#include "content/level_rules.h"

#include <map>
#include <string>
#include <variant>

#include <fmt/format.h>

#include "level/level_enums.h"
#include "traffic/light_traffic_controller.h"

namespace content {

namespace {

void CheckCarsTargetsAndStars(const LevelDescription& level, std::vector<LevelError>& errors) {
    auto Error = [&](int32_t id, std::string reason) {
        errors.push_back({level.file, id, std::move(reason)});
    };
    std::map<PointCategory, int> cars, targets;
    std::map<PointCategory, int32_t> firstCar;
    bool anyStar = false;
    for (const ObjectDescription& o : level.objects) {
        // An object whose text parses to no category is left out of the counts. A pointCategory
        // that is present must hold a string, or std::get throws.
        auto category = [&] {
            auto it = o.properties.find("pointCategory");
            return ParsePointCategory(it == o.properties.end() ? "" : std::get<std::string>(it->second));
        };
        if (o.className == "PlayerPoint") {
            if (auto c = category()) {
                // The old count is zero only for the first car of a category, so firstCar keeps
                // the id the error will point at.
                if (!cars[*c]++) firstCar[*c] = o.id;
            }
        } else if (o.className == "Target") {
            if (auto c = category()) ++targets[*c];
        } else if (o.className == "StarAnchor") {
            anyStar = true;
        }
    }
    if (cars.empty()) Error(0, "the level has no PlayerPoint, so no car");
    // Spare targets are accepted, too few are not: two cars and one Target of a category give one
    // error, on the first car. A category without a Target reads as 0.
    for (auto& [category, count] : cars)
        if (targets[category] < count)
            Error(firstCar[category],
                  fmt::format("{} car(s) of category {} but {} Target(s) of that category", count,
                              PointCategoryName(category), targets[category]));
    if (!anyStar) Error(0, "the level has no StarAnchor; it cannot be won without a star");
}

// A property that is absent or holds another type gives the fallback.
std::string TextProperty(const ObjectDescription& o, const char* name, const std::string& fallback) {
    auto it = o.properties.find(name);
    const auto* text = it == o.properties.end() ? nullptr : std::get_if<std::string>(&it->second);
    return text ? *text : fallback;
}

// Every stop bar needs the police route of its orientation, since running its red light sends a police
// car along that route; a second route for one orientation would never be used.
void CheckPoliceRoutes(const LevelDescription& level, std::vector<LevelError>& errors) {
    const std::string fallback(StopBarDirectionName(StopBarDirection::stopBarVerticle));
    std::map<std::string, int32_t> routes;  // direction -> first route's id
    for (const ObjectDescription& o : level.objects) {
        if (o.className != "PoliceRoute") continue;
        const std::string direction = TextProperty(o, "stopBarDirection", fallback);
        // emplace leaves an existing entry alone, so with routes 5, 9 and 12 of one direction, 9
        // and 12 each get an error naming 5.
        if (auto [it, fresh] = routes.emplace(direction, o.id); !fresh)
            errors.push_back(
                {level.file, o.id,
                 fmt::format("object {} is already the PoliceRoute of {} stop bars; a level has one "
                             "police route per orientation",
                             it->second, direction)});
    }
    // Needs the finished route map, since a bar may come before its route in the file. A route
    // without a bar is no error.
    for (const ObjectDescription& o : level.objects) {
        if (o.className != "StopBar") continue;
        const std::string direction = TextProperty(o, "stopBarDirection", fallback);
        if (!routes.count(direction))
            errors.push_back(
                {level.file, o.id,
                 fmt::format("no PoliceRoute with stopBarDirection {}: running this stop bar's red "
                             "light would send no police car",
                             direction)});
    }
}

}  // namespace

void CheckLevelRules(const LevelDescription& level, std::vector<LevelError>& errors) {
    CheckCarsTargetsAndStars(level, errors);
    CheckPoliceRoutes(level, errors);
}

}  // namespace content
