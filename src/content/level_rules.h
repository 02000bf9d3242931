#pragma once
// The rules a whole level must keep to be playable, beyond what each object's class checks alone: a car
// and a destination per category, a star, and the traffic pieces that need partners (a stop bar's police
// route, a crossing's far end). Each broken rule is one error naming the file and the object.
#include <vector>

#include "content/level_classes.h"
#include "content/tiled_map.h"

namespace content {

void CheckLevelRules(const LevelDescription& level, std::vector<LevelError>& errors);

}  // namespace content
