#pragma once
// A UI element that draws: its colour, whether it takes touches, and a tint that buttons use for their
// pressed look (multiplied into the colour when drawn, leaving the colour itself alone).
#include "platform/core/math.h"
#include "platform/core/transform.h"
#include "platform/ui/canvas.h"

namespace engine {

class Graphic : public UiBehaviour {
  public:
    Color color() const { return color_; }
    void SetColor(Color c) { color_ = c; }
    bool raycastTarget() const override { return raycastTarget_; }
    void SetRaycastTarget(bool on) { raycastTarget_ = on; }
    Color tint() const { return tint_; }
    void SetTint(Color c) { tint_ = c; }
    // The colour as drawn: colour times tint.
    Color drawnColor() const {
        return {color_.r * tint_.r, color_.g * tint_.g, color_.b * tint_.b, color_.a * tint_.a};
    }

  protected:
    // The element's frame (canvas units) to target pixels (origin top left), for drawing.
    static Affine2D ToTarget(const Affine2D& toScreen, int targetHeight) {
        Affine2D flip;
        flip.d = -1;
        flip.ty = static_cast<float>(targetHeight);
        return flip * toScreen;
    }

  private:
    Color color_ = Color::White();
    Color tint_ = Color::White();
    bool raycastTarget_ = true;
};

}  // namespace engine
