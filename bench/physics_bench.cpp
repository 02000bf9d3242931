// One physics tick of a level-sized world through the Physics2D module, against a bare Box2D world
// that steps the same bodies the same way (the floor): 4 cars moved by position, 60 bots that are
// static bodies moved by their transforms, 200 static colliders of the stretched level.
#include <box2d/box2d.h>

#include <cmath>
#include <vector>

#include "figure.h"
#include "platform/core/engine.h"
#include "platform/physics/collider2d.h"
#include "platform/physics/physics2d.h"
#include "platform/physics/rigidbody2d.h"

namespace {

constexpr int kCars = 4;
constexpr int kBots = 60;
constexpr int kStatics = 200;
constexpr float kLevelScaleX = 0.9f, kLevelScaleY = 1.1f;  // the level root stretched to the screen
constexpr float kDt = 0.02f;

// Static colliders on a 10 x 20 grid in the level root's frame; every fourth is a trigger.
engine::Vec2 StaticLocalPosition(int i) {
    return {-4.5f + (i % 10) * 1.0f, -7.6f + (i / 10) * 0.8f};
}
constexpr engine::Vec2 kStaticSize{0.7f, 0.5f};
bool StaticIsTrigger(int i) {
    return i % 4 == 0;
}

// Bots drive along horizontal lanes and wrap around; cars circle the map.
engine::Vec2 BotPosition(int i, long tick) {
    float x = std::fmod(-5.0f + 0.05f * static_cast<float>(tick) + i * 0.37f, 10.0f) - 5.0f;
    return {x, -8.0f + (i % 30) * 0.55f};
}
constexpr engine::Vec2 kBotSize{0.4f, 0.8f};
engine::Vec2 CarPosition(int i, long tick) {
    float a = 0.01f * static_cast<float>(tick) + i * 1.57f;
    return {3.5f * std::cos(a), 6.0f * std::sin(a)};
}
constexpr engine::Vec2 kCarSize{0.5f, 0.9f};

class ContactCounter : public engine::Component {
  public:
    long contacts = 0;
    void OnTriggerEnter2D(engine::Collider2D&) override { ++contacts; }
};

void BM_PhysicsTick(benchmark::State& state) {
    engine::Engine e;
    auto& physics = e.AddModule<engine::Physics2D>(e);
    engine::Scene& scene = e.activeScene();
    engine::SceneObject& level = scene.CreateObject("level");
    level.transform().SetLocalScale({kLevelScaleX, kLevelScaleY, 1});
    for (int i = 0; i < kStatics; ++i) {
        engine::SceneObject& o = scene.CreateObject("static", &level);
        o.transform().SetLocalPosition(engine::Vec3(StaticLocalPosition(i)));
        auto& box = o.AddComponent<engine::BoxCollider2D>();
        box.SetSize(kStaticSize);
        box.SetIsTrigger(StaticIsTrigger(i));
    }
    std::vector<engine::Transform*> bots;
    for (int i = 0; i < kBots; ++i) {
        engine::SceneObject& o = scene.CreateObject("bot");
        o.transform().SetPosition(BotPosition(i, 0));
        auto& box = o.AddComponent<engine::BoxCollider2D>();
        box.SetSize(kBotSize);
        box.SetIsTrigger(true);
        o.AddComponent<ContactCounter>();
        bots.push_back(&o.transform());
    }
    std::vector<engine::Rigidbody2D*> cars;
    for (int i = 0; i < kCars; ++i) {
        engine::SceneObject& o = scene.CreateObject("car");
        o.transform().SetPosition(CarPosition(i, 0));
        o.AddComponent<engine::BoxCollider2D>().SetSize(kCarSize);
        cars.push_back(&o.AddComponent<engine::Rigidbody2D>());
        o.AddComponent<ContactCounter>();
    }
    long tick = 0;
    physics.FixedStep(kDt);  // bodies and fixtures are built once, outside the measurement
    for (auto _ : state) {
        ++tick;
        for (int i = 0; i < kBots; ++i) bots[i]->SetPosition(BotPosition(i, tick));
        for (int i = 0; i < kCars; ++i) cars[i]->MovePosition(CarPosition(i, tick));
        physics.FixedStep(kDt);
        benchmark::DoNotOptimize(cars[0]->position());
    }
}
BENCHMARK(BM_PhysicsTick);

// The floor: the same bodies, shapes and moves in a bare Box2D world with a listener that records
// begin contacts, and the cars' positions read back.
class BeginRecorder : public b2ContactListener {
  public:
    std::vector<std::pair<b2Fixture*, b2Fixture*>> begun;
    void BeginContact(b2Contact* c) override { begun.emplace_back(c->GetFixtureA(), c->GetFixtureB()); }
};

b2Body* AddBox(b2World& world, b2BodyType type, engine::Vec2 position, engine::Vec2 halfSize) {
    b2BodyDef def;
    def.type = type;
    def.position.Set(position.x, position.y);
    def.fixedRotation = true;
    def.allowSleep = false;
    def.gravityScale = 0;
    b2Body* body = world.CreateBody(&def);
    b2PolygonShape box;
    box.SetAsBox(halfSize.x, halfSize.y);
    b2FixtureDef fd;
    fd.shape = &box;
    fd.isSensor = true;
    fd.density = 0;
    body->CreateFixture(&fd);
    return body;
}

void BM_PhysicsTickFloor(benchmark::State& state) {
    b2World world(b2Vec2(0, 0));
    world.SetContinuousPhysics(false);
    BeginRecorder recorder;
    world.SetContactListener(&recorder);
    for (int i = 0; i < kStatics; ++i) {
        engine::Vec2 p = StaticLocalPosition(i);
        AddBox(world, b2_staticBody, {p.x * kLevelScaleX, p.y * kLevelScaleY},
               {kStaticSize.x * 0.5f * kLevelScaleX, kStaticSize.y * 0.5f * kLevelScaleY});
    }
    std::vector<b2Body*> bots, cars;
    for (int i = 0; i < kBots; ++i)
        bots.push_back(AddBox(world, b2_staticBody, BotPosition(i, 0), kBotSize * 0.5f));
    for (int i = 0; i < kCars; ++i)
        cars.push_back(AddBox(world, b2_dynamicBody, CarPosition(i, 0), kCarSize * 0.5f));
    long tick = 0, contacts = 0;
    world.Step(kDt, 8, 3);
    for (auto _ : state) {
        ++tick;
        for (int i = 0; i < kBots; ++i) {
            engine::Vec2 p = BotPosition(i, tick);
            bots[i]->SetTransform(b2Vec2(p.x, p.y), 0);
        }
        for (int i = 0; i < kCars; ++i) {
            engine::Vec2 p = CarPosition(i, tick);
            cars[i]->SetTransform(b2Vec2(p.x, p.y), 0);
        }
        world.Step(kDt, 8, 3);
        for (b2Body* car : cars) benchmark::DoNotOptimize(car->GetPosition());
        contacts += static_cast<long>(recorder.begun.size());
        recorder.begun.clear();
    }
    benchmark::DoNotOptimize(contacts);
}
BENCHMARK(BM_PhysicsTickFloor);

}  // namespace

int main(int argc, char** argv) {
    return bench::RunAndReport(argc, argv,
                               {{"physics tick", "BM_PhysicsTick", "BM_PhysicsTickFloor", 1, "us"}});
}
