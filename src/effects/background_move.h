#pragma once
// The decorative moving pictures behind the main menu: a strip scrolled without end (BackgroundMove),
// one object drifting right per physics tick (BackgroundAnimator) and a list of objects drifting right
// per frame tick (CustomAnimator). Nothing else calls them; the two animators can be paused and resumed.
#include <vector>

#include "platform/core/component.h"
#include "platform/core/handle.h"
#include "platform/core/routine.h"
#include "platform/core/scene_object.h"

namespace engine {
class Camera;
class Renderer;
class SpriteRenderer;
}  // namespace engine

// Scrolls two copies of one picture to the left, end to end; a copy that has left the camera's view
// moves to the right end of the other, so the strip never ends.
class BackgroundMove : public engine::Component {
  public:
    static constexpr float kStepSeconds = 0.02f;  // the least game time between two scroll steps

    float speed = 1;  // authored: world units per second of frame step
    engine::Handle<engine::SceneObject> spriteRenderer1;
    engine::Handle<engine::SceneObject> spriteRenderer2;
    engine::Handle<engine::Camera> mainCamera;  // found on activation
    float spriteWidth = 0;                      // world width of the first copy, measured on activation
    engine::Handle<engine::SpriteRenderer> spriteRendererOne;
    engine::Handle<engine::SpriteRenderer> spriteRendererTwo;

    // Finds the camera and the two renderers and starts scrolling; a missing one is logged and the strip
    // stays still.
    void OnEnable() override;

    // True when the renderer's world box meets or lies inside the camera's view volume.
    static bool IsVisibleOnCamera(const engine::Renderer& spriteRenderer, const engine::Camera& camera);

  private:
    engine::Routine Scroll();
    void Step();
};

// Drifts its own object right by `speed` each physics tick and jumps it back to its start x once it is
// beyond `widthOverBorder`. The drift follows the tick rate, not the time.
class BackgroundAnimator : public engine::Component {
  public:
    float speed = 0.1f;                                // authored: world units per physics tick
    float widthOverBorder = 5;                         // authored: world x beyond which the object jumps back
    engine::Handle<engine::SceneObject> m_background;  // set to the own object on activation
    float m_defaultPositonX = 0;                       // world x on activation
    bool m_stop = false;

    void OnEnable() override;
    void FixedUpdate() override;

    void StopBackgroundAnimation() { m_stop = true; }
    void StartBackgroundAnimation() { m_stop = false; }
};

// One object moved by CustomAnimator.
struct MovingBackground {
    engine::Handle<engine::SceneObject> BackgroundTransform;  // authored
    float Speed = 0;                                          // authored: world units per frame tick
    float WidthOverBorder = 0;                                // authored
    float DefaultPositionX = 0;                               // world x on activation
};

// The per-frame-tick drift of BackgroundAnimator for a list of objects, each with its own step and border.
class CustomAnimator : public engine::Component {
  public:
    std::vector<MovingBackground> backgrounds;  // authored
    bool m_stop = false;

    // Records each entry's start x; an entry without an object is logged once and skipped from then on.
    void OnEnable() override;
    void Update() override;

    void StopBackgroundAnimation() { m_stop = true; }
    void StartBackgroundAnimation() { m_stop = false; }
};
