#pragma once
// The authored content: the templates and the two scene builders (0 menu, 1 level).
namespace engine {
class Engine;
}

namespace content {

// The scene the game opens with.
constexpr int kFirstScene = 1;

// Registers the templates every run needs (tools and tests build their own scenes on top).
void Register(engine::Engine& engine);
// Everything the game needs: the templates, the catalogues and both scenes.
void RegisterGame(engine::Engine& engine);

}  // namespace content
