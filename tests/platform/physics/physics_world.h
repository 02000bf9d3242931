#pragma once
// A headless engine with the physics module, one physics tick per frame, and helpers that build the
// objects the contact tests need.
#include <functional>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/physics/collider2d.h"
#include "platform/physics/physics2d.h"
#include "platform/physics/rigidbody2d.h"

namespace physics_test {

using Journal = std::vector<std::string>;

// Writes "receiver<-other" for every contact its object receives; optionally acts on it.
class ContactLog : public engine::Component {
  public:
    ContactLog(Journal& journal, std::function<void(engine::Collider2D&)> onEnter = nullptr)
        : journal_(journal), onEnter_(std::move(onEnter)) {}
    void OnTriggerEnter2D(engine::Collider2D& other) override {
        journal_.push_back(gameObject().name() + "<-" + other.gameObject().name());
        if (onEnter_) onEnter_(other);
    }
    void SetOnEnter(std::function<void(engine::Collider2D&)> onEnter) { onEnter_ = std::move(onEnter); }

  private:
    Journal& journal_;
    std::function<void(engine::Collider2D&)> onEnter_;
};

// Moves its rigidbody by a fixed step each physics tick, the way path following does.
class Mover : public engine::Component {
  public:
    engine::Vec2 stepPerTick;
    void FixedUpdate() override {
        auto* rb = GetComponent<engine::Rigidbody2D>();
        rb->MovePosition(rb->position() + stepPerTick);
    }
};

class PhysicsWorld {
  public:
    PhysicsWorld() : engine_(Config()) { physics_ = &engine_.AddModule<engine::Physics2D>(engine_); }

    engine::Engine& engine() { return engine_; }
    engine::Scene& scene() { return engine_.activeScene(); }
    void Ticks(int n) { engine_.TickFrames(n); }

    // A box of the given size with a contact log, optionally a trigger and optionally moving by rigidbody.
    engine::SceneObject& Box(const std::string& name, engine::Vec2 position, engine::Vec2 size, bool trigger,
                             bool rigidbody, engine::SceneObject* parent = nullptr) {
        engine::SceneObject& o = scene().CreateObject(name, parent);
        o.transform().SetPosition(position);
        auto& box = o.AddComponent<engine::BoxCollider2D>();
        box.SetSize(size);
        box.SetIsTrigger(trigger);
        if (rigidbody) o.AddComponent<engine::Rigidbody2D>();
        o.AddComponent<ContactLog>(journal);
        return o;
    }

    Journal journal;

  private:
    static engine::EngineConfig Config() {
        engine::EngineConfig c;
        c.headlessFrameStep = engine::Clock::kFixedDeltaTime;
        return c;
    }
    engine::Engine engine_;
    engine::Physics2D* physics_ = nullptr;
};

}  // namespace physics_test
