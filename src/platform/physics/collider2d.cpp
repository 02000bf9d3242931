/*
 * Keeps a collider's outline in the object's own frame and maps it to world space when a query
 * asks. Setters mark the outline stale, and the next outline() call rebuilds it through the
 * shape's BuildOutline; bounds() and ClosestPoint() both start from there. Enabling and disabling
 * tell the physics module, which those two queries do not need.
 */
#include "platform/physics/collider2d.h"

#include <box2d/b2_distance.h>
#include <box2d/box2d.h>
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/scene_object.h"
#include "platform/physics/physics2d.h"
#include "platform/physics/rigidbody2d.h"

namespace engine {

// The columns (a, b) and (c, d) are the images of the unit axes, so their lengths are the axis
// scales even under rotation. Scales 2 and 3 with radius 0.5 give 1.5.
float Collider2D::CircleRadiusUnder(const Affine2D& m) const {
    return outline().circleRadius * std::max(std::hypot(m.a, m.b), std::hypot(m.c, m.d));
}

Collider2D::~Collider2D() {
    if (physics_) physics_->Unregister(*this);
}

void Collider2D::SetOffset(Vec2 offset) {
    offset_ = offset;
    MarkOutlineChanged();
}

// Two flags because they are cleared apart: a query such as bounds() may rebuild the outline and
// clear the first, while needsBuild_ stays set for the fixtures.
void Collider2D::MarkOutlineChanged() {
    outlineDirty_ = true;
    needsBuild_ = true;
}

const Collider2D::Outline& Collider2D::outline() const {
    if (outlineDirty_) {
        // BuildOutline may append, as the box does, so old pieces must go first.
        outline_ = Outline{};
        BuildOutline(outline_);
        outlineDirty_ = false;
    }
    return outline_;
}

void Collider2D::OnEnable() {
    if (Physics2D* physics = engine().module<Physics2D>()) physics->Register(*this);
}

void Collider2D::OnDisable() {
    if (physics_) physics_->Unregister(*this);
}

Rigidbody2D* Collider2D::attachedRigidbody() const {
    // The stored answer counts only while registered and resolved. Otherwise the walk starts at
    // the collider's own object and passes over disabled rigidbodies, so one further up can be the
    // answer.
    if (physics_ && !needsAttach_) return rigidbody_;
    for (const SceneObject* o = &gameObject(); o; o = o->parent())
        for (auto& c : o->components())
            if (auto* rb = dynamic_cast<Rigidbody2D*>(c.get()); rb && rb->isActiveAndEnabled()) return rb;
    return nullptr;
}

Bounds Collider2D::bounds() const {
    const Affine2D& m = transform().localToWorld();
    const Outline& o = outline();
    // Inverted limits let the first point set both corners, and lo.x stays above hi.x when there
    // was no point at all. Corners are mapped before growing: a unit box turned 45 degrees gives a
    // box about 1.41 wide.
    Vec2 lo{std::numeric_limits<float>::max(), std::numeric_limits<float>::max()};
    Vec2 hi{-lo.x, -lo.y};
    auto grow = [&](Vec2 p, float r) {
        lo = {std::min(lo.x, p.x - r), std::min(lo.y, p.y - r)};
        hi = {std::max(hi.x, p.x + r), std::max(hi.y, p.y + r)};
    };
    if (o.isCircle) {
        grow(m.Apply(o.circleCenter).xy(), CircleRadiusUnder(m));
    } else {
        for (const ConvexPiece& piece : o.pieces)
            for (int i = 0; i < piece.count; ++i) grow(m.Apply(piece.points[i]).xy(), 0);
    }
    float z = m.tz;
    if (lo.x > hi.x) return Bounds{{m.tx, m.ty, z}, {}};  // no shape: an empty box at the object
    return Bounds{{(lo.x + hi.x) * 0.5f, (lo.y + hi.y) * 0.5f, z}, {hi.x - lo.x, hi.y - lo.y, 0}};
}

Vec2 Collider2D::ClosestPoint(Vec2 position) const {
    const Affine2D& m = transform().localToWorld();
    const Outline& o = outline();
    b2Vec2 point(position.x, position.y);
    b2DistanceProxy pointProxy;
    pointProxy.Set(&point, 1, 0.0f);
    auto nearest = [&](const b2Vec2* vertices, int count, float radius, Vec2& best, float& bestDistance) {
        b2DistanceProxy shapeProxy;
        shapeProxy.Set(vertices, count, radius);
        b2DistanceInput input;
        input.proxyA = shapeProxy;
        input.proxyB = pointProxy;
        // The vertices are already in world space, so neither proxy needs a transform. A circle is
        // one vertex plus its radius, which useRadii takes off the distance: radius 1 at the
        // origin and a query at (3, 0) give distance 2 and point (1, 0).
        input.transformA.SetIdentity();
        input.transformB.SetIdentity();
        input.useRadii = true;
        b2SimplexCache cache;
        cache.count = 0;
        b2DistanceOutput output;
        b2Distance(&output, &cache, &input);
        if (output.distance < bestDistance) {
            bestDistance = output.distance;
            best = {output.pointA.x, output.pointA.y};
        }
    };
    // The answer for a shape without pieces: the object's origin.
    Vec2 best = m.Apply(Vec3{}).xy();
    float bestDistance = std::numeric_limits<float>::max();
    if (o.isCircle) {
        Vec2 c = m.Apply(o.circleCenter).xy();
        b2Vec2 center(c.x, c.y);
        nearest(&center, 1, CircleRadiusUnder(m), best, bestDistance);
    } else {
        for (const ConvexPiece& piece : o.pieces) {
            // The proxy keeps a pointer to these vertices, so they must outlive the distance call.
            b2Vec2 vertices[kMaxPieceVertices];
            for (int i = 0; i < piece.count; ++i) {
                Vec2 w = m.Apply(piece.points[i]).xy();
                vertices[i].Set(w.x, w.y);
            }
            nearest(vertices, piece.count, 0.0f, best, bestDistance);
        }
    }
    // GJK reports a point inside as distance zero; the closest point is then the point itself.
    return bestDistance <= 1e-6f ? position : best;
}

void BoxCollider2D::SetSize(Vec2 size) {
    size_ = size;
    MarkOutlineChanged();
}

void BoxCollider2D::BuildOutline(Outline& out) const {
    Vec2 h = size_ * 0.5f, c = offset();
    ConvexPiece box;
    box.points[0] = {c.x - h.x, c.y - h.y};
    box.points[1] = {c.x + h.x, c.y - h.y};
    box.points[2] = {c.x + h.x, c.y + h.y};
    box.points[3] = {c.x - h.x, c.y + h.y};
    box.count = 4;
    out.pieces.push_back(box);
}

void CircleCollider2D::SetRadius(float radius) {
    radius_ = radius;
    MarkOutlineChanged();
}

void CircleCollider2D::BuildOutline(Outline& out) const {
    out.isCircle = true;
    out.circleCenter = offset();
    out.circleRadius = radius_;
}

void PolygonCollider2D::SetPoints(std::vector<Vec2> points) {
    points_ = std::move(points);
    MarkOutlineChanged();
}

void PolygonCollider2D::BuildOutline(Outline& out) const {
    // A copy, so that points_ keeps what the caller set. The warnings below come once per rebuild,
    // not once per query.
    std::vector<Vec2> shifted = points_;
    for (Vec2& p : shifted) p += offset();
    SplitOutline split = SplitIntoConvexPieces(shifted);
    if (split.status == OutlineStatus::TooFewPoints)
        Debug::LogWarning(
            fmt::format("PolygonCollider2D on '{}' has fewer than 3 distinct corners ({} points): "
                        "it gets no contacts",
                        gameObject().name(), points_.size()));
    else if (split.status == OutlineStatus::CrossesItself)
        Debug::LogWarning(
            fmt::format("PolygonCollider2D on '{}' has an outline that crosses itself: its convex "
                        "hull is used",
                        gameObject().name()));
    out.pieces = std::move(split.pieces);
}

}  // namespace engine
