/*
 * Drives buttons from the frame's touches. DispatchUiTouches first advances the buttons already
 * held, then hands each touch that has just begun to the button of the topmost element under it. A
 * held button keeps its finger in fingerId_, where -1 means free, and every change of the press
 * state ends in ShowState, which passes scale and tint on to the rect transform and the graphic. A
 * click goes out from PointerUp only once the press is cleared, so listeners find the button
 * released.
 */
#include "platform/ui/button.h"

#include <algorithm>

#include "platform/core/scene_object.h"
#include "platform/input/input.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"

namespace engine {

// Ids only count up, even after RemoveAllListeners, so an id kept from a removed listener matches
// none added later.
int ClickEvent::AddListener(Listener listener) {
    int id = nextId_++;
    listeners_.emplace_back(id, std::move(listener));
    return id;
}

void ClickEvent::RemoveListener(int id) {
    listeners_.erase(
        std::remove_if(listeners_.begin(), listeners_.end(), [&](auto& l) { return l.first == id; }),
        listeners_.end());
}

void ClickEvent::Invoke() {
    auto copy = listeners_;  // a listener may change the list (or destroy the button)
    // Calling an empty std::function would throw, so such listeners are passed over.
    for (auto& [id, fn] : copy)
        if (fn) fn();
}

Graphic* Button::targetGraphic() const {
    if (Graphic* g = target_.get()) return g;
    return gameObject().GetComponent<Graphic>();
}

void Button::SetInteractable(bool on) {
    interactable_ = on;
    // PointerCancel returns early when no finger holds the button, so the ShowState below is what
    // applies the new tint in that case.
    if (!on) PointerCancel();
    ShowState();
}

void Button::ShowState() {
    // A finger that slides off keeps the press but loses the pressed look; sliding back on
    // restores it.
    bool shownPressed = isPressed() && over_;
    if (RectTransform* rt = rectTransform()) rt->SetPressScale(shownPressed ? pressedScale_ : 1.0f);
    if (Graphic* g = targetGraphic())
        g->SetTint(!interactable_ ? disabledTint_ : shownPressed ? pressedTint_ : Color::White());
}

void Button::PointerDown(int fingerId) {
    // The first finger owns the press; a second one landing on a held button is ignored.
    if (!interactable_ || isPressed()) return;
    fingerId_ = fingerId;
    over_ = true;
    ShowState();
}

void Button::PointerOver(bool inside) {
    if (!isPressed() || inside == over_) return;
    over_ = inside;
    ShowState();
}

void Button::PointerUp(bool inside) {
    if (!isPressed()) return;
    fingerId_ = -1;
    over_ = false;
    ShowState();
    // This stays the last step, since a listener may destroy the button. A finger lifted outside
    // ends the press without a click.
    if (inside && interactable_ && isActiveAndEnabled()) Click();
}

void Button::PointerCancel() {
    if (!isPressed()) return;
    fingerId_ = -1;
    over_ = false;
    ShowState();
}

// Both lists are in drawing order, so walking them backwards finds what was drawn last, and thus
// lies on top, first.
UiBehaviour* RaycastUi(const std::vector<Canvas*>& canvases, Vec2 p) {
    for (auto c = canvases.rbegin(); c != canvases.rend(); ++c) {
        if (!(*c)->isActiveAndEnabled()) continue;
        const std::vector<UiBehaviour*>& elements = (*c)->elements();
        for (auto e = elements.rbegin(); e != elements.rend(); ++e) {
            UiBehaviour* el = *e;
            if (!el->isActiveAndEnabled() || !el->raycastTarget()) continue;
            RectTransform* rt = el->rectTransform();
            if (rt && rt->ContainsScreenPoint(p)) return el;
        }
    }
    return nullptr;
}

void DispatchUiTouches(Input& input, const std::vector<Canvas*>& canvases,
                       std::vector<Handle<Button>>& pressed) {
    // Fingers already holding a button: follow them, release on their end.
    for (auto& h : pressed) {
        Button* b = h.get();
        if (!b || !b->isPressed()) continue;
        const Touch* touch = nullptr;
        for (const Touch& t : input.touches())
            if (t.fingerId == b->pressingFinger()) touch = &t;
        Canvas* canvas = b->canvas();
        bool shown = b->isActiveAndEnabled() && (!canvas || canvas->isActiveAndEnabled());
        // A finger that is gone from the touch list counts as cancelled, so a lost touch never
        // clicks.
        if (!touch || touch->phase == TouchPhase::Canceled || !shown) {
            b->PointerCancel();
            continue;
        }
        RectTransform* rt = b->rectTransform();
        bool inside = rt && rt->ContainsScreenPoint(touch->position);
        if (touch->phase == TouchPhase::Ended) {
            Handle<Button> keep = h;
            b->PointerUp(inside);  // may destroy the button or load a scene
        } else {
            b->PointerOver(inside);
        }
    }
    // Removal waits until the loop above is done, because erasing inside it would invalidate its
    // iterators.
    pressed.erase(std::remove_if(pressed.begin(), pressed.end(),
                                 [](const Handle<Button>& h) { return !h || !h->isPressed(); }),
                  pressed.end());

    for (const Touch& t : input.touches()) {
        if (t.phase != TouchPhase::Began) continue;
        UiBehaviour* hit = RaycastUi(canvases, t.position);
        if (!hit) continue;
        // The element hit may be a picture inside the button, hence the search up through its
        // parents.
        Button* b = hit->gameObject().GetComponentInParent<Button>();
        // A disabled button still swallows the touch: the search does not go on to what lies below
        // it.
        if (!b || !b->isActiveAndEnabled() || !b->interactable() || b->isPressed()) continue;
        b->PointerDown(t.fingerId);
        pressed.emplace_back(b);
    }
}

}  // namespace engine
