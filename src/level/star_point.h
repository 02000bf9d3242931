#pragma once
// The star layout of a level: the anchors where the loader spawns one star each once the map is fitted.
#include <vector>

#include "platform/core/component.h"
#include "platform/core/handle.h"
#include "platform/core/scene_object.h"
#include "platform/core/template.h"

class StarPoint : public engine::Component {
  public:
    // Anchors in spawn order; a star takes an anchor's world position and world rotation.
    std::vector<engine::Handle<engine::SceneObject>> points;
    engine::TemplateRef starTemplate;

    const std::vector<engine::Handle<engine::SceneObject>>& Points() const { return points; }
    void SetPoints(std::vector<engine::Handle<engine::SceneObject>> value) { points = std::move(value); }
    const engine::TemplateRef& StarTemplate() const { return starTemplate; }
    void SetStarTemplate(engine::TemplateRef value) { starTemplate = std::move(value); }
};
