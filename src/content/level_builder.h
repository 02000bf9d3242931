#pragma once
// Turns a parsed level into its template: every spawn builds a fresh tree under a root tagged "Map":
//   root (BoxCollider2D spanning the map, LevelInfo, StarPoint, BotCarGroup, PoliceBehaviour with stop bars)
//     Ground (GroundTiles, StaticLayer)   the tile grid, and every picture that never changes drawn once
//     <object layer name>                 one child per object layer, holding its objects in file order
// Each object carries a LevelObject with its id, class and properties, plus what its class's builder adds.
#include <memory>

#include "content/level_classes.h"
#include "platform/core/template.h"

namespace content {

engine::TemplateRef MakeLevelTemplate(std::shared_ptr<const LevelDescription> level);

}  // namespace content
