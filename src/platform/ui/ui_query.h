#pragma once
// Finding UI elements by the path of their objects, for scripted play and tools: a tap "by name" is
// resolved to a screen point here and then goes through the touch input like a finger.
//
// A path pattern is names joined by '/': its last name is the object's own, the names before it are
// ancestors, outermost first, and any ancestors between them may be left out. "LoadButton",
// "Result/LoadButton" and "Popups/Result/Panel/LoadButton" all name the result popup's load button.
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/math.h"

namespace engine {

class Button;
class Canvas;
class SceneObject;

// The object's names from its scene root down, joined by '/'.
std::string ObjectPath(const SceneObject& object);
// Whether the pattern names the object (see above). An empty pattern names nothing.
bool PathMatches(const SceneObject& object, std::string_view pattern);

// Buttons on shown canvases (enabled canvas, active and enabled button) whose object the pattern names,
// topmost first, as a touch would meet them. Interactable or not: a tap on a disabled button does nothing.
std::vector<Button*> FindShownButtons(const std::vector<Canvas*>& canvases, std::string_view pattern);

// The centre of an element's rectangle on screen (pixels, origin bottom left).
Vec2 ScreenCentre(const Button& button);

}  // namespace engine
