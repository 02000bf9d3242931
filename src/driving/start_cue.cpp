/*
 * Spawn builds a scene object with a line renderer shaped as a ring and a StartCue beside it.
 * Update then ages the ring, fades it and destroys the object when its time is up.
 */
#include "driving/start_cue.h"

#include <cmath>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/scene.h"
#include "platform/render/line_renderer.h"

namespace {
constexpr engine::Color kRingColor{0.9f, 0.16f, 0.16f, 0.9f};
constexpr int kRingSegments = 32;
constexpr float kRingWidth = 0.06f;
}  // namespace

StartCue& StartCue::Spawn(engine::Scene& scene, engine::Vec3 centre, float radius) {
    engine::SceneObject& o = scene.CreateObject("StartCue");
    o.transform().SetPosition({centre.x, centre.y, 0});
    auto& ring = o.AddComponent<engine::LineRenderer>();
    // The points are offsets from the object, which already stands at the centre.
    ring.SetUseWorldSpace(false);
    ring.SetWidth(kRingWidth);
    ring.SetColors(kRingColor, kRingColor);
    ring.SetSortingLayerName("Effects");
    std::vector<engine::Vec3> points;
    // The inclusive end gives 33 points; the last falls on the first and closes the ring.
    for (int i = 0; i <= kRingSegments; ++i) {
        float a = 2 * engine::kPi * i / kRingSegments;
        points.push_back({radius * std::cos(a), radius * std::sin(a), 0});
    }
    ring.SetPositions(points);
    return o.AddComponent<StartCue>();
}

void StartCue::Update() {
    ageSeconds += engine().clock().deltaTime();
    if (ageSeconds >= kLifetimeSeconds) {
        engine().Destroy(gameObject());
        return;
    }
    if (auto* ring = GetComponent<engine::LineRenderer>()) {
        engine::Color c = kRingColor;
        // At 0.2 of 0.4 seconds, alpha is 0.9 * 0.5 = 0.45.
        c.a *= 1 - ageSeconds / kLifetimeSeconds;
        ring->SetColors(c, c);
    }
}
