/*
 * Registers the drawing line's template: the registered function gives the spawned root a
 * world-space strip renderer set up from the header's constants, then adds the path follower and
 * the line component to that same object.
 */
#include "content/line_template.h"

#include "driving/follow_path_manager.h"
#include "driving/line.h"
#include "platform/core/scene_object.h"
#include "platform/render/line_renderer.h"

namespace content {

engine::TemplateRef RegisterLineTemplate(engine::TemplateRegistry& templates) {
    return templates.Register(kDrawLineTemplate, [](engine::SceneObject& root) {
        auto& strip = root.AddComponent<engine::LineRenderer>();
        strip.SetUseWorldSpace(true);
        strip.SetWidth(kDrawLineWidth);
        strip.SetRoundCaps(true);
        strip.SetRoundJoins(true);
        strip.SetFeatherPixels(1.0f);
        strip.SetSmooth(true);  // the curve the car will drive
        strip.SetSortingOrder(kDrawLineSortingOrder);
        root.AddComponent<FollowPathManager>();
        root.AddComponent<Line>();
    });
}

}  // namespace content
