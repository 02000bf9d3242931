#pragma once
// The place of a UI element: anchors in its parent's rectangle, a pivot, a position of the pivot
// relative to the anchors and a size added to the anchors' span, all in canvas units. Rotation and scale
// come from the object's own transform (localRotation, localScale). The element's rectangle on screen
// follows from its parents' rectangles and the canvas's scale factor.
//
// An element whose object carries the Canvas is the canvas's root: its rectangle is the whole screen in
// canvas units (screen pixels / scale factor), centred on the screen, whatever its own settings say.
#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/transform.h"

namespace engine {

class Canvas;

struct Rect {
    float x = 0, y = 0, width = 0, height = 0;
    Vec2 min() const { return {x, y}; }
    Vec2 max() const { return {x + width, y + height}; }
    Vec2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
    Vec2 size() const { return {width, height}; }
    bool Contains(Vec2 p) const { return p.x >= x && p.x <= x + width && p.y >= y && p.y <= y + height; }
    bool operator==(const Rect&) const = default;
};

class RectTransform : public Component {
  public:
    Vec2 anchorMin() const { return anchorMin_; }
    void SetAnchorMin(Vec2 v) { anchorMin_ = v; }
    Vec2 anchorMax() const { return anchorMax_; }
    void SetAnchorMax(Vec2 v) { anchorMax_ = v; }
    void SetAnchors(Vec2 min, Vec2 max) {
        anchorMin_ = min;
        anchorMax_ = max;
    }
    Vec2 pivot() const { return pivot_; }
    void SetPivot(Vec2 v) { pivot_ = v; }
    Vec2 anchoredPosition() const { return anchoredPosition_; }
    void SetAnchoredPosition(Vec2 v) { anchoredPosition_ = v; }
    Vec2 sizeDelta() const { return sizeDelta_; }
    void SetSizeDelta(Vec2 v) { sizeDelta_ = v; }
    // Fills the parent: anchors at its corners, no size added, centred.
    void Stretch() {
        anchorMin_ = {0, 0};
        anchorMax_ = {1, 1};
        sizeDelta_ = {};
        anchoredPosition_ = {};
    }

    // The rectangle in the element's own frame (the pivot at the origin), in canvas units.
    Rect rect() const { return Layout().rect; }
    // The element's own frame (canvas units) to screen pixels (origin bottom left, y up).
    Affine2D localToScreen() const { return Layout().toScreen; }
    // Screen corners in the order bottom left, top left, top right, bottom right.
    void GetScreenCorners(Vec2 out[4]) const;
    bool ContainsScreenPoint(Vec2 screenPx) const;
    Vec2 ScreenToLocalPoint(Vec2 screenPx) const;

    // The canvas this element belongs to (on its object or the nearest ancestor), or null.
    Canvas* canvas() const;

    // A scale used only for showing the element (a button held down), around its pivot.
    float pressScale() const { return pressScale_; }
    void SetPressScale(float s) { pressScale_ = s; }

    struct LayoutResult {
        Affine2D toScreen;
        Rect rect;
    };
    LayoutResult Layout() const;

  private:
    Vec2 anchorMin_{0.5f, 0.5f};
    Vec2 anchorMax_{0.5f, 0.5f};
    Vec2 pivot_{0.5f, 0.5f};
    Vec2 anchoredPosition_;
    Vec2 sizeDelta_{100, 100};
    float pressScale_ = 1;
};

}  // namespace engine
