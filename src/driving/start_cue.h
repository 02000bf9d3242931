#pragma once
// The brief red ring drawn where a stroke began too far from every car: it shows the reach of a car's
// start radius and fades away.
#include "platform/core/component.h"
#include "platform/core/math.h"

namespace engine {
class LineRenderer;
class Scene;
}  // namespace engine

class StartCue : public engine::Component {
  public:
    static constexpr float kLifetimeSeconds = 0.4f;

    // A ring of the given radius centred on a world point, at the scene root.
    static StartCue& Spawn(engine::Scene& scene, engine::Vec3 centre, float radius);

    void Update() override;

  private:
    float ageSeconds = 0;
};
