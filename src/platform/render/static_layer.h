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
class RenderContext;
class PreparedBakes;

class StaticLayer : public Renderer {
  public:
    struct Tile {
        Sprite sprite;
        Vec2 corners[4];  // in the layer's frame: top left, top right, bottom right, bottom left
        Color color;
        bool flipX, flipY, transpose;
        long long order;  // draw order inside the layer (lower first), then insertion
        bool operator==(const Tile&) const = default;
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

    // The texture size the layer bakes at when drawn through ctx: the size its box covers there, capped
    // by the largest texture.
    void BakeSize(RenderContext& ctx, int& w, int& h) const;
    // Bakes this layer's tiles now, at the size it would have drawn through ctx, into `into`, for a layer
    // with the same tiles that is drawn later (the same level in the next scene). This layer itself is
    // left as it was. False without video or render targets.
    bool PrepareBake(RenderContext& ctx, PreparedBakes& into) const;
    // Makes the render target a later PrepareBake through the same context draws into: making a large
    // texture and drawing into it then fall into different frames. False without video or targets.
    bool PrepareBakeTarget(RenderContext& ctx, PreparedBakes& into) const;

  protected:
    void Draw(RenderContext& ctx) override;
    void OnDestroy() override { ReleaseTexture(); }

  private:
    void AddTile(Tile t);
    void Bake(RenderContext& ctx, int w, int h);
    // Asks for the pictures of every tile at the size a bake of w x h draws them (see RasterBatch).
    void GatherTilePictures(RenderContext& ctx, int w, int h) const;
    // Takes a prepared bake of exactly these tiles at this size; false when there is none.
    bool AdoptPrepared(RenderContext& ctx, int w, int h);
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

// Bakes made before their layer stands: the ground of the level that switches in next, drawn while the
// result popup shows. A layer whose first bake would draw the same tiles at the same size, on the same
// renderer and with the targets not reset since, takes the texture over instead of baking. One bake is
// kept at a time; a layer that finds none that matches drops what is kept.
class PreparedBakes {
  public:
    PreparedBakes() = default;
    ~PreparedBakes() { Clear(); }
    PreparedBakes(const PreparedBakes&) = delete;
    PreparedBakes& operator=(const PreparedBakes&) = delete;

    bool holds() const { return texture_ != nullptr; }
    // How many layers took a prepared bake over (for tests and the frame readout).
    int taken() const { return taken_; }
    void Clear();

  private:
    friend class StaticLayer;
    std::vector<StaticLayer::Tile> tiles_;
    int w_ = 0, h_ = 0;
    int generation_ = 0;
    SDL_Texture* texture_ = nullptr;
    bool drawn_ = false;  // the texture holds the tiles (else it is a target made ahead, still empty)
    RenderBackend* owner_ = nullptr;
    std::weak_ptr<void> ownerLife_;
    int taken_ = 0;
};

}  // namespace engine
