/*
 * Collects tiles in the layer's own frame, draws them into one render target and shows that
 * texture as a single quad. Adding or clearing tiles only marks the layer dirty; Draw does the
 * work, choosing between adopting a prepared texture, gathering pictures for a later frame and
 * baking. PreparedBakes carries a texture from one layer to another with equal tiles, which may
 * adopt it for its first bake. Both keep a weak life token beside the texture, so that it is
 * destroyed only through a backend that still lives.
 */
#include "platform/render/static_layer.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <utility>

#include "platform/assets/assets.h"
#include "platform/core/scene_object.h"
#include "platform/core/transform.h"
#include "platform/render/render_context.h"
#include "platform/render/render_module.h"
#include "platform/render/sprite_renderer.h"

namespace engine {

StaticLayer::~StaticLayer() {
    ReleaseTexture();
}

void StaticLayer::ReleaseTexture() {
    // With the token expired the pointer is only forgotten, because the call would go through a
    // backend that is gone.
    if (texture_ && textureOwner_ && !ownerLife_.expired()) textureOwner_->DestroyTexture(texture_);
    texture_ = nullptr;
    textureOwner_ = nullptr;
    ownerLife_.reset();
}

void StaticLayer::AddTile(Tile t) {
    // The first tile seeds the box with one of its own corners; growing the cleared box instead
    // would keep the origin in it, so a tile from 5 to 7 would give 0 to 7.
    if (tiles_.empty()) localMin_ = localMax_ = t.corners[0];
    for (Vec2 c : t.corners) {
        localMin_ = {std::min(localMin_.x, c.x), std::min(localMin_.y, c.y)};
        localMax_ = {std::max(localMax_.x, c.x), std::max(localMax_.y, c.y)};
    }
    tiles_.push_back(std::move(t));
    dirty_ = true;
}

void StaticLayer::AddSprite(const Sprite& sprite, Vec2 centre, Vec2 size, float rotationDegrees, Color color,
                            bool flipX, bool flipY, bool transpose, int order) {
    // Half axes of the turned tile; the corners are their sums. For size 4 x 2 without rotation,
    // hx is (2, 0) and hy is (0, 1), which puts the top left at centre + (-2, 1).
    Vec2 hx = Rotate({size.x * 0.5f, 0}, rotationDegrees), hy = Rotate({0, size.y * 0.5f}, rotationDegrees);
    Tile t{sprite, {centre - hx + hy, centre + hx + hy, centre + hx - hy, centre - hx - hy},
           color,  flipX,
           flipY,  transpose,
           order};
    AddTile(std::move(t));
}

int StaticLayer::BakeChildren() {
    Affine2D toLayer = transform().worldToLocal();
    int taken = 0;
    for (SpriteRenderer* r : gameObject().GetComponentsInChildren<SpriteRenderer>()) {
        if (!r->enabled() || !r->sprite().valid()) continue;
        Vec2 world[4];
        r->WorldCorners(world);
        Tile t;
        t.sprite = r->sprite();
        for (int i = 0; i < 4; ++i) t.corners[i] = toLayer.Apply(Vec3(world[i])).xy();
        t.color = r->color();
        t.flipX = r->flipX();
        t.flipY = r->flipY();
        t.transpose = false;
        // Packs both sorting keys into one number: layer 2 with order 5 gives 2000005. Layers stay
        // apart as long as the orders in use span less than a million. The cast comes first so
        // that the product is not computed in int.
        t.order = static_cast<long long>(r->sortingLayer()) * 1000000LL + r->sortingOrder();
        AddTile(std::move(t));
        r->baked_ = true;
        ++taken;
    }
    return taken;
}

void StaticLayer::Clear() {
    // The old texture stays held: Draw returns early while there are no tiles, and the next bake
    // or the layer's destruction releases it.
    tiles_.clear();
    localMin_ = localMax_ = {};
    dirty_ = true;
}

Bounds StaticLayer::bounds() const {
    const Affine2D& m = transform().localToWorld();
    Vec2 c[4] = {localMin_, {localMax_.x, localMin_.y}, localMax_, {localMin_.x, localMax_.y}};
    Vec2 lo{1e30f, 1e30f}, hi{-1e30f, -1e30f};
    // Both corner pairs are mapped, since under a rotation the world extremes may come from either
    // diagonal.
    for (Vec2 p : c) {
        Vec2 w = m.Apply(Vec3(p)).xy();
        lo = {std::min(lo.x, w.x), std::min(lo.y, w.y)};
        hi = {std::max(hi.x, w.x), std::max(hi.y, w.y)};
    }
    return {{(lo.x + hi.x) * 0.5f, (lo.y + hi.y) * 0.5f, transform().position().z},
            {hi.x - lo.x, hi.y - lo.y, 0}};
}

namespace {

// The tiles in their draw order: by order, then insertion.
std::vector<size_t> DrawOrder(const std::vector<StaticLayer::Tile>& tiles) {
    // Indices are sorted instead of the tiles, which leaves tiles_ in insertion order;
    // AdoptPrepared compares the lists element by element and relies on that.
    std::vector<size_t> order(tiles.size());
    std::iota(order.begin(), order.end(), size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return tiles[a].order < tiles[b].order; });
    return order;
}

// A context that maps the box lo..hi onto a target of w x h, top row first.
RenderContext BakeContext(RenderContext& ctx, Vec2 lo, Vec2 hi, int w, int h) {
    // The floor keeps a box without width or height from dividing by zero.
    float sx = w / std::max(hi.x - lo.x, 1e-6f), sy = h / std::max(hi.y - lo.y, 1e-6f);
    RenderContext bake(ctx.backend(), ctx.frame());
    bake.SetBakes(true);
    bake.SetAssets(ctx.assets());
    Affine2D m;
    m.a = sx;
    // Target rows grow downwards, so y is negated and shifted by the top edge. For a box from y 0
    // to 10 on 100 rows, sy is 10: y 10 lands on row 0 and y 0 on row 100.
    m.d = -sy;
    m.tx = -lo.x * sx;
    m.ty = hi.y * sy;
    // One scale has to stand for both axes, so it is their geometric mean: 4 and 9 give 6.
    bake.SetWorldToTarget(m, std::sqrt(sx * sy));
    bake.SetTargetSize(w, h);
    return bake;
}

// Draws the tiles into a render target of w x h (`made`, or a new one), the box lo..hi filling it, top
// row first. Null when the renderer has no render targets.
SDL_Texture* DrawIntoTarget(RenderContext& ctx, const std::vector<StaticLayer::Tile>& tiles,
                            const std::vector<size_t>& order, Vec2 lo, Vec2 hi, int w, int h,
                            const void* source, SDL_Texture* made = nullptr) {
    RenderBackend& backend = ctx.backend();
    SDL_Texture* texture = made ? made : backend.CreateTarget(w, h);
    if (!texture) return nullptr;
    if (!backend.BeginTarget(texture)) {
        // A target passed in as `made` belongs to this function from the call on and is destroyed
        // here on failure, so the caller must already have let go of its pointer.
        backend.DestroyTexture(texture);
        return nullptr;
    }
    RenderContext bake = BakeContext(ctx, lo, hi, w, h);
    for (size_t i : order) {
        const StaticLayer::Tile& t = tiles[i];
        Vec2 c[4];
        for (int k = 0; k < 4; ++k) c[k] = bake.ToTarget(t.corners[k]);
        bake.DrawSprite(t.sprite, c, t.color, t.flipX, t.flipY, {DrawKind::Static, nullptr, source},
                        t.transpose);
    }
    backend.EndTarget();
    // The baked texture holds the tiles' pixels now: their own textures go unless the screen shows them.
    for (const StaticLayer::Tile& t : tiles)
        if (t.sprite.image) t.sprite.image->ReleaseBakedTexture();
    return texture;
}

}  // namespace

void PreparedBakes::Clear() {
    if (texture_ && owner_ && !ownerLife_.expired()) owner_->DestroyTexture(texture_);
    texture_ = nullptr;
    owner_ = nullptr;
    ownerLife_.reset();
    tiles_.clear();
    w_ = h_ = 0;
    // taken_ is not reset, as it counts over the object's whole life.
    drawn_ = false;
}

void StaticLayer::Bake(RenderContext& ctx, int w, int h) {
    RenderBackend& backend = ctx.backend();
    ReleaseTexture();
    // The order and the bookkeeping are set before the video check. A layer without video thus
    // counts as baked and does not come back here each frame, and drawOrder_ is ready when Draw
    // has to draw tile by tile.
    drawOrder_ = DrawOrder(tiles_);
    ++bakeCount_;
    dirty_ = false;
    bakedGeneration_ = ctx.targetGeneration();
    bakedW_ = bakedH_ = 0;
    if (!backend.hasVideo()) return;
    texture_ = DrawIntoTarget(ctx, tiles_, drawOrder_, localMin_, localMax_, w, h, this);
    if (!texture_) return;
    textureOwner_ = &backend;
    ownerLife_ = backend.lifeToken();
    bakedW_ = w;
    bakedH_ = h;
}

bool StaticLayer::AdoptPrepared(RenderContext& ctx, int w, int h) {
    PreparedBakes* prepared = module_ ? &module_->preparedBakes() : nullptr;
    if (!prepared || !prepared->holds()) return false;
    // drawn_ rules out a target that was made ahead but is still empty. The life token is checked
    // besides the pointer because a new backend could stand at the old address. The tiles must be
    // equal in every field and in the same sequence.
    const bool match = prepared->drawn_ && prepared->owner_ == &ctx.backend() &&
                       !prepared->ownerLife_.expired() && prepared->generation_ == ctx.targetGeneration() &&
                       prepared->w_ == w && prepared->h_ == h && prepared->tiles_ == tiles_;
    if (!match) {
        // Made for a layer that is not coming (another level, another size): nothing else will take it.
        prepared->Clear();
        return false;
    }
    ReleaseTexture();
    drawOrder_ = DrawOrder(tiles_);
    // Adopting counts as a bake, so Draw does not ask for a prepared one again.
    ++bakeCount_;
    dirty_ = false;
    bakedGeneration_ = prepared->generation_;
    texture_ = prepared->texture_;
    textureOwner_ = prepared->owner_;
    ownerLife_ = prepared->ownerLife_;
    bakedW_ = w;
    bakedH_ = h;
    // Ownership has passed to the layer; without this, Clear would destroy the texture just taken
    // over.
    prepared->texture_ = nullptr;
    prepared->Clear();
    ++prepared->taken_;
    return true;
}

bool StaticLayer::PrepareBakeTarget(RenderContext& ctx, PreparedBakes& into) const {
    RenderBackend& backend = ctx.backend();
    // Returning before into.Clear() leaves a bake that is already kept untouched.
    if (tiles_.empty() || !backend.hasVideo()) return false;
    int w = 0, h = 0;
    BakeSize(ctx, w, h);
    into.Clear();
    into.texture_ = backend.CreateTarget(w, h);
    if (!into.texture_) return false;
    into.w_ = w;
    into.h_ = h;
    into.owner_ = &backend;
    into.ownerLife_ = backend.lifeToken();
    into.drawn_ = false;
    return true;
}

bool StaticLayer::PrepareBake(RenderContext& ctx, PreparedBakes& into) const {
    RenderBackend& backend = ctx.backend();
    if (tiles_.empty() || !backend.hasVideo()) return false;
    int w = 0, h = 0;
    BakeSize(ctx, w, h);
    // A target made ahead for this size is drawn into; anything else kept goes.
    SDL_Texture* made = nullptr;
    if (into.texture_ && !into.drawn_ && into.owner_ == &backend && !into.ownerLife_.expired() &&
        into.w_ == w && into.h_ == h)
        made = std::exchange(into.texture_, nullptr);
    into.Clear();
    into.texture_ = DrawIntoTarget(ctx, tiles_, DrawOrder(tiles_), localMin_, localMax_, w, h, this, made);
    if (!into.texture_) return false;
    into.drawn_ = true;
    // The copied tiles are the key by which AdoptPrepared later recognises a matching layer.
    into.tiles_ = tiles_;
    into.w_ = w;
    into.h_ = h;
    into.generation_ = ctx.targetGeneration();
    into.owner_ = &backend;
    into.ownerLife_ = backend.lifeToken();
    return true;
}

void StaticLayer::GatherTilePictures(RenderContext& ctx, int w, int h) const {
    RenderContext bake = BakeContext(ctx, localMin_, localMax_, w, h);
    for (const Tile& t : tiles_) {
        // An empty rect would make the scale below divide by zero.
        if (!t.sprite.valid() || t.sprite.rect.w <= 0 || t.sprite.rect.h <= 0) continue;
        Vec2 c[4];
        for (int k = 0; k < 4; ++k) c[k] = bake.ToTarget(t.corners[k]);
        float drawnW = Vec2::Distance(c[0], c[1]), drawnH = Vec2::Distance(c[0], c[3]);
        // A transposed tile shows its picture's width along the drawn left edge. A 32 x 64 rect
        // drawn 128 wide and 64 high then scales by 2 and 2, not by 4 and 1.
        if (t.transpose) std::swap(drawnW, drawnH);
        bake.TextureFor(t.sprite, {drawnW / t.sprite.rect.w, drawnH / t.sprite.rect.h});
    }
}

void StaticLayer::BakeSize(RenderContext& ctx, int& w, int& h) const {
    const Affine2D& m = transform().localToWorld();
    Vec2 local[4] = {{localMin_.x, localMax_.y}, localMax_, {localMax_.x, localMin_.y}, localMin_};
    Vec2 c[4];
    for (int i = 0; i < 4; ++i) c[i] = ctx.ToTarget(m.Apply(Vec3(local[i])).xy());
    // Edge lengths are measured rather than an upright box, so rotating the layer does not enlarge
    // the texture.
    float drawnW = Vec2::Distance(c[0], c[1]), drawnH = Vec2::Distance(c[0], c[3]);
    float cap = static_cast<float>(ctx.backend().maxTextureSide());
    // One factor shrinks both sides and so keeps the proportions: 8192 x 2048 under a cap of 4096
    // becomes 4096 x 1024. The inner floors of 1 avoid a division by zero.
    float shrink = std::min({1.0f, cap / std::max(drawnW, 1.0f), cap / std::max(drawnH, 1.0f)});
    w = std::max(1, static_cast<int>(std::ceil(drawnW * shrink)));
    h = std::max(1, static_cast<int>(std::ceil(drawnH * shrink)));
}

void StaticLayer::Draw(RenderContext& ctx) {
    if (tiles_.empty()) return;
    const Affine2D& m = transform().localToWorld();
    Vec2 local[4] = {{localMin_.x, localMax_.y}, localMax_, {localMax_.x, localMin_.y}, localMin_};
    Vec2 c[4];
    for (int i = 0; i < 4; ++i) c[i] = ctx.ToTarget(m.Apply(Vec3(local[i])).xy());
    int w = 0, h = 0;
    BakeSize(ctx, w, h);
    // Without video there is never a texture, so a missing one counts as lost only when there is
    // video.
    bool lost =
        ctx.backend().hasVideo() && (!texture_ || ownerLife_.expired() || textureOwner_ != &ctx.backend() ||
                                     bakedGeneration_ != ctx.targetGeneration());
    // The tolerance avoids a bake at each small change of scale: a side baked at 1000 pixels is
    // kept from 700 up to 1051.
    auto far = [](int want, int have) { return want > have * 1.05f + 1 || want < have * 0.7f; };
    if (dirty_ || lost || (ctx.backend().hasVideo() && (far(w, bakedW_) || far(h, bakedH_)))) {
        // The first bake may have been made ahead, while the previous scene still showed.
        if (!(bakeCount_ == 0 && ctx.backend().hasVideo() && AdoptPrepared(ctx, w, h))) {
            // A frame gathering the pictures it needs: the tiles' are taken, and the bake waits for the
            // frame drawn for the screen.
            if (ctx.assets() && ctx.assets()->rasterBatch() && ctx.backend().hasVideo()) {
                GatherTilePictures(ctx, w, h);
                // dirty_ and the baked state are unchanged here, so the next Draw reaches this
                // choice again and can bake.
                return;
            }
            Bake(ctx, w, h);
        }
    }

    if (ctx.backend().hasVideo() && !texture_) {
        // No render target on this renderer: draw the tiles one by one.
        for (size_t i : drawOrder_) {
            const Tile& t = tiles_[i];
            Vec2 tc[4];
            for (int k = 0; k < 4; ++k) tc[k] = ctx.ToTarget(m.Apply(Vec3(t.corners[k])).xy());
            ctx.DrawSprite(t.sprite, tc, t.color, t.flipX, t.flipY, {DrawKind::Static, nullptr, this},
                           t.transpose);
        }
        return;
    }
    Vertex v[4];
    Vec2 uv[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    // White leaves the baked pixels as they are, since each tile's colour went in during the bake.
    // The corners start at the top left, matching a texture whose top row comes first.
    for (int i = 0; i < 4; ++i) v[i] = MakeVertex(c[i], Color::White(), uv[i]);
    // Without video texture_ is null here, and the quad is still handed to the backend.
    ctx.backend().DrawQuad(texture_, v, {DrawKind::Static, nullptr, this});
}

}  // namespace engine
