#pragma once
// Draws one sprite at its object's pose: colour with alpha, flips, and a drawn size that is the sprite's
// own size (or an explicit one) times the object's scale.
#include "platform/assets/sprite.h"
#include "platform/render/renderer.h"

namespace engine {

class SpriteRenderer : public Renderer {
  public:
    SpriteRenderer() = default;
    explicit SpriteRenderer(Sprite sprite) : sprite_(std::move(sprite)) {}

    const Sprite& sprite() const { return sprite_; }
    void SetSprite(Sprite sprite) { sprite_ = std::move(sprite); }
    Color color() const { return color_; }
    void SetColor(Color c) { color_ = c; }
    bool flipX() const { return flipX_; }
    void SetFlipX(bool on) { flipX_ = on; }
    bool flipY() const { return flipY_; }
    void SetFlipY(bool on) { flipY_ = on; }

    // Size in the object's own units before its scale: the explicit draw size when one is set, else the
    // sprite's size in world units.
    Vec2 size() const { return hasDrawSize_ ? drawSize_ : sprite_.worldSize(); }
    void SetSize(Vec2 drawSizeUnits) {
        drawSize_ = drawSizeUnits;
        hasDrawSize_ = true;
    }
    void ResetSize() { hasDrawSize_ = false; }
    bool hasDrawSize() const { return hasDrawSize_; }
    // The drawn size in world units: size() times the object's lossy scale.
    Vec2 worldSize() const;

    // World corners of the drawn quad in the order top left, top right, bottom right, bottom left of the
    // upright sprite (before flips).
    void WorldCorners(Vec2 out[4]) const;
    Bounds bounds() const override;

  protected:
    void Draw(RenderContext& ctx) override;

  private:
    Sprite sprite_;
    Color color_ = Color::White();
    bool flipX_ = false;
    bool flipY_ = false;
    bool hasDrawSize_ = false;
    Vec2 drawSize_;
};

}  // namespace engine
