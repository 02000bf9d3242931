/*
 * Finds buttons by a path of object names and gives the screen point at a button's centre.
 * FindShownButtons walks the active canvases and tests their active buttons with PathMatches,
 * which lets a pattern leave out ancestors.
 */
#include "platform/ui/ui_query.h"

#include "platform/core/scene_object.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/rect_transform.h"

namespace engine {

std::string ObjectPath(const SceneObject& object) {
    std::string path = object.name();
    for (const SceneObject* o = object.parent(); o; o = o->parent()) path = o->name() + "/" + path;
    return path;
}

bool PathMatches(const SceneObject& object, std::string_view pattern) {
    if (pattern.empty()) return false;
    // Split off the last name: it must be the object's own.
    size_t cut = pattern.rfind('/');
    std::string_view last = cut == std::string_view::npos ? pattern : pattern.substr(cut + 1);
    if (last != object.name()) return false;
    // The remaining names, innermost first, must each be met further up the chain of ancestors.
    const SceneObject* o = object.parent();
    while (cut != std::string_view::npos) {
        // For an object at "Root/Popup/Box/Ok" the pattern "Popup/Ok" matches, because Box is
        // passed over. Taking the nearest ancestor of each name is enough, as it leaves the
        // longest chain for the names still to come.
        std::string_view rest = pattern.substr(0, cut);
        cut = rest.rfind('/');
        std::string_view name = cut == std::string_view::npos ? rest : rest.substr(cut + 1);
        while (o && o->name() != name) o = o->parent();
        if (!o) return false;
        // Steps past the matched ancestor, so "A/A/B" needs two ancestors named A.
        o = o->parent();
    }
    return true;
}

std::vector<Button*> FindShownButtons(const std::vector<Canvas*>& canvases, std::string_view pattern) {
    std::vector<Button*> found;
    // Both loops run backwards, so the last canvas and its last element come first in the result.
    for (auto c = canvases.rbegin(); c != canvases.rend(); ++c) {
        if (!(*c)->isActiveAndEnabled()) continue;
        const std::vector<UiBehaviour*>& elements = (*c)->elements();
        for (auto e = elements.rbegin(); e != elements.rend(); ++e) {
            auto* button = dynamic_cast<Button*>(*e);
            if (button && button->isActiveAndEnabled() && PathMatches(button->gameObject(), pattern))
                found.push_back(button);
        }
    }
    return found;
}

Vec2 ScreenCentre(const Button& button) {
    RectTransform* rt = button.rectTransform();
    if (!rt) return {};
    Vec2 corners[4];
    rt->GetScreenCorners(corners);
    // Opposite corners average to the centre even when the button is rotated.
    return {(corners[0].x + corners[2].x) * 0.5f, (corners[0].y + corners[2].y) * 0.5f};
}

}  // namespace engine
