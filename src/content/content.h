#pragma once
// The authored content: the templates and the two scene builders (0 menu, 1 level).
namespace engine {
class Engine;
}

namespace content {

// The scene the game opens with.
constexpr int kFirstScene = 1;

// Registers every template and both scenes with the engine.
void Register(engine::Engine& engine);

}  // namespace content
