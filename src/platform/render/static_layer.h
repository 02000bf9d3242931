#pragma once
// A set of sprites that never move relative to each other (ground tiles, roads, houses), drawn once
// into a texture and then shown as one quad. The tiles are kept in the layer's own frame, so the layer
// object may be moved and scaled (the level fitted to the screen) without a new bake; the layer bakes
// again when the size it covers on screen changes much (a resize) or when told to.
#include <memory>
#include <vector>

#include "platform/assets/sprite.h"
#include "platform/render/renderer.h"

struct SDL_Texture;

namespace engine {

class RenderBackend;

class StaticLayer : public Renderer {
  public:
    struct Tile {
        Sprite sprite;
        Vec2 corners[4];  // in the layer's frame: top left, top right, bottom right, bottom left
        Color color;
        bool flipX, flipY, transpose;
        long long order;  // draw order inside the layer (lower first), then insertion
    };

    ~StaticLayer() override;

    // Adds a sprite centred on a point of the layer's frame with a size in its units, turned by
    // rotationDegrees; flips mirror it and transpose swaps its axes first (a tile turned in the editor).
    void AddSprite(const Sprite& sprite, Vec2 localCentre, Vec2 size, float rotationDegrees = 0,
                   Color color = Color::White(), bool flipX = false, bool flipY = false,
                   bool transpose = false, int order = 0);
    // Takes in every active sprite renderer below this object, at its current pose relative to the layer
    // and in its own sorting order; those renderers stop drawing on their own. Returns how many.
    int BakeChildren();
    void Clear();
    // Bakes again at the next frame (after tiles were changed by hand).
    void MarkDirty() { dirty_ = true; }

    int tileCount() const { return static_cast<int>(tiles_.size()); }
    const std::vector<Tile>& tiles() const { return tiles_; }
    // How often the layer has been baked, and the texture size of the last bake (0 without video).
    int bakeCount() const { return bakeCount_; }
    int bakedWidthPx() const { return bakedW_; }
    int bakedHeightPx() const { return bakedH_; }
    // The tiles' box in the layer's frame.
    Vec2 localMin() const { return localMin_; }
    Vec2 localMax() const { return localMax_; }

    Bounds bounds() const override;

  protected:
    void Draw(RenderContext& ctx) override;
    void OnDestroy() override { ReleaseTexture(); }

  private:
    void AddTile(Tile t);
    void Bake(RenderContext& ctx, int w, int h);
    void ReleaseTexture();

    std::vector<Tile> tiles_;
    Vec2 localMin_, localMax_;
    bool dirty_ = true;
    int bakeCount_ = 0;
    int bakedW_ = 0, bakedH_ = 0;
    int bakedGeneration_ = 0;
    SDL_Texture* texture_ = nullptr;
    RenderBackend* textureOwner_ = nullptr;
    std::weak_ptr<void> ownerLife_;
    std::vector<size_t> drawOrder_;
};

}  // namespace engine
