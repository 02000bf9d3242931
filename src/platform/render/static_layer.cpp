#include "platform/render/static_layer.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "platform/core/scene_object.h"
#include "platform/core/transform.h"
#include "platform/render/render_context.h"
#include "platform/render/sprite_renderer.h"

namespace engine {

StaticLayer::~StaticLayer() {
    ReleaseTexture();
}

void StaticLayer::ReleaseTexture() {
    if (texture_ && textureOwner_ && !ownerLife_.expired()) textureOwner_->DestroyTexture(texture_);
    texture_ = nullptr;
    textureOwner_ = nullptr;
    ownerLife_.reset();
}

void StaticLayer::AddTile(Tile t) {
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
        t.order = static_cast<long long>(r->sortingLayer()) * 1000000LL + r->sortingOrder();
        AddTile(std::move(t));
        r->baked_ = true;
        ++taken;
    }
    return taken;
}

void StaticLayer::Clear() {
    tiles_.clear();
    localMin_ = localMax_ = {};
    dirty_ = true;
}

Bounds StaticLayer::bounds() const {
    const Affine2D& m = transform().localToWorld();
    Vec2 c[4] = {localMin_, {localMax_.x, localMin_.y}, localMax_, {localMin_.x, localMax_.y}};
    Vec2 lo{1e30f, 1e30f}, hi{-1e30f, -1e30f};
    for (Vec2 p : c) {
        Vec2 w = m.Apply(Vec3(p)).xy();
        lo = {std::min(lo.x, w.x), std::min(lo.y, w.y)};
        hi = {std::max(hi.x, w.x), std::max(hi.y, w.y)};
    }
    return {{(lo.x + hi.x) * 0.5f, (lo.y + hi.y) * 0.5f, transform().position().z},
            {hi.x - lo.x, hi.y - lo.y, 0}};
}

void StaticLayer::Bake(RenderContext& ctx, int w, int h) {
    RenderBackend& backend = ctx.backend();
    ReleaseTexture();
    drawOrder_.resize(tiles_.size());
    std::iota(drawOrder_.begin(), drawOrder_.end(), size_t{0});
    std::stable_sort(drawOrder_.begin(), drawOrder_.end(),
                     [&](size_t a, size_t b) { return tiles_[a].order < tiles_[b].order; });
    ++bakeCount_;
    dirty_ = false;
    bakedGeneration_ = ctx.targetGeneration();
    bakedW_ = bakedH_ = 0;
    if (!backend.hasVideo()) return;
    texture_ = backend.CreateTarget(w, h);
    if (!texture_) return;
    textureOwner_ = &backend;
    ownerLife_ = backend.lifeToken();
    if (!backend.BeginTarget(texture_)) {
        ReleaseTexture();
        return;
    }
    bakedW_ = w;
    bakedH_ = h;
    // The layer's box fills the texture, top row first.
    float sx = w / std::max(localMax_.x - localMin_.x, 1e-6f),
          sy = h / std::max(localMax_.y - localMin_.y, 1e-6f);
    RenderContext bake(backend, ctx.frame());
    bake.SetAssets(ctx.assets());
    Affine2D m;
    m.a = sx;
    m.d = -sy;
    m.tx = -localMin_.x * sx;
    m.ty = localMax_.y * sy;
    bake.SetWorldToTarget(m, std::sqrt(sx * sy));
    bake.SetTargetSize(w, h);
    for (size_t i : drawOrder_) {
        const Tile& t = tiles_[i];
        Vec2 c[4];
        for (int k = 0; k < 4; ++k) c[k] = bake.ToTarget(t.corners[k]);
        bake.DrawSprite(t.sprite, c, t.color, t.flipX, t.flipY, {DrawKind::Static, nullptr, this},
                        t.transpose);
    }
    backend.EndTarget();
}

void StaticLayer::Draw(RenderContext& ctx) {
    if (tiles_.empty()) return;
    const Affine2D& m = transform().localToWorld();
    Vec2 local[4] = {{localMin_.x, localMax_.y}, localMax_, {localMax_.x, localMin_.y}, localMin_};
    Vec2 c[4];
    for (int i = 0; i < 4; ++i) c[i] = ctx.ToTarget(m.Apply(Vec3(local[i])).xy());
    // Bake at the size the layer covers on screen, capped by the largest texture.
    float drawnW = Vec2::Distance(c[0], c[1]), drawnH = Vec2::Distance(c[0], c[3]);
    float cap = static_cast<float>(ctx.backend().maxTextureSide());
    float shrink = std::min({1.0f, cap / std::max(drawnW, 1.0f), cap / std::max(drawnH, 1.0f)});
    int w = std::max(1, static_cast<int>(std::ceil(drawnW * shrink)));
    int h = std::max(1, static_cast<int>(std::ceil(drawnH * shrink)));
    bool lost =
        ctx.backend().hasVideo() && (!texture_ || ownerLife_.expired() || textureOwner_ != &ctx.backend() ||
                                     bakedGeneration_ != ctx.targetGeneration());
    auto far = [](int want, int have) { return want > have * 1.05f + 1 || want < have * 0.7f; };
    if (dirty_ || lost || (ctx.backend().hasVideo() && (far(w, bakedW_) || far(h, bakedH_)))) Bake(ctx, w, h);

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
    for (int i = 0; i < 4; ++i) v[i] = MakeVertex(c[i], Color::White(), uv[i]);
    ctx.backend().DrawQuad(texture_, v, {DrawKind::Static, nullptr, this});
}

}  // namespace engine
