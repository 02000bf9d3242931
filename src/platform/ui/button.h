#pragma once
// A button: it reacts to the first touch that begins on it and ends on it, calling its click listeners.
// While held (and the finger is over it) it shows pressed: scaled to 0.95 about its pivot and darkened.
// A touch lands on the topmost element under it that takes touches (a popup's panel covers the HUD
// below), and the button is that element's nearest button. The UI reads the same touches as the game:
// it consumes nothing.
#include <functional>
#include <vector>

#include "platform/core/handle.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"

namespace engine {

class Graphic;
class Input;

class ClickEvent {
  public:
    using Listener = std::function<void()>;
    // Returns an id for RemoveListener.
    int AddListener(Listener listener);
    void RemoveListener(int id);
    void RemoveAllListeners() { listeners_.clear(); }
    int listenerCount() const { return static_cast<int>(listeners_.size()); }
    // Calls every listener in the order added; listeners added or removed meanwhile count from the next call.
    void Invoke();

  private:
    std::vector<std::pair<int, Listener>> listeners_;
    int nextId_ = 1;
};

class Button : public UiBehaviour {
  public:
    ClickEvent& onClick() { return onClick_; }
    bool interactable() const { return interactable_; }
    void SetInteractable(bool on);
    // The graphic that shows the pressed and disabled tints: the one on the button's object unless set.
    Graphic* targetGraphic() const;
    void SetTargetGraphic(Graphic* g) { target_ = g; }
    float pressedScale() const { return pressedScale_; }
    void SetPressedScale(float s) { pressedScale_ = s; }
    Color pressedTint() const { return pressedTint_; }
    void SetPressedTint(Color c) { pressedTint_ = c; }

    bool isPressed() const { return fingerId_ >= 0; }
    int pressingFinger() const { return fingerId_; }
    // Calls the listeners as a tap would (for scripted play and tutorials).
    void Click() { onClick_.Invoke(); }

    // A button takes touches on its own rectangle even without a graphic.
    bool raycastTarget() const override { return true; }

    // The UI event step (the render module's UI slot) drives these.
    void PointerDown(int fingerId);
    void PointerOver(bool inside);
    void PointerUp(bool inside);
    void PointerCancel();

  protected:
    void OnUiEnable() override { ShowState(); }
    void OnUiDisable() override { PointerCancel(); }

  private:
    void ShowState();

    ClickEvent onClick_;
    bool interactable_ = true;
    Handle<Graphic> target_;
    float pressedScale_ = 0.95f;
    Color pressedTint_{0.8f, 0.8f, 0.8f, 1};
    Color disabledTint_{0.78f, 0.78f, 0.78f, 0.5f};
    int fingerId_ = -1;
    bool over_ = false;
};

// Turns this frame's touches into presses and clicks of the buttons on the canvases (given in drawing
// order, lowest first); `pressed` keeps the buttons held between frames.
void DispatchUiTouches(Input& input, const std::vector<Canvas*>& canvases,
                       std::vector<Handle<Button>>& pressed);

// The topmost enabled element that takes touches under a screen point, or null.
UiBehaviour* RaycastUi(const std::vector<Canvas*>& canvases, Vec2 screenPx);

}  // namespace engine
