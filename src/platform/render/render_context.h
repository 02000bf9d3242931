#pragma once
// What a renderer draws through during one frame: the map from world units to target pixels, the
// backend, textures for sprites and scratch buffers that keep drawing free of allocations.
#include <map>
#include <memory>
#include <vector>

#include "platform/assets/sprite.h"
#include "platform/core/math.h"
#include "platform/core/transform.h"
#include "platform/render/render_backend.h"

namespace engine {

class Assets;
class TextRunCache;

// The pictures a drawing would ask for, each image once at the largest scale asked for: gathered by
// drawing through a context that draws nothing (RenderContext::SetGatherNeeds).
using PictureNeeds = std::map<const SpriteImage*, std::pair<std::shared_ptr<SpriteImage>, Vec2>>;

class RenderContext {
  public:
    RenderContext(RenderBackend& backend, long long frame) : backend_(backend), frame_(frame) {}

    RenderBackend& backend() { return backend_; }
    long long frame() const { return frame_; }
    FrameStats& stats() { return backend_.mutableStats(); }
    Assets* assets() const { return assets_; }
    void SetAssets(Assets* a) { assets_ = a; }
    TextRunCache* textRuns() const { return textRuns_; }
    void SetTextRuns(TextRunCache* c) { textRuns_ = c; }

    // World units to target pixels (origin top left, y down).
    const Affine2D& worldToTarget() const { return worldToTarget_; }
    void SetWorldToTarget(const Affine2D& m, float pixelsPerUnit) {
        worldToTarget_ = m;
        pixelsPerUnit_ = pixelsPerUnit;
    }
    Vec2 ToTarget(Vec2 world) const {
        const Affine2D& m = worldToTarget_;
        return {m.a * world.x + m.c * world.y + m.tx, m.b * world.x + m.d * world.y + m.ty};
    }
    float pixelsPerUnit() const { return pixelsPerUnit_; }
    int targetWidth() const { return targetWidth_; }
    int targetHeight() const { return targetHeight_; }
    void SetTargetSize(int w, int h) {
        targetWidth_ = w;
        targetHeight_ = h;
    }
    // Whether this context draws into a baked layer's texture rather than onto the screen.
    bool bakes() const { return bakes_; }
    void SetBakes(bool on) { bakes_ = on; }
    // Counts how often render targets were lost; a baked texture from an older count is stale.
    int targetGeneration() const { return targetGeneration_; }
    void SetTargetGeneration(int g) { targetGeneration_ = g; }
    // The world rectangle in view (for culling).
    Vec2 viewMin() const { return viewMin_; }
    Vec2 viewMax() const { return viewMax_; }
    void SetView(Vec2 lo, Vec2 hi) {
        viewMin_ = lo;
        viewMax_ = hi;
    }

    // The sprite's texture at a size good for `neededScale` texture pixels per image pixel on each axis;
    // null for the null backend.
    SDL_Texture* TextureFor(const Sprite& sprite, Vec2 neededScale);

    // Draws the sprite's rectangle into a quad given by its corners in target pixels, in the order top
    // left, top right, bottom right, bottom left of the upright sprite. Flips mirror the picture inside
    // the quad; transpose swaps its axes first (a tile turned by the editor).
    // neededScale, when above 0, sets the texture resolution instead of the drawn size (stretched slices).
    void DrawSprite(const Sprite& sprite, const Vec2 cornersPx[4], Color color, bool flipX, bool flipY,
                    const DrawTag& tag, bool transpose = false, float neededScale = 0);
    // A plain quad of colour.
    void DrawSolidQuad(const Vec2 cornersPx[4], Color color, const DrawTag& tag);

    // While set, drawing draws nothing: each sprite's image and the scale it would be drawn at go into
    // `needs` instead (the pictures of a screen that is not shown yet).
    void SetGatherNeeds(PictureNeeds* needs) { needs_ = needs; }

    // Scratch buffers for geometry; cleared by whoever uses them.
    std::vector<Vertex>& scratchVertices() { return vertices_; }
    std::vector<int>& scratchIndices() { return indices_; }

  private:
    RenderBackend& backend_;
    long long frame_;
    Assets* assets_ = nullptr;
    TextRunCache* textRuns_ = nullptr;
    Affine2D worldToTarget_;
    float pixelsPerUnit_ = 1;
    int targetWidth_ = 0, targetHeight_ = 0;
    int targetGeneration_ = 0;
    bool bakes_ = false;
    PictureNeeds* needs_ = nullptr;
    Vec2 viewMin_, viewMax_;
    std::vector<Vertex> vertices_;
    std::vector<int> indices_;
};

}  // namespace engine
