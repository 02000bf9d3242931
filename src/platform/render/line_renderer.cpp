/*
 * Turns a list of points into a coloured stroke and submits its triangles, rebuilding them only
 * when an input has changed. Draw first asks BuiltFor whether the stored stroke still matches; if
 * not, it records the inputs, samples the centre line with DrawnPath, measures its length and
 * hands the samples to BuildStroke. Every reader of the geometry goes through WorldPoint, so
 * points in the object's own frame follow its transform. The setters need not mark anything as
 * changed, because the comparison finds it.
 */
#include "platform/render/line_renderer.h"

#include <algorithm>

#include "platform/core/transform.h"
#include "platform/render/render_context.h"

namespace engine {

void LineRenderer::SetPositionCount(int count) {
    // A negative count empties the list.
    count = std::max(count, 0);
    Vec3 fill = positions_.empty() ? Vec3{} : positions_.back();
    positions_.resize(static_cast<size_t>(count), fill);
}

void LineRenderer::SetPosition(int index, Vec3 position) {
    if (index >= 0 && index < positionCount()) positions_[index] = position;
}

Vec3 LineRenderer::GetPosition(int index) const {
    return index >= 0 && index < positionCount() ? positions_[index] : Vec3{};
}

void LineRenderer::SetPositions(const std::vector<Vec3>& positions) {
    positions_ = positions;
}

Vec3 LineRenderer::WorldPoint(int i) const {
    return useWorldSpace_ ? positions_[i] : transform().TransformPoint(positions_[i]);
}

Bounds LineRenderer::bounds() const {
    // Without points the box has no size and sits at the object.
    if (positions_.empty()) return {transform().position(), {}};
    Vec3 lo = WorldPoint(0), hi = lo;
    for (int i = 1; i < positionCount(); ++i) {
        Vec3 p = WorldPoint(i);
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    }
    // Half the wider end, added on each side in x and y; z has no thickness.
    float pad = std::max(startWidth_, endWidth_) * 0.5f;
    return {(lo + hi) * 0.5f, {hi.x - lo.x + 2 * pad, hi.y - lo.y + 2 * pad, hi.z - lo.z}};
}

namespace {

constexpr float kPixelsPerSample = 4;
constexpr int kMaxSamplesPerSegment = 12;

// A cubic from p1 at u = 0 to p2 at u = 1, whose slope at each end is half the difference between
// that point's neighbours. Neighbouring segments share this slope, so the curve has no kink where
// they meet.
float CatmullRom(float p0, float p1, float p2, float p3, float u) {
    const float m1 = (p2 - p0) * 0.5f;
    const float m2 = (p3 - p1) * 0.5f;
    return m1 * u + ((2 * p1 - 2 * p2 + m1 + m2) * u * u * u + (3 * p2 - 3 * p1 - 2 * m1 - m2) * u * u) + p1;
}

}  // namespace

void LineRenderer::DrawnPath(float pixelsPerUnit, std::vector<Vec3>& out) const {
    out.clear();
    const int n = positionCount();
    for (int i = 0; i < n; ++i) {
        const Vec3 p1 = WorldPoint(i);
        // Each smooth segment leaves out its own end, which the next one emits as its start; the
        // last point has no segment after it and is added here.
        if (!smooth_ || i == n - 1) {
            out.push_back(p1);
            continue;
        }
        const Vec3 p0 = WorldPoint(std::max(i - 1, 0));
        const Vec3 p2 = WorldPoint(i + 1);
        const Vec3 p3 = WorldPoint(std::min(i + 2, n - 1));
        const float lengthPx = Vec2::Distance(p1.xy(), p2.xy()) * pixelsPerUnit;
        // A segment 30 pixels long gets 7 + 1 = 8 samples, and the limit of 12 is reached at 44
        // pixels. Coinciding points still give one.
        const int samples =
            std::clamp(static_cast<int>(lengthPx / kPixelsPerSample) + 1, 1, kMaxSamplesPerSegment);
        for (int k = 0; k < samples; ++k) {
            const float u = static_cast<float>(k) / samples;
            out.push_back({CatmullRom(p0.x, p1.x, p2.x, p3.x, u), CatmullRom(p0.y, p1.y, p2.y, p3.y, u),
                           Lerp(p1.z, p2.z, u)});
        }
    }
}

// Compares exactly, without tolerance. valid comes first because the plain fields of Built hold no
// values before the first build, and the sizes must match before the points are compared by index.
bool LineRenderer::BuiltFor(const RenderContext& ctx) const {
    const Built& b = built_;
    const Affine2D& m = ctx.worldToTarget();
    if (!b.valid || b.a != m.a || b.b != m.b || b.c != m.c || b.d != m.d || b.tx != m.tx || b.ty != m.ty ||
        b.pixelsPerUnit != ctx.pixelsPerUnit() || b.startWidth != startWidth_ || b.endWidth != endWidth_ ||
        !(b.startColor == startColor_) || !(b.endColor == endColor_) || b.smooth != smooth_ ||
        !(b.style == style_) || b.points.size() != positions_.size())
        return false;
    // Comparing world positions also catches a moved transform or a switch of useWorldSpace_,
    // neither of which is stored.
    for (int i = 0; i < positionCount(); ++i)
        if (!(b.points[i] == WorldPoint(i))) return false;
    return true;
}

void LineRenderer::Draw(RenderContext& ctx) {
    const DrawTag tag{DrawKind::Line, nullptr, this};
    if (BuiltFor(ctx)) {
        if (!built_.vertices.empty())
            ctx.backend().DrawTriangles(nullptr, built_.vertices.data(),
                                        static_cast<int>(built_.vertices.size()), built_.indices.data(),
                                        static_cast<int>(built_.indices.size()), tag);
        return;
    }
    Built& b = built_;
    const Affine2D& m = ctx.worldToTarget();
    // Set before the build so that a line without points is remembered too, as an empty stroke.
    b.valid = true;
    b.points.resize(positions_.size());
    for (int i = 0; i < positionCount(); ++i) b.points[i] = WorldPoint(i);
    b.a = m.a, b.b = m.b, b.c = m.c, b.d = m.d, b.tx = m.tx, b.ty = m.ty;
    b.pixelsPerUnit = ctx.pixelsPerUnit();
    b.startWidth = startWidth_, b.endWidth = endWidth_;
    b.startColor = startColor_, b.endColor = endColor_;
    b.smooth = smooth_;
    b.style = style_;
    // Must come before the early return below, or a line that lost its points would keep showing
    // its old triangles.
    b.vertices.clear();
    b.indices.clear();

    DrawnPath(ctx.pixelsPerUnit(), drawn_);
    const int n = static_cast<int>(drawn_.size());
    if (n == 0) return;
    scratch_.clear();
    scratch_.reserve(n);
    float total = 0;
    Vec3 prev = drawn_[0];
    for (int i = 0; i < n; ++i) {
        Vec3 p = drawn_[i];
        // Length is measured in world x and y, so the gradient does not depend on the view.
        total += Vec2::Distance(p.xy(), prev.xy());
        prev = p;
        scratch_.push_back({ctx.ToTarget(p.xy()), {}, total});  // halfWidth holds the running length for now
    }
    float ppu = ctx.pixelsPerUnit();
    // A second pass, since fractions need the final total. For points at 0, 3 and 10 along a line,
    // t is 0, 0.3 and 1.
    for (StrokePoint& s : scratch_) {
        // A single point, or points that all coincide, has no length and takes the start colour
        // and width.
        float t = total > 0 ? s.halfWidth / total : 0;
        s.color = ColorAt(t);
        // Replaces the running length, so t must be read first. Widths 0.1 to 0.2 at t = 0.3 and
        // 100 pixels per unit give 0.13 * 0.5 * 100 = 6.5 pixels.
        s.halfWidth = Lerp(startWidth_, endWidth_, t) * 0.5f * ppu;
    }
    BuildStroke(scratch_, style_, b.vertices, b.indices);
    ctx.backend().DrawTriangles(nullptr, b.vertices.data(), static_cast<int>(b.vertices.size()),
                                b.indices.data(), static_cast<int>(b.indices.size()), tag);
}

}  // namespace engine
