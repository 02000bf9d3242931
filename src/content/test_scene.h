#pragma once
// A scene that shows every kind of drawing at once (sprites, a baked static layer, line strips,
// particles, a UI canvas with a panel, text with an inline sprite and a button), for screenshots of the
// renderer at different screen shapes.
namespace engine {
class Scene;
}

namespace content {

void BuildRenderTestScene(engine::Scene& scene);

}  // namespace content
