#pragma once
// A picture on the UI: a sprite (or plain colour without one) filling its rectangle, optionally
// keeping the sprite's proportions, or drawn in nine slices so that a panel's corners keep their size.
#include "platform/assets/sprite.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"

namespace engine {

class Image : public Graphic {
  public:
    enum class Type { Simple, Sliced };
    // Slice borders in sprite pixels.
    struct Border {
        float left = 0, bottom = 0, right = 0, top = 0;
    };

    const Sprite& sprite() const { return sprite_; }
    void SetSprite(Sprite s) { sprite_ = std::move(s); }
    bool preserveAspect() const { return preserveAspect_; }
    void SetPreserveAspect(bool on) { preserveAspect_ = on; }
    Type type() const { return type_; }
    void SetType(Type t) { type_ = t; }
    Border border() const { return border_; }
    // Borders in sprite pixels; a canvas unit shows one sprite pixel at 100 pixels per unit, times the
    // multiplier.
    void SetSliced(Border borderPx, float borderScale = 1) {
        type_ = Type::Sliced;
        border_ = borderPx;
        borderScale_ = borderScale;
    }
    float borderScale() const { return borderScale_; }

    // Sizes the rectangle to the sprite's pixel size (canvas units).
    void SetNativeSize();
    // The part of the rectangle the picture covers (the letterboxed rectangle when keeping proportions).
    Rect drawnRect() const;

  protected:
    void DrawUi(RenderContext& ctx) override;

  private:
    Sprite sprite_;
    bool preserveAspect_ = false;
    Type type_ = Type::Simple;
    Border border_;
    float borderScale_ = 1;
};

}  // namespace engine
