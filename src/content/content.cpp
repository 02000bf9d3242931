#include "content/content.h"

#include "platform/core/engine.h"

namespace content {

void Register(engine::Engine& engine) {
    engine.RegisterScene(0, {"Menu", nullptr, [](engine::Scene&) {}});
    engine.RegisterScene(1, {"Level", nullptr, [](engine::Scene&) {}});
}

}  // namespace content
