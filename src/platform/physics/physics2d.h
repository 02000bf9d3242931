#pragma once
// The 2D physics module: one Box2D world (no gravity) holding every enabled collider as a sensor.
// Add it once per engine: engine.AddModule<engine::Physics2D>(engine).
//
// Each physics tick (after the FixedUpdate hooks) FixedStep:
//   1. syncs transforms into bodies: a rigidbody's pending MovePosition/MoveRotation (else its moved
//      transform) becomes a SetTransform, a static collider whose transform changed is moved, a shape
//      whose scale changed is rebuilt, colliders enabled since the last tick get their fixtures;
//   2. steps the world (locked: the contact listener only records begin and end of overlaps);
//   3. writes moved rigidbody positions back into their transforms;
//   4. delivers OnTriggerEnter2D to the components of both objects of every pair that started to
//      overlap, when at least one of the two is a trigger.
// Rigidbodies are moved by SetTransform rather than by a velocity: the body is exactly at its target
// when Box2D looks for overlaps in the same step, so a contact is reported in the step that causes it
// and no move is clipped by Box2D's per-step translation limit. The price is that a move longer than a
// trigger is wide can jump over it; path steps are a few hundredths of a unit per tick.
//
// Hooks run after the step with the world unlocked. Colliders and rigidbodies enabled from a hook join
// the world at the next tick; disabled or destroyed ones leave it at once. A contact recorded in a step
// is not delivered once either collider has left play (disabled, deactivated, destroyed) through an
// earlier contact of the same step; a contact whose delivery has begun reaches both sides.
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/handle.h"
#include "platform/core/transform.h"

class b2World;
class b2Body;
class b2Fixture;

namespace engine {

class Collider2D;
class Rigidbody2D;

class Physics2D : public EngineModule {
  public:
    explicit Physics2D(Engine& engine);
    ~Physics2D() override;
    Physics2D(const Physics2D&) = delete;
    Physics2D& operator=(const Physics2D&) = delete;

    void FixedStep(float dtSec) override;

    // For debug drawing and measurements; change nothing through it.
    const b2World& world() const { return *world_; }

  private:
    friend class Collider2D;
    friend class Rigidbody2D;
    class ContactRecorder;

    // A pair of colliders, smaller address first.
    struct PairKey {
        const Collider2D* lo;
        const Collider2D* hi;
        bool operator==(const PairKey&) const = default;
    };
    struct PairHash {
        size_t operator()(const PairKey& k) const;
    };
    static PairKey KeyOf(const Collider2D* a, const Collider2D* b);
    // A begun pair as handed to the hooks: a collider counts only while it has not left the world since.
    struct Contact {
        Handle<Collider2D> a;
        unsigned generationA;
        Handle<Collider2D> b;
        unsigned generationB;
    };

    void Register(Collider2D& c);
    void Unregister(Collider2D& c);
    void Register(Rigidbody2D& rb);
    void Unregister(Rigidbody2D& rb);

    void SyncRigidbodies();
    void SyncColliders();
    void ReadBackRigidbodies();
    void DeliverContacts();
    void DeliverTo(const Handle<Collider2D>& receiver, const Handle<Collider2D>& other);
    bool InPlay(const Handle<Collider2D>& h, unsigned generation) const;

    void Attach(Collider2D& c);
    void BuildFixtures(Collider2D& c, const Affine2D& shapeFrame);
    // Removes the collider's fixtures; with carryOverlaps the pairs it touches now are not reported
    // again when the rebuilt shape meets them in the next step.
    void DestroyFixtures(Collider2D& c, bool carryOverlaps);
    void DestroyBody(b2Body* body);
    void ForgetPairsOf(const Collider2D& c);
    template <class T>
    static void SwapRemove(std::vector<T*>& list, T& item);

    Engine& engine_;
    std::unique_ptr<ContactRecorder> recorder_;
    std::unique_ptr<b2World> world_;
    std::vector<Collider2D*> colliders_;
    std::vector<Rigidbody2D*> rigidbodies_;

    // Touching fixture pairs per collider pair: a pair begins when the first of its fixtures touch.
    std::unordered_map<PairKey, int, PairHash> touching_;
    std::vector<std::pair<Collider2D*, Collider2D*>> begun_;  // began in this step, in Box2D's order
    std::vector<PairKey> carried_;  // pairs touching before a shape rebuild: not new in the next step

    // Removals asked for while the world is locked, done right after the step.
    std::vector<b2Fixture*> lockedFixtureRemovals_;
    std::vector<b2Body*> lockedBodyRemovals_;
};

}  // namespace engine
