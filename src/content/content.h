#pragma once
// The authored content: the templates and the two scene builders (0 menu, 1 level).
#include <string>

namespace engine {
class Engine;
}

namespace content {

// The scene a normal run opens with: the main menu. A run that names a level starts in the level scene.
constexpr int kFirstScene = 0;

// Registers the templates every run needs (tools and tests build their own scenes on top).
void Register(engine::Engine& engine);
// Everything the game needs: the templates, the catalogues and both scenes. With a level file, the level
// scene plays that file (as level index 0) instead of the catalogue's levels.
void RegisterGame(engine::Engine& engine, const std::string& levelFile = "");

}  // namespace content
