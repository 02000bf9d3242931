/*
 * Finds overlaps between 2D colliders with a Box2D world that is kept matching the scene's
 * transforms. Registering a component only lists and marks it; its body or fixtures are made in
 * the next FixedStep, rigidbodies first because colliders build onto their bodies. During the step
 * ContactRecorder reduces fixture contacts to collider pairs in touching_ and begun_, and
 * DeliverContacts then hands the new pairs to the hooks. carried_ keeps an overlap that outlives a
 * shape rebuild from being reported as new. Removals asked for while the world is locked wait in
 * two lists until the step has ended.
 */
#include "platform/physics/physics2d.h"

#include <box2d/box2d.h>
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "platform/core/log.h"
#include "platform/core/scene.h"
#include "platform/core/scene_object.h"
#include "platform/physics/collider2d.h"
#include "platform/physics/rigidbody2d.h"

namespace engine {
namespace {

// Sensors make no constraints, so the iteration counts only matter if solid bodies ever join.
constexpr int kVelocityIterations = 8;
constexpr int kPositionIterations = 3;
// Shape frames closer than this (object units) describe the same fixture: no rebuild.
constexpr float kShapeFrameTolerance = 1e-5f;
// Box2D asserts on polygons with less area than about this.
constexpr float kMinPieceArea = 1e-6f;
constexpr float kMinCircleRadius = 1e-4f;

// Null for a fixture whose removal is deferred, because its user pointer is zeroed while it waits;
// callers must check.
Collider2D* ColliderOf(b2Fixture* f) {
    return reinterpret_cast<Collider2D*>(f->GetUserData().pointer);
}

bool Finite(Vec2 v) {
    return std::isfinite(v.x) && std::isfinite(v.y);
}

bool Finite(const Affine2D& m) {
    return std::isfinite(m.a) && std::isfinite(m.b) && std::isfinite(m.c) && std::isfinite(m.d) &&
           std::isfinite(m.tx) && std::isfinite(m.ty);
}

// Carries the object's frame into the frame of a body at `bodyPosition`, turned by (cos, sin).
Affine2D ShapeFrame(const Affine2D& world, Vec2 bodyPosition, float cs, float sn) {
    // Applies the inverse of the body's rotation to both axes and to the offset, so scale and
    // shear stay in the result and shared rotation drops out. For an object and body both turned
    // 90 degrees (cs 0, sn 1), the axes (0, 1) and (-1, 0) become (1, 0) and (0, 1). With the
    // object at (3, 5) and the body at (1, 5), the offset (2, 0) becomes (0, -2).
    Affine2D f;
    f.a = cs * world.a + sn * world.b;
    f.b = -sn * world.a + cs * world.b;
    f.c = cs * world.c + sn * world.d;
    f.d = -sn * world.c + cs * world.d;
    float dx = world.tx - bodyPosition.x, dy = world.ty - bodyPosition.y;
    f.tx = cs * dx + sn * dy;
    f.ty = -sn * dx + cs * dy;
    return f;
}

// The tolerance absorbs the rounding left by turning a frame through sine and cosine, which would
// otherwise rebuild fixtures of bodies that merely rotate.
bool SameFrame(const Affine2D& p, const Affine2D& q) {
    auto near = [](float x, float y) { return std::fabs(x - y) <= kShapeFrameTolerance; };
    return near(p.a, q.a) && near(p.b, q.b) && near(p.c, q.c) && near(p.d, q.d) && near(p.tx, q.tx) &&
           near(p.ty, q.ty);
}

// Box2D asserts on hulls with fewer than three distinct points or without area: refuse those here,
// welding points the way b2PolygonShape::Set does.
bool MakePolygon(const b2Vec2* points, int count, b2PolygonShape& out) {
    // The array is fixed, so count must not exceed b2_maxPolygonVertices.
    b2Vec2 kept[b2_maxPolygonVertices];
    int n = 0;
    const float weldSq = (0.5f * b2_linearSlop) * (0.5f * b2_linearSlop);
    for (int i = 0; i < count; ++i) {
        if (!std::isfinite(points[i].x) || !std::isfinite(points[i].y)) return false;
        bool distinct = true;
        // A point closer than half of b2_linearSlop to one already kept is dropped, so a piece can
        // lose corners here and fall below three.
        for (int j = 0; j < n && distinct; ++j) distinct = b2DistanceSquared(points[i], kept[j]) >= weldSq;
        if (distinct) kept[n++] = points[i];
    }
    if (n < 3) return false;
    // Sums the shoelace terms; the sign depends on the winding, which a mirrored scale flips,
    // hence the absolute value below. The triangle (0, 0), (0.01, 0), (0.005, 0.0001) gives 1e-6,
    // an area of 5e-7, and is refused.
    float twiceArea = 0;
    for (int i = 0; i < n; ++i) twiceArea += b2Cross(kept[i], kept[(i + 1) % n]);
    if (std::fabs(twiceArea) * 0.5f <= kMinPieceArea) return false;
    out.Set(kept, n);
    return true;
}

bool InHierarchyBeingDestroyed(const SceneObject& o) {
    for (const SceneObject* p = &o; p; p = p->parent())
        if (p->isDestroyed()) return true;
    return false;
}

}  // namespace

// Runs inside the step (world locked) and when fixtures are removed: it only counts and records.
class Physics2D::ContactRecorder : public b2ContactListener {
  public:
    explicit ContactRecorder(Physics2D& physics) : physics_(physics) {}

    void BeginContact(b2Contact* contact) override {
        Collider2D* a = ColliderOf(contact->GetFixtureA());
        Collider2D* b = ColliderOf(contact->GetFixtureB());
        if (!a || !b) return;
        // A missing pair starts at 0, so only its first fixture contact is recorded. If two pieces
        // of one collider reach the same other collider, the count goes 0, 1, 2 and begun_ gains
        // one entry.
        if (physics_.touching_[KeyOf(a, b)]++ == 0) physics_.begun_.emplace_back(a, b);
    }

    void EndContact(b2Contact* contact) override {
        Collider2D* a = ColliderOf(contact->GetFixtureA());
        Collider2D* b = ColliderOf(contact->GetFixtureB());
        if (!a || !b) return;
        auto it = physics_.touching_.find(KeyOf(a, b));
        // The pair may already have been forgotten, so a missing entry is accepted. Erasing at
        // zero lets the next contact of the pair count as a new beginning.
        if (it != physics_.touching_.end() && --it->second <= 0) physics_.touching_.erase(it);
    }

  private:
    Physics2D& physics_;
};

template <class T>
void Physics2D::SwapRemove(std::vector<T*>& list, T& item) {
    // Constant-time removal that does not keep the order: taking B out of [A, B, C] leaves [A, C]
    // with C at index 1. The stored index must match the slot, otherwise nothing is removed.
    int i = item.physicsIndex_;
    if (i < 0 || i >= static_cast<int>(list.size()) || list[i] != &item) return;
    list[i] = list.back();
    list[i]->physicsIndex_ = i;
    list.pop_back();
    // Set last, because when the item is itself the last element the line that renumbers the moved
    // element has just written to it.
    item.physicsIndex_ = -1;
}

size_t Physics2D::PairHash::operator()(const PairKey& k) const {
    size_t h = std::hash<const void*>()(k.lo);
    return h ^ (std::hash<const void*>()(k.hi) + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2));
}

Physics2D::PairKey Physics2D::KeyOf(const Collider2D* a, const Collider2D* b) {
    // std::less gives a total order even for pointers to unrelated objects, which a plain < does
    // not guarantee. Both argument orders therefore give the same key.
    return std::less<const Collider2D*>()(a, b) ? PairKey{a, b} : PairKey{b, a};
}

Physics2D::Physics2D(Engine& engine)
    : engine_(engine),
      recorder_(std::make_unique<ContactRecorder>(*this)),
      world_(std::make_unique<b2World>(b2Vec2(0.0f, 0.0f))) {
    world_->SetContactListener(recorder_.get());
    world_->SetContinuousPhysics(false);  // sensors only: there is no time of impact to solve
    // Components enabled before the module was added join now.
    for (Scene* scene : {&engine_.activeScene(), &engine_.persistentScene()}) {
        for (Rigidbody2D* rb : scene->FindObjectsOfType<Rigidbody2D>())
            if (rb->isActiveAndEnabled()) Register(*rb);
        for (Collider2D* c : scene->FindObjectsOfType<Collider2D>())
            if (c->isActiveAndEnabled()) Register(*c);
    }
}

Physics2D::~Physics2D() {
    // Components can outlive the module. With physics_ cleared, their later disabling or
    // destruction does not call back into it, and the pointers into the world are dropped before
    // the world goes.
    for (Collider2D* c : colliders_) {
        c->physics_ = nullptr;
        c->physicsIndex_ = -1;
        c->fixtures_.clear();
        c->staticBody_ = nullptr;
        c->rigidbody_ = nullptr;
    }
    for (Rigidbody2D* rb : rigidbodies_) {
        rb->physics_ = nullptr;
        rb->physicsIndex_ = -1;
        rb->body_ = nullptr;
        rb->colliders_.clear();
    }
    // Released here while the other members still exist; touching_ and begun_ are declared after
    // world_ and would otherwise be destroyed before it.
    world_.reset();
}

void Physics2D::FixedStep(float dtSec) {
    // Bodies must exist before SyncColliders, since BuildFixtures marks a collider as built even
    // when it finds no body to build on.
    SyncRigidbodies();
    SyncColliders();
    world_->Step(dtSec, kVelocityIterations, kPositionIterations);
    // Fixtures go before bodies: destroying a body frees its fixtures, and a collider with a
    // static body can have queued both.
    for (b2Fixture* f : lockedFixtureRemovals_) f->GetBody()->DestroyFixture(f);
    for (b2Body* b : lockedBodyRemovals_) world_->DestroyBody(b);
    lockedFixtureRemovals_.clear();
    lockedBodyRemovals_.clear();
    // Comes before the hooks, so they see the transforms of this step, and a MovePosition they
    // make is kept for the next one instead of being cleared here.
    ReadBackRigidbodies();
    DeliverContacts();
}

void Physics2D::Register(Collider2D& c) {
    // A second registration is ignored, so the index and the list cannot get a duplicate.
    if (c.physics_) return;
    c.physics_ = this;
    c.physicsIndex_ = static_cast<int>(colliders_.size());
    colliders_.push_back(&c);
    c.needsAttach_ = true;
    c.needsBuild_ = true;
}

void Physics2D::Unregister(Collider2D& c) {
    if (c.physics_ != this) return;
    // No overlaps are carried: a collider that leaves and comes back is meant to report its pairs
    // again. The fixtures go while their body is still alive.
    DestroyFixtures(c, false);
    if (c.staticBody_) DestroyBody(c.staticBody_);
    c.staticBody_ = nullptr;
    if (Rigidbody2D* rb = c.rigidbody_)
        rb->colliders_.erase(std::remove(rb->colliders_.begin(), rb->colliders_.end(), &c),
                             rb->colliders_.end());
    c.rigidbody_ = nullptr;
    c.resolvedParent_ = nullptr;
    SwapRemove(colliders_, c);
    c.physics_ = nullptr;
    // Invalidates contacts already queued for delivery. If a hook disables and re-enables a
    // collider of generation 4, it is registered again with generation 5, and InPlay rejects the
    // records that hold 4.
    ++c.generation_;
    ForgetPairsOf(c);
}

void Physics2D::Register(Rigidbody2D& rb) {
    if (rb.physics_) return;
    rb.physics_ = this;
    rb.physicsIndex_ = static_cast<int>(rigidbodies_.size());
    rigidbodies_.push_back(&rb);
    // Until the next step has run, position() and rotation() read the transform rather than a pose
    // left from an earlier registration.
    rb.stepped_ = false;
    // Colliders below that stood on their own (or on a body further up) move with this one now.
    for (Collider2D* c : rb.gameObject().GetComponentsInChildren<Collider2D>())
        if (c->physics_ == this) c->needsAttach_ = true;
}

void Physics2D::Unregister(Rigidbody2D& rb) {
    if (rb.physics_ != this) return;
    // Its colliders fall back to a rigidbody further up, or to static bodies, at the next tick.
    for (Collider2D* c : rb.colliders_) {
        // Must come before the body is destroyed, which would free these fixtures and leave the
        // colliders with dangling pointers. Overlaps are carried because the colliders themselves
        // stay in the world.
        DestroyFixtures(*c, true);
        c->rigidbody_ = nullptr;
        c->needsAttach_ = true;
        // Needed here because Attach returns early when it finds no other rigidbody: the
        // collider's rigidbody_ is already null, so nothing would seem to have changed and the
        // shape would stay without fixtures.
        c->needsBuild_ = true;
    }
    rb.colliders_.clear();
    if (rb.body_) DestroyBody(rb.body_);
    rb.body_ = nullptr;
    SwapRemove(rigidbodies_, rb);
    rb.physics_ = nullptr;
    rb.stepped_ = false;
    rb.hasTargetPosition_ = rb.hasTargetRotation_ = false;
}

void Physics2D::SyncRigidbodies() {
    for (Rigidbody2D* rb : rigidbodies_) {
        Transform& t = rb->transform();
        if (!rb->body_) {
            b2BodyDef def;
            def.type = b2_dynamicBody;
            def.fixedRotation = true;
            def.allowSleep = false;
            def.gravityScale = 0.0f;
            def.userData.pointer = reinterpret_cast<uintptr_t>(rb);
            rb->body_ = world_->CreateBody(&def);
            rb->syncedVersion_ = 0;  // placed from the transform below
        }
        bool moved = false;
        // The pose is put together from the last stepped pose, then a changed transform, then the
        // targets, with position and rotation overridden separately. If the transform was moved to
        // (2, 3) and MoveRotation(90) was called, the body goes to (2, 3) at 90 degrees.
        Vec2 position = rb->stepPosition_;
        float degrees = rb->stepRotationDeg_;
        if (t.version() != rb->syncedVersion_) {
            position = t.position().xy();
            degrees = t.rotation();
            moved = true;
        }
        if (rb->hasTargetPosition_) position = rb->targetPosition_;
        if (rb->hasTargetRotation_) degrees = rb->targetRotationDeg_;
        moved = moved || rb->hasTargetPosition_ || rb->hasTargetRotation_;
        // Recorded before the finite check, so a bad transform is logged once and not again until
        // it changes.
        rb->syncedVersion_ = t.version();
        if (!moved) continue;
        if (!Finite(position) || !std::isfinite(degrees)) {
            Debug::LogError(
                fmt::format("Rigidbody2D on '{}': the transform holds a non-finite pose ({}, {}, {} "
                            "degrees); the body stays at ({}, {})",
                            rb->gameObject().name(), position.x, position.y, degrees, rb->stepPosition_.x,
                            rb->stepPosition_.y));
            rb->hasTargetPosition_ = rb->hasTargetRotation_ = false;
            continue;
        }
        rb->body_->SetTransform(b2Vec2(position.x, position.y), degrees * kDeg2Rad);
        rb->stepPosition_ = position;
        rb->stepRotationDeg_ = degrees;
    }
}

void Physics2D::SyncColliders() {
    for (Collider2D* c : colliders_) {
        Transform& t = c->transform();
        const unsigned long long version = t.version();
        // Colliders that have not changed cost one comparison. A new parent is looked for only
        // past this point, so it is noticed when the version has changed or a flag is set.
        if (version == c->syncedVersion_ && !c->needsAttach_ && !c->needsBuild_) continue;
        c->syncedVersion_ = version;
        if (c->gameObject().parent() != c->resolvedParent_) c->needsAttach_ = true;
        if (c->needsAttach_) Attach(*c);

        // Both poses come from transforms, not from the body, which a pending MovePosition has
        // already moved ahead of them. A rigidbody at (1, 0) with a collider at (3, 0) gives an
        // offset of 2; after both move by 3 it is still 2, and the fixtures are kept. Without a
        // rigidbody the body takes the collider's own pose, so the frame holds no offset, only
        // scale and shear.
        const Affine2D& world = t.localToWorld();
        Vec2 bodyPosition{world.tx, world.ty};
        float angleRad = t.rotation() * kDeg2Rad;
        if (c->rigidbody_) {
            Transform& bt = c->rigidbody_->transform();
            bodyPosition = bt.position().xy();
            angleRad = bt.rotation() * kDeg2Rad;
        }
        const Affine2D frame = ShapeFrame(world, bodyPosition, std::cos(angleRad), std::sin(angleRad));
        if (!Finite(frame) || !Finite(bodyPosition) || !std::isfinite(angleRad)) {
            Debug::LogError(
                fmt::format("{} on '{}': the transform holds a non-finite pose; the shape stays where "
                            "it was",
                            c->shapeName(), c->gameObject().name()));
            // needsBuild_ is left as it was, so a build that was due is tried again at the next
            // tick.
            continue;
        }
        if (!c->rigidbody_) {
            if (!c->staticBody_) {
                b2BodyDef def;
                def.type = b2_staticBody;
                def.position.Set(bodyPosition.x, bodyPosition.y);
                def.angle = angleRad;
                c->staticBody_ = world_->CreateBody(&def);
            } else if (bodyPosition != c->staticPosition_ || angleRad != c->staticAngleRad_) {
                c->staticBody_->SetTransform(b2Vec2(bodyPosition.x, bodyPosition.y), angleRad);
            }
            c->staticPosition_ = bodyPosition;
            c->staticAngleRad_ = angleRad;
        }
        // Movement alone leaves the frame equal; a new scale, or a shift relative to the
        // rigidbody, does not. Carrying the overlaps keeps a resized shape from entering again
        // what it already touches.
        if (c->needsBuild_ || !SameFrame(frame, c->shapeFrame_)) {
            DestroyFixtures(*c, true);
            BuildFixtures(*c, frame);
        }
    }
}

void Physics2D::ReadBackRigidbodies() {
    for (Rigidbody2D* rb : rigidbodies_) {
        if (!rb->body_) continue;
        Transform& t = rb->transform();
        // Only commanded moves are written, since otherwise the body was placed from the
        // transform. The commanded values are used instead of the body's, which avoids a round
        // trip through radians, and z is preserved.
        if (rb->hasTargetPosition_) t.SetPosition({rb->stepPosition_.x, rb->stepPosition_.y, t.position().z});
        if (rb->hasTargetRotation_) t.SetRotation(rb->stepRotationDeg_);
        rb->hasTargetPosition_ = rb->hasTargetRotation_ = false;
        // Taken after the writes above, which would otherwise look like an outside move at the
        // next tick.
        rb->syncedVersion_ = t.version();
        rb->stepped_ = true;
    }
}

void Physics2D::Attach(Collider2D& c) {
    Rigidbody2D* found = nullptr;
    // Walks upwards from the collider's own object, so the nearest rigidbody wins. Disabled ones
    // are passed over because they are not registered here.
    for (SceneObject* o = &c.gameObject(); o && !found; o = o->parent())
        for (auto& comp : o->components())
            if (auto* rb = dynamic_cast<Rigidbody2D*>(comp.get()); rb && rb->physics_ == this) {
                found = rb;
                break;
            }
    c.resolvedParent_ = c.gameObject().parent();
    c.needsAttach_ = false;
    // The same owner keeps its fixtures; a reparenting that only changes the relative pose is
    // caught by the frame comparison in SyncColliders.
    if (found == c.rigidbody_) return;
    // Has to run while the old body still exists, as the static body may be destroyed below and
    // would take the fixtures with it.
    DestroyFixtures(c, true);
    if (Rigidbody2D* old = c.rigidbody_)
        old->colliders_.erase(std::remove(old->colliders_.begin(), old->colliders_.end(), &c),
                              old->colliders_.end());
    if (found && c.staticBody_) {
        DestroyBody(c.staticBody_);
        c.staticBody_ = nullptr;
    }
    c.rigidbody_ = found;
    if (found) found->colliders_.push_back(&c);
    c.needsBuild_ = true;
}

void Physics2D::BuildFixtures(Collider2D& c, const Affine2D& shapeFrame) {
    c.shapeFrame_ = shapeFrame;
    c.needsBuild_ = false;
    b2Body* body = c.rigidbody_ ? c.rigidbody_->body_ : c.staticBody_;
    if (!body) return;
    b2FixtureDef def;
    def.isSensor = true;
    def.density = 0.0f;
    // This pointer is how ColliderOf leads from a contact back to the collider.
    def.userData.pointer = reinterpret_cast<uintptr_t>(&c);
    const Collider2D::Outline& outline = c.outline();
    int tooSmall = 0;
    if (outline.isCircle) {
        Vec2 center = shapeFrame.Apply(outline.circleCenter).xy();
        float radius = c.CircleRadiusUnder(shapeFrame);
        // A NaN radius fails the first comparison, and an infinite one fails the second.
        if (radius >= kMinCircleRadius && std::isfinite(radius) && Finite(center)) {
            b2CircleShape circle;
            circle.m_p.Set(center.x, center.y);
            circle.m_radius = radius;
            def.shape = &circle;
            // CreateFixture clones the shape, so the local circle may go out of scope; the same
            // holds for the polygons below.
            c.fixtures_.push_back(body->CreateFixture(&def));
        } else {
            ++tooSmall;
        }
    }
    for (const ConvexPiece& piece : outline.pieces) {
        b2Vec2 points[kMaxPieceVertices];
        for (int i = 0; i < piece.count; ++i) {
            Vec2 p = shapeFrame.Apply(piece.points[i]).xy();
            points[i].Set(p.x, p.y);
        }
        b2PolygonShape polygon;
        // Tested after the transform, because a piece that is fine in object space can collapse
        // under a small scale. The remaining pieces are still built.
        if (!MakePolygon(points, piece.count, polygon)) {
            ++tooSmall;
            continue;
        }
        def.shape = &polygon;
        c.fixtures_.push_back(body->CreateFixture(&def));
    }
    if (tooSmall > 0) {
        Vec3 scale = c.transform().lossyScale();
        Debug::LogWarning(
            fmt::format("{} on '{}' is too small at world scale ({}, {}): {} of its {} parts get no "
                        "contacts",
                        c.shapeName(), c.gameObject().name(), scale.x, scale.y, tooSmall,
                        outline.pieces.size() + (outline.isCircle ? 1 : 0)));
    }
}

void Physics2D::DestroyFixtures(Collider2D& c, bool carryOverlaps) {
    for (b2Fixture* f : c.fixtures_) {
        if (carryOverlaps)
            for (b2ContactEdge* e = f->GetBody()->GetContactList(); e; e = e->next) {
                b2Contact* contact = e->contact;
                if (!contact->IsTouching()) continue;
                // The list belongs to the whole body, so it also holds contacts of other colliders
                // attached there; those give null and are skipped. It is read before the fixture
                // goes, because its contacts are destroyed with it.
                b2Fixture* other = contact->GetFixtureA() == f   ? contact->GetFixtureB()
                                   : contact->GetFixtureB() == f ? contact->GetFixtureA()
                                                                 : nullptr;
                if (Collider2D* oc = other ? ColliderOf(other) : nullptr) carried_.push_back(KeyOf(&c, oc));
            }
        if (world_->IsLocked()) {
            // Clearing the pointer makes the recorder ignore this fixture for the rest of the step
            // and during its later removal.
            f->GetUserData().pointer = 0;
            lockedFixtureRemovals_.push_back(f);
        } else {
            // Box2D reports the end of touching contacts here, which lowers touching_. A rebuilt
            // shape thus raises its pair from 0 to 1 again and enters begun_, where the match in
            // carried_ filters it out.
            f->GetBody()->DestroyFixture(f);
        }
    }
    c.fixtures_.clear();
}

void Physics2D::DestroyBody(b2Body* body) {
    if (world_->IsLocked()) {
        // Contacts of a body waiting for removal must no longer lead to its colliders.
        for (b2Fixture* f = body->GetFixtureList(); f; f = f->GetNext()) f->GetUserData().pointer = 0;
        lockedBodyRemovals_.push_back(body);
    } else {
        world_->DestroyBody(body);
    }
}

void Physics2D::ForgetPairsOf(const Collider2D& c) {
    // EndContact skips fixtures with a cleared pointer, so their counts would remain. A later
    // collider at the same address would then start above zero and its first overlap would go
    // unreported.
    for (auto it = touching_.begin(); it != touching_.end();)
        it = (it->first.lo == &c || it->first.hi == &c) ? touching_.erase(it) : std::next(it);
    carried_.erase(std::remove_if(carried_.begin(), carried_.end(),
                                  [&](const PairKey& k) { return k.lo == &c || k.hi == &c; }),
                   carried_.end());
}

bool Physics2D::InPlay(const Handle<Collider2D>& h, unsigned generation) const {
    Collider2D* c = h.get();
    // The generation catches a collider that left and rejoined, which the other tests would
    // accept.
    return c && c->physics_ == this && c->generation_ == generation && c->isActiveAndEnabled() &&
           !InHierarchyBeingDestroyed(c->gameObject());
}

void Physics2D::DeliverContacts() {
    std::vector<PairKey> carried;
    // Emptied even when nothing began, so an entry suppresses one step at most. Swapping before
    // the hooks run leaves carried_ free to collect overlaps from changes they make, which belong
    // to the next step.
    carried.swap(carried_);
    if (begun_.empty()) return;
    // Handles first, before any hook can change the world.
    std::vector<Contact> contacts;
    contacts.reserve(begun_.size());
    for (auto& [a, b] : begun_) {
        if (!carried.empty() && std::find(carried.begin(), carried.end(), KeyOf(a, b)) != carried.end())
            continue;
        contacts.push_back({a, a->generation_, b, b->generation_});
    }
    begun_.clear();
    for (const Contact& k : contacts) {
        // Tested just before each delivery, because the hooks of an earlier contact may have
        // removed either side.
        if (!InPlay(k.a, k.generationA) || !InPlay(k.b, k.generationB)) continue;
        // Every fixture is a sensor, so two ordinary colliders also produce contacts; those are
        // dropped here.
        if (!k.a->isTrigger() && !k.b->isTrigger()) continue;
        DeliverTo(k.a, k.b);
        DeliverTo(k.b, k.a);
    }
}

// A contact is one event for both sides: once its delivery starts, every active and enabled component
// of both objects gets it, whatever the first of them does to either collider (short of freeing it).
void Physics2D::DeliverTo(const Handle<Collider2D>& receiver, const Handle<Collider2D>& other) {
    // Collected as handles before the first call, since a hook may add or remove components and
    // upset a loop over the live list.
    std::vector<Handle<Component>> targets;
    auto collect = [&](const SceneObject& o) {
        for (auto& comp : o.components()) targets.emplace_back(comp.get());
    };
    collect(receiver->gameObject());
    // A collider on a child of a rigidbody also tells the rigidbody's object.
    if (Rigidbody2D* rb = receiver->rigidbody_; rb && &rb->gameObject() != &receiver->gameObject())
        collect(rb->gameObject());
    for (const Handle<Component>& h : targets) {
        // A hook may have freed either collider, and the next call would dereference it.
        if (!receiver || !other) return;
        if (Component* comp = h.get(); comp && comp->isActiveAndEnabled())
            comp->OnTriggerEnter2D(*other.get());
    }
}

}  // namespace engine
