/*
 * Places a sprite's four corners in the world from its size, pivot and pose; its box and its
 * drawing both start from those corners, so they agree on rotation and scale.
 */
#include "platform/render/sprite_renderer.h"

#include <algorithm>
#include <cmath>

#include "platform/core/transform.h"
#include "platform/render/render_context.h"

namespace engine {

Vec2 SpriteRenderer::worldSize() const {
    Vec3 s = transform().lossyScale();
    Vec2 local = size();
    // A mirrored object has a negative scale, yet its size stays positive: width 3 at scale -2
    // gives 6.
    return {std::fabs(local.x * s.x), std::fabs(local.y * s.y)};
}

void SpriteRenderer::WorldCorners(Vec2 out[4]) const {
    Vec2 sz = size();
    Vec2 pivot = sprite_.pivot;
    // The pivot is a fraction of the size: with pivot.x 0.25 and width 4, left is -1 and right is
    // 3.
    float left = -pivot.x * sz.x, right = left + sz.x;
    float bottom = -pivot.y * sz.y, top = bottom + sz.y;
    const Affine2D& m = transform().localToWorld();
    auto map = [&](float x, float y) { return Vec2{m.a * x + m.c * y + m.tx, m.b * x + m.d * y + m.ty}; };
    out[0] = map(left, top);
    out[1] = map(right, top);
    out[2] = map(right, bottom);
    out[3] = map(left, bottom);
}

Bounds SpriteRenderer::bounds() const {
    Vec2 c[4];
    WorldCorners(c);
    Vec2 lo = c[0], hi = c[0];
    for (int i = 1; i < 4; ++i) {
        lo = {std::min(lo.x, c[i].x), std::min(lo.y, c[i].y)};
        hi = {std::max(hi.x, c[i].x), std::max(hi.y, c[i].y)};
    }
    float z = transform().position().z;
    return {{(lo.x + hi.x) * 0.5f, (lo.y + hi.y) * 0.5f, z}, {hi.x - lo.x, hi.y - lo.y, 0}};
}

void SpriteRenderer::Draw(RenderContext& ctx) {
    if (!sprite_.valid() || color_.a <= 0) return;
    Vec2 c[4];
    WorldCorners(c);
    for (Vec2& p : c) p = ctx.ToTarget(p);
    ctx.DrawSprite(sprite_, c, color_, flipX_, flipY_, {DrawKind::Sprite, nullptr, this});
}

}  // namespace engine
