/*
 * Checks when overlapping colliders report a contact, how often, and to whom. Boxes made by
 * PhysicsWorld log into a shared journal, where "a<-b" means that a was told about b; tests move
 * bodies or transforms, tick the world and count those lines. A pair reports if at least one side
 * is a trigger and at least one has a rigidbody, and it reports once per start of overlap, not per
 * step. The lifecycle tests then disable, destroy, spawn and rescale objects, some of them from
 * inside a contact callback.
 */
#include <gtest/gtest.h>

#include "physics_world.h"
#include "platform/core/log.h"

using namespace engine;
using physics_test::ContactLog;
using physics_test::Journal;
using physics_test::Mover;
using physics_test::PhysicsWorld;

namespace {

// Matches whole lines, so "car<-gate" counts the car's side of the contact only.
int CountOf(const Journal& j, const std::string& line) {
    return static_cast<int>(std::count(j.begin(), j.end(), line));
}

struct PairCase {
    const char* name;
    bool triggerA, triggerB, rigidbodyA, rigidbodyB;
    bool reports;
};

}  // namespace

TEST(TriggerPairs, ReportOnlyWithATriggerAndARigidbody) {
    const PairCase cases[] = {
        {"trigger with a body meets a static solid", true, false, true, false, true},
        {"static trigger met by a solid body", true, false, false, true, true},
        {"two triggers with bodies", true, true, true, true, true},
        {"solid body meets a static trigger", false, true, true, false, true},
        {"two solid bodies", false, false, true, true, false},
        {"solid body meets a static solid", false, false, true, false, false},
        {"two static triggers", true, true, false, false, false},
        {"static trigger and static solid", true, false, false, false, false},
    };
    for (const PairCase& c : cases) {
        SCOPED_TRACE(c.name);
        PhysicsWorld w;
        // Both exist overlapping from the start: the first step counts it as a start of overlap.
        w.Box("a", {0, 0}, {1, 1}, c.triggerA, c.rigidbodyA);
        w.Box("b", {0.5f, 0.2f}, {1, 1}, c.triggerB, c.rigidbodyB);
        // Five steps rather than one: a report repeated in each step would leave extra lines and
        // fail the comparison.
        w.Ticks(5);
        Journal expected;
        if (c.reports) expected = {"a<-b", "b<-a"};
        // The order in which the two sides are told is not part of the check, so both orders must
        // pass.
        std::sort(w.journal.begin(), w.journal.end());
        EXPECT_EQ(w.journal, expected);
    }
}

TEST(TriggerPairs, ShapesOfEveryKindMeetOnlyWhenTheyOverlap) {
    struct ShapeCase {
        const char* name;
        std::function<void(SceneObject&)> addShape;  // on the static trigger at the origin
        Vec2 car;                                    // a 0.2-wide car box centred here
        bool reports;
    };
    // The car reaches 0.1 to each side: centred at 1.05 its left edge is at 0.95, inside the
    // radius of 1; at 1.2 it is at 1.1, outside.
    auto circle = [](SceneObject& o) { o.AddComponent<CircleCollider2D>().SetRadius(1.0f); };
    // An L: the notch (x > 0, y > 0) is empty.
    auto ell = [](SceneObject& o) {
        // The notch case tells the real outline from its convex hull: the car's corner at (0.5,
        // 0.4) lies below the hull's edge x + y = 1, so a hull would report it.
        o.AddComponent<PolygonCollider2D>().SetPoints({{-1, -1}, {1, -1}, {1, 0}, {0, 0}, {0, 1}, {-1, 1}});
    };
    const ShapeCase cases[] = {
        {"circle edge reached", circle, {1.05f, 0}, true},
        {"circle missed", circle, {1.2f, 0}, false},
        {"polygon arm reached", ell, {0.9f, -0.5f}, true},
        {"polygon notch is empty", ell, {0.6f, 0.5f}, false},
    };
    for (const ShapeCase& c : cases) {
        SCOPED_TRACE(c.name);
        PhysicsWorld w;
        SceneObject& target = w.scene().CreateObject("target");
        c.addShape(target);
        target.GetComponent<Collider2D>()->SetIsTrigger(true);
        w.Box("car", c.car, {0.2f, 0.2f}, false, true);
        w.Ticks(2);
        // Only the car's line is counted, since the target has no ContactLog.
        EXPECT_EQ(CountOf(w.journal, "car<-target"), c.reports ? 1 : 0);
    }
}

TEST(TriggerPairs, MovingAcrossATriggerReportsOncePerEntry) {
    PhysicsWorld w;
    w.Box("gate", {0, 0}, {1, 1}, true, false);
    SceneObject& car = w.Box("car", {-3, 0}, {0.5f, 0.5f}, false, true);
    auto& mover = car.AddComponent<Mover>();
    mover.stepPerTick = {0.1f, 0};
    auto* rb = car.GetComponent<Rigidbody2D>();
    w.Ticks(1);  // the mover starts

    w.Ticks(30);  // 3 units: into the gate
    std::sort(w.journal.begin(), w.journal.end());
    EXPECT_EQ(w.journal, (Journal{"car<-gate", "gate<-car"}));
    EXPECT_NEAR(rb->position().x, 0.0f, 1e-4f);
    EXPECT_NEAR(car.transform().position().x, 0.0f, 1e-4f);  // the transform follows the body

    w.Ticks(30);
    EXPECT_EQ(w.journal.size(), 2u) << "staying in, leaving and driving on report nothing";
    mover.stepPerTick = {-0.1f, 0};
    // From x = 3 to x = -3, a second entry, so each side's count rises from 1 to 2.
    w.Ticks(60);  // back through it
    EXPECT_EQ(CountOf(w.journal, "car<-gate"), 2);
    EXPECT_EQ(CountOf(w.journal, "gate<-car"), 2);
}

TEST(TriggerPairs, MovePositionTakesEffectInTheNextStepOnly) {
    PhysicsWorld w;
    SceneObject& car = w.Box("car", {0, 0}, {0.5f, 0.5f}, false, true);
    auto* rb = car.GetComponent<Rigidbody2D>();
    w.Ticks(1);
    // These only set a target; the pose read right after is still the old one, and the next step
    // applies both.
    rb->MovePosition({2, 1});
    rb->MoveRotation(90);
    EXPECT_EQ(rb->position(), (Vec2{0, 0}));
    w.Ticks(1);
    EXPECT_EQ(rb->position(), (Vec2{2, 1}));
    EXPECT_FLOAT_EQ(rb->rotation(), 90);
    EXPECT_NEAR(car.transform().rotation(), 90, 1e-4f);
}

TEST(TriggerPairs, AStaticColliderFollowsItsMovingTransform) {
    PhysicsWorld w;
    w.Box("car", {0, 0}, {0.5f, 0.5f}, true, true);  // waiting for its path: never moves
    SceneObject& bot = w.Box("bot", {-3, 0}, {0.5f, 0.5f}, false, false);
    for (int i = 0; i < 60; ++i) {
        // Moved through the transform, since it has no rigidbody: from x = -3 to 2.9, through the
        // car and out again.
        bot.transform().SetPosition({-3 + 0.1f * i, 0});
        w.Ticks(1);
    }
    EXPECT_EQ(CountOf(w.journal, "car<-bot"), 1);
    EXPECT_EQ(CountOf(w.journal, "bot<-car"), 1);
}

TEST(TriggerPairs, ChildCollidersMoveWithTheirRigidbodyAndTellBothObjects) {
    PhysicsWorld w;
    w.Box("gate", {0, 0}, {1, 1}, true, false);
    SceneObject& car = w.scene().CreateObject("car");
    car.transform().SetPosition({-3, 0});
    auto& rb = car.AddComponent<Rigidbody2D>();
    car.AddComponent<ContactLog>(w.journal);
    // Made as a child of the car at a world position, 0.5 to the right of the body, and attached
    // to the car's rigidbody because it has none of its own.
    SceneObject& bumper = w.Box("bumper", {-2.5f, 0}, {0.2f, 0.2f}, false, false, &car);
    EXPECT_EQ(bumper.GetComponent<Collider2D>()->attachedRigidbody(), &rb);

    w.Ticks(1);
    rb.MovePosition({-0.4f, 0});  // the bumper, 0.5 ahead, lands inside the gate
    w.Ticks(1);
    std::sort(w.journal.begin(), w.journal.end());
    // Both the collider's object and the rigidbody's object are told, while the gate hears once,
    // about the bumper that touched it.
    EXPECT_EQ(w.journal, (Journal{"bumper<-gate", "car<-gate", "gate<-bumper"}));
}

TEST(TriggerPairs, AConcavePolygonReportsOnceThoughSeveralPiecesTouch) {
    PhysicsWorld w;
    SceneObject& ring = w.scene().CreateObject("u");
    auto& poly = ring.AddComponent<PolygonCollider2D>();
    // A U open at the top: three convex pieces at least.
    poly.SetPoints({{-2, -2}, {2, -2}, {2, 2}, {1, 2}, {1, -1}, {-1, -1}, {-1, 2}, {-2, 2}});
    poly.SetIsTrigger(true);
    ring.AddComponent<ContactLog>(w.journal);
    w.Box("car", {0, -1.5f}, {4.5f, 0.6f}, false, true);  // wider than the U: touches every piece
    w.Ticks(3);
    // Counted per collider, not per convex piece the polygon was split into.
    EXPECT_EQ(CountOf(w.journal, "car<-u"), 1);
    EXPECT_EQ(CountOf(w.journal, "u<-car"), 1);
}

TEST(TriggerLifecycle, DisablingStopsContactsAndReenablingWhileOverlappingReportsOnce) {
    PhysicsWorld w;
    SceneObject& gate = w.Box("gate", {0, 0}, {1, 1}, true, false);
    SceneObject& car = w.Box("car", {-3, 0}, {0.5f, 0.5f}, false, true);
    auto* rb = car.GetComponent<Rigidbody2D>();
    auto* collider = gate.GetComponent<Collider2D>();
    w.Ticks(1);
    rb->MovePosition({0, 0});
    w.Ticks(1);
    ASSERT_EQ(CountOf(w.journal, "car<-gate"), 1);

    collider->SetEnabled(false);
    // Leaves and comes back while the gate is disabled, so neither the exit nor the return may
    // show up in the journal.
    rb->MovePosition({-3, 0});
    w.Ticks(1);
    rb->MovePosition({0.1f, 0});
    w.Ticks(3);
    EXPECT_EQ(CountOf(w.journal, "car<-gate"), 1) << "a disabled collider meets nothing";

    collider->SetEnabled(true);
    w.Ticks(3);
    // Enabling counts as a fresh start of overlap although nothing moved, so both sides are told a
    // second time.
    EXPECT_EQ(CountOf(w.journal, "car<-gate"), 2);
    EXPECT_EQ(CountOf(w.journal, "gate<-car"), 2);
}

TEST(TriggerLifecycle, ADeactivatedObjectGetsNoContactsUntilActivatedAgain) {
    PhysicsWorld w;
    SceneObject& coin = w.Box("coin", {0, 0}, {1, 1}, true, false);
    SceneObject& car = w.Box("car", {-3, 0}, {0.5f, 0.5f}, false, true);
    auto* rb = car.GetComponent<Rigidbody2D>();
    coin.SetActive(false);
    w.Ticks(1);
    rb->MovePosition({0, 0});
    w.Ticks(3);
    EXPECT_TRUE(w.journal.empty());

    // Swaps which of the two is inactive; the journal has to stay empty until both are active in
    // the same step.
    car.SetActive(false);
    coin.SetActive(true);
    w.Ticks(3);
    EXPECT_TRUE(w.journal.empty()) << "the car is inactive now";

    car.SetActive(true);
    w.Ticks(3);
    std::sort(w.journal.begin(), w.journal.end());
    EXPECT_EQ(w.journal, (Journal{"car<-coin", "coin<-car"}));
}

TEST(TriggerLifecycle, AColliderDisabledByAnEarlierContactOfTheSameStepIsSkipped) {
    PhysicsWorld w;
    // The first car to reach the gate closes it; a second car arriving in the same step meets nothing.
    SceneObject& gate = w.scene().CreateObject("gate");
    auto& box = gate.AddComponent<BoxCollider2D>();
    box.SetIsTrigger(true);
    int gateContacts = 0;
    gate.AddComponent<ContactLog>(w.journal, [&](Collider2D&) {
        ++gateContacts;
        // Runs while the step's contacts are being handed out, so a contact for the second car may
        // already be waiting and must be dropped.
        box.SetEnabled(false);
    });
    // Whichever side of the first contact runs first, that contact still reaches both.
    Rigidbody2D* cars[2];
    for (int i = 0; i < 2; ++i)
        cars[i] = w.Box("car" + std::to_string(i), {-3, i * 0.2f}, {0.5f, 0.5f}, false, true)
                      .GetComponent<Rigidbody2D>();
    w.Ticks(1);
    // Each keeps its own y (0 and 0.2), so both would overlap the gate in the same step.
    for (Rigidbody2D* rb : cars) rb->MovePosition({0, rb->position().y});
    w.Ticks(3);
    EXPECT_EQ(gateContacts, 1);
    // Which car comes first is left open; only the sum is fixed.
    EXPECT_EQ(CountOf(w.journal, "car0<-gate") + CountOf(w.journal, "car1<-gate"), 1);
}

TEST(TriggerLifecycle, AnObjectSpawnedOverlappingFromAContactReportsInTheNextStep) {
    PhysicsWorld w;
    PhysicsWorld* world = &w;
    bool spawned = false;
    SceneObject& spawner = w.Box("spawner", {0, 0}, {1, 1}, true, false);
    spawner.GetComponent<ContactLog>()->SetOnEnter([&](Collider2D&) {
        if (spawned) return;
        spawned = true;
        world->Box("spawned", {3, 0}, {1, 1}, true, false);  // over the car's landing spot
    });
    SceneObject& car = w.Box("car", {0, 0}, {0.5f, 0.5f}, false, true);
    w.Ticks(1);
    ASSERT_TRUE(spawned);
    // Moves the car onto the new box, which was 3 away when it was spawned, so this overlap starts
    // now.
    car.GetComponent<Rigidbody2D>()->MovePosition({3, 0});
    w.Ticks(2);
    EXPECT_EQ(CountOf(w.journal, "car<-spawned"), 1);
    EXPECT_EQ(CountOf(w.journal, "spawned<-car"), 1);
}

TEST(TriggerLifecycle, DestroyingTheOtherObjectFromAContactIsSafe) {
    for (bool immediate : {false, true}) {
        SCOPED_TRACE(immediate ? "DestroyImmediate" : "Destroy");
        PhysicsWorld w;
        Engine& e = w.engine();
        // Two pickups under one car in the same step, each taken by whichever contact comes first.
        for (const char* name : {"star", "coin"}) w.Box(name, {0, 0}, {1, 1}, true, false);
        SceneObject& car = w.Box("car", {0.2f, 0}, {0.5f, 0.5f}, false, true);
        int pickups = 0;
        car.GetComponent<ContactLog>()->SetOnEnter([&](Collider2D& other) {
            ++pickups;
            if (immediate)
                e.DestroyImmediate(other.gameObject());
            else
                e.Destroy(other.gameObject());
        });
        w.Ticks(3);
        // Two means that destroying the first pickup neither lost the second contact nor repeated
        // its own.
        EXPECT_EQ(pickups, 2);
        EXPECT_EQ(e.Find("star"), nullptr);
        EXPECT_EQ(e.Find("coin"), nullptr);
        // The car goes on meeting things after the pickups left the world.
        w.Box("gate", {3, 0}, {1, 1}, true, false);
        car.GetComponent<Rigidbody2D>()->MovePosition({3, 0});
        w.Ticks(2);
        EXPECT_EQ(CountOf(w.journal, "car<-gate"), 1);
    }
}

TEST(TriggerLifecycle, ScalingRebuildsTheShapeWithoutReportingAKnownOverlapAgain) {
    PhysicsWorld w;
    SceneObject& level = w.scene().CreateObject("level");
    w.Box("water", {0, 0}, {1, 1}, true, false, &level);
    w.Box("near", {0.4f, 0}, {0.1f, 0.1f}, false, true);
    w.Box("far", {1.5f, 0}, {0.1f, 0.1f}, false, true);
    w.Ticks(2);
    // The water reaches x = 0.5, so it holds near at 0.4, while far starts at 1.45.
    ASSERT_EQ(CountOf(w.journal, "near<-water"), 1);
    ASSERT_EQ(CountOf(w.journal, "far<-water"), 0);

    // Only the parent is scaled, and the child's collider has to follow: half of 1 * 4 is 2, which
    // now covers far at 1.5.
    level.transform().SetLocalScale({4, 1, 1});  // the water now reaches x = 2
    w.Ticks(2);
    EXPECT_EQ(CountOf(w.journal, "far<-water"), 1);
    EXPECT_EQ(CountOf(w.journal, "near<-water"), 1) << "the overlap held through the rebuild";
}

TEST(TriggerLifecycle, ARigidbodyAddedAfterItsColliderTakesItOver) {
    PhysicsWorld w;
    w.Box("gate", {0, 0}, {1, 1}, true, false);
    SceneObject& car = w.Box("car", {0, 0}, {0.5f, 0.5f}, false, false);
    w.Ticks(2);
    EXPECT_TRUE(w.journal.empty()) << "two static colliders never meet";
    // The collider was set up as static before this body existed, and it has to move over to the
    // new body for the pair to report.
    auto& rb = car.AddComponent<Rigidbody2D>();
    EXPECT_EQ(car.GetComponent<Collider2D>()->attachedRigidbody(), &rb);
    w.Ticks(2);
    EXPECT_EQ(CountOf(w.journal, "car<-gate"), 1);
}

TEST(PhysicsBadInput, NonFiniteMovesAndShapesWithoutAreaAreLoggedAndSkipped) {
    PhysicsWorld w;
    // Created before the boxes, so it also catches messages logged while they are being set up.
    LogCapture log;
    SceneObject& car = w.Box("car", {1, 2}, {0.5f, 0.5f}, false, true);
    w.Box("flat", {0, 0}, {0, 1}, true, false);
    SceneObject& scribble = w.scene().CreateObject("scribble");
    scribble.AddComponent<PolygonCollider2D>().SetPoints({{0, 0}, {1, 1}});
    w.Ticks(1);
    auto* rb = car.GetComponent<Rigidbody2D>();
    rb->MovePosition({std::nanf(""), 0});
    // The rejected target leaves no trace: the body stays at (1, 2) through this step.
    w.Ticks(1);
    EXPECT_EQ(rb->position(), (Vec2{1, 2}));
    EXPECT_TRUE(log.Contains("Rigidbody2D on 'car': MovePosition to (nan, 0) ignored"));
    EXPECT_TRUE(log.Contains("BoxCollider2D on 'flat' is too small"));
    EXPECT_TRUE(log.Contains("PolygonCollider2D on 'scribble' has fewer than 3 distinct corners"));
    EXPECT_TRUE(w.journal.empty());
}
