#pragma once
// 2D colliders: the shapes that take part in trigger contacts, and the queries the game asks of them
// (world-space bounds, closest point). Every collider is a Box2D sensor owned by the Physics2D module.
//
// A collider moves with the nearest enabled Rigidbody2D on its object or an ancestor (several colliders
// then form one compound body); without one it is a static body that follows its own transform whenever
// that transform (or an ancestor) changes. The shape follows the object's world scale, non-uniform
// scale included. Disabling the component or deactivating its object removes the shape from the world
// at once; enabling it adds the shape at the next physics step, which then reports what it overlaps.
// Without a Physics2D module a collider still answers bounds() and ClosestPoint() but gets no contacts.
// Box2D rounds polygon shapes by 0.01 units, so boxes and polygons meet up to 0.02 units before their
// outlines touch; bounds() and ClosestPoint() use the exact outline.
#include <memory>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/transform.h"
#include "platform/physics/convex_split.h"

class b2Body;
class b2Fixture;

namespace engine {

class Physics2D;
class Rigidbody2D;

class Collider2D : public Component {
  public:
    ~Collider2D() override;

    // Contacts are reported for a pair when at least one of the two is a trigger.
    bool isTrigger() const { return isTrigger_; }
    void SetIsTrigger(bool on) { isTrigger_ = on; }
    // Centre of the shape in the object's own frame.
    Vec2 offset() const { return offset_; }
    void SetOffset(Vec2 offset);

    // The rigidbody this collider moves with, or null for a static collider.
    Rigidbody2D* attachedRigidbody() const;
    // World-space box around the shape as the transform stands now (enabled or not).
    Bounds bounds() const;
    // The point of the shape nearest to `position` (world space); `position` itself when inside.
    Vec2 ClosestPoint(Vec2 position) const;

    void OnEnable() override;
    void OnDisable() override;

    // The shape in the object's own frame, offset included: convex pieces, or one circle.
    struct Outline {
        std::vector<ConvexPiece> pieces;
        bool isCircle = false;
        Vec2 circleCenter;
        float circleRadius = 0;
    };
    const Outline& outline() const;

  protected:
    // Fills the outline from the shape's own properties; the first caller after a change rebuilds it.
    virtual void BuildOutline(Outline& out) const = 0;
    virtual const char* shapeName() const = 0;
    // Every property setter that changes the shape calls this.
    void MarkOutlineChanged();

  private:
    friend class Physics2D;

    // The circle's radius once mapped by `m` (a circle stays round: the larger axis scale wins).
    float CircleRadiusUnder(const Affine2D& m) const;

    bool isTrigger_ = false;
    Vec2 offset_;
    mutable Outline outline_;
    mutable bool outlineDirty_ = true;

    // Kept by Physics2D while the collider is enabled.
    Physics2D* physics_ = nullptr;
    int physicsIndex_ = -1;
    unsigned generation_ = 0;                // bumped each time the collider leaves the world
    Rigidbody2D* rigidbody_ = nullptr;       // body it is attached to, as last resolved
    SceneObject* resolvedParent_ = nullptr;  // parent at that moment (a new parent means look again)
    b2Body* staticBody_ = nullptr;           // own static body when there is no rigidbody
    Vec2 staticPosition_;
    float staticAngleRad_ = 0;
    std::vector<b2Fixture*> fixtures_;
    Affine2D shapeFrame_;  // object frame to body frame, as the fixtures were built
    unsigned long long syncedVersion_ = 0;
    bool needsAttach_ = true;
    bool needsBuild_ = true;
};

// An axis-aligned box in the object's frame: `size` in object units around the offset.
class BoxCollider2D : public Collider2D {
  public:
    Vec2 size() const { return size_; }
    void SetSize(Vec2 size);

  protected:
    void BuildOutline(Outline& out) const override;
    const char* shapeName() const override { return "BoxCollider2D"; }

  private:
    Vec2 size_{1, 1};
};

// A circle in the object's frame; under a non-uniform scale its radius follows the larger axis.
class CircleCollider2D : public Collider2D {
  public:
    float radius() const { return radius_; }
    void SetRadius(float radius);

  protected:
    void BuildOutline(Outline& out) const override;
    const char* shapeName() const override { return "CircleCollider2D"; }

  private:
    float radius_ = 0.5f;
};

// A closed outline in the object's frame, in either winding. Outlines that are concave or have more
// than 8 points are split into convex pieces; a pair still reports once per start of overlap however
// many pieces touch. An outline that crosses itself is replaced by its convex hull (with a warning).
class PolygonCollider2D : public Collider2D {
  public:
    const std::vector<Vec2>& points() const { return points_; }
    void SetPoints(std::vector<Vec2> points);

  protected:
    void BuildOutline(Outline& out) const override;
    const char* shapeName() const override { return "PolygonCollider2D"; }

  private:
    std::vector<Vec2> points_{{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}};
};

}  // namespace engine
