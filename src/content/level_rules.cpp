#include "content/level_rules.h"

#include <map>

#include <fmt/format.h>

#include "level/level_enums.h"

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
        auto category = [&] {
            auto it = o.properties.find("pointCategory");
            return ParsePointCategory(it == o.properties.end() ? "" : std::get<std::string>(it->second));
        };
        if (o.className == "PlayerPoint") {
            if (auto c = category()) {
                if (!cars[*c]++) firstCar[*c] = o.id;
            }
        } else if (o.className == "Target") {
            if (auto c = category()) ++targets[*c];
        } else if (o.className == "StarAnchor") {
            anyStar = true;
        }
    }
    if (cars.empty()) Error(0, "the level has no PlayerPoint, so no car");
    for (auto& [category, count] : cars)
        if (targets[category] < count)
            Error(firstCar[category],
                  fmt::format("{} car(s) of category {} but {} Target(s) of that category", count,
                              PointCategoryName(category), targets[category]));
    if (!anyStar) Error(0, "the level has no StarAnchor; it cannot be won without a star");
}

}  // namespace

void CheckLevelRules(const LevelDescription& level, std::vector<LevelError>& errors) {
    CheckCarsTargetsAndStars(level, errors);
}

}  // namespace content
