#pragma once
// The authored content: the templates and the two scene builders (0 menu, 1 level).
namespace engine {
class Engine;
}

namespace content {

// The scene a normal run opens with: the main menu. A run that names a level starts in the level scene.
constexpr int kFirstScene = 0;

// Registers the templates every run needs (tools and tests build their own scenes on top).
void Register(engine::Engine& engine);
// Everything the game needs: the templates, the catalogues and both scenes.
void RegisterGame(engine::Engine& engine);

}  // namespace content
