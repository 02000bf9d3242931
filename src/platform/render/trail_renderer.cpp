/*
 * Drops timed points along the object's path and draws them as one stroke whose width and colour
 * follow each point's age. LateUpdate removes expired points before it may add the current
 * position; Draw converts the points to pixels and lets BuildStroke make the triangles.
 */
#include "platform/render/trail_renderer.h"

#include <algorithm>

#include "platform/core/engine.h"
#include "platform/core/transform.h"
#include "platform/render/render_context.h"

namespace engine {

Vec3 TrailRenderer::GetPosition(int index) const {
    return index >= 0 && index < positionCount() ? points_[index].position : Vec3{};
}

void TrailRenderer::DropExpired() {
    double now = engine().clock().time();
    // Points are appended in order of time, so the expired ones form a prefix that ends at the
    // first live point. With a time of 0 no point counts as live and all go.
    auto firstAlive = std::find_if(points_.begin(), points_.end(),
                                   [&](const Point& p) { return now - p.bornAt < timeSeconds_; });
    points_.erase(points_.begin(), firstAlive);
}

void TrailRenderer::LateUpdate() {
    DropExpired();
    if (!emitting_) return;
    Vec3 here = transform().position();
    if (points_.empty() || Vec3::Distance(points_.back().position, here) >= minVertexDistance_)
        points_.push_back({here, engine().clock().time()});
}

Bounds TrailRenderer::bounds() const {
    Vec3 here = transform().position();
    Vec3 lo = here, hi = here;
    for (const Point& p : points_) {
        lo = {std::min(lo.x, p.position.x), std::min(lo.y, p.position.y), std::min(lo.z, p.position.z)};
        hi = {std::max(hi.x, p.position.x), std::max(hi.y, p.position.y), std::max(hi.z, p.position.z)};
    }
    // The stroke reaches half its width to either side of the points, so the wider end sets the
    // margin.
    float pad = std::max(startWidth_, endWidth_) * 0.5f;
    return {(lo + hi) * 0.5f, {hi.x - lo.x + 2 * pad, hi.y - lo.y + 2 * pad, hi.z - lo.z}};
}

void TrailRenderer::Draw(RenderContext& ctx) {
    if (points_.empty() || timeSeconds_ <= 0) return;
    double now = engine().clock().time();
    float ppu = ctx.pixelsPerUnit();
    scratch_.clear();
    auto add = [&](Vec3 p, double bornAt) {
        // With a time of 0.5, a point dropped 0.2 seconds ago has age 0.4; widths 0.2 to 0 then
        // give 0.12, or a half width of 6 pixels at 100 pixels per unit.
        float age = Clamp01(static_cast<float>((now - bornAt) / timeSeconds_));
        scratch_.push_back({ctx.ToTarget(p.xy()), Color::Lerp(startColor_, endColor_, age),
                            Lerp(startWidth_, endWidth_, age) * 0.5f * ppu});
    };
    for (const Point& p : points_) add(p.position, p.bornAt);
    // The head follows the object between dropped points.
    if (emitting_) add(transform().position(), now);
    // A trail of an object standing still shows nothing (not a dot).
    float lengthPx = 0;
    for (size_t i = 1; i < scratch_.size(); ++i)
        lengthPx += Vec2::Distance(scratch_[i].position, scratch_[i - 1].position);
    if (lengthPx < 0.5f) return;
    auto& v = ctx.scratchVertices();
    auto& idx = ctx.scratchIndices();
    // The buffers are shared through the context and BuildStroke appends, so leftovers would be
    // drawn too.
    v.clear();
    idx.clear();
    StrokeStyle style;
    BuildStroke(scratch_, style, v, idx);
    ctx.backend().DrawTriangles(nullptr, v.data(), static_cast<int>(v.size()), idx.data(),
                                static_cast<int>(idx.size()), {DrawKind::Line, nullptr, this});
}

}  // namespace engine
