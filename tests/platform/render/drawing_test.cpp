/*
 * Exercises sprites, baked layers, lines, trails and particles, each test on its own
 * HeadlessRender so that no scene state carries over. A test adds components to the active scene,
 * advances it with Tick or TickFrames, then reads either the draw records of the latest frame or
 * the component's own state. Bounds, sizes and line points are read straight after a change, while
 * draw order, trail points and particle motion are read after ticking. Frames last 1/60 s, and the
 * expected times and counts are worked out from that.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/assets/assets.h"
#include "platform/core/log.h"
#include "platform/render/line_renderer.h"
#include "platform/render/particle_emitter.h"
#include "platform/render/render_support.h"
#include "platform/render/sprite_renderer.h"
#include "platform/render/static_layer.h"
#include "platform/render/trail_renderer.h"

using namespace engine;

namespace {

SpriteRenderer& AddSprite(Engine& e, const char* name, Vec3 at, SceneObject* parent = nullptr) {
    SceneObject& o = e.activeScene().CreateObject(name, parent);
    o.transform().SetPosition(at);
    Sprite s = e.module<Assets>()->Placeholder();  // 64 x 64 px: 0.64 units
    return o.AddComponent<SpriteRenderer>(s);
}

// Keeps the draw order and any repeats, so comparing the result with a list of component addresses
// also fails when something is drawn twice or not at all.
std::vector<const void*> Sources(const std::vector<NullRenderBackend::Record>& records) {
    std::vector<const void*> out;
    for (auto& r : records) out.push_back(r.source);
    return out;
}

}  // namespace

TEST(RenderModule, DrawsByLayerThenOrderThenCreationAndSkipsWhatIsOutOfView) {
    test::HeadlessRender r;
    test::AddMainCamera(r.engine, 5);
    // Creation order differs from the expected draw order on purpose: "late" is made first but has
    // order 3, so creation alone would put it in the wrong place.
    SpriteRenderer& late = AddSprite(r.engine, "late", {0, 0, 0});
    SpriteRenderer& front = AddSprite(r.engine, "front", {0, 0, 0});
    SpriteRenderer& first = AddSprite(r.engine, "first", {0, 0, 0});
    SpriteRenderer& second = AddSprite(r.engine, "second", {0, 0, 0});
    SpriteRenderer& away = AddSprite(r.engine, "away", {40, 0, 0});
    SpriteRenderer& hidden = AddSprite(r.engine, "hidden", {0, 0, 0});
    front.SetSortingLayerName("Foreground");
    first.SetSortingOrder(-5);
    // The same order as "first", which leaves creation order to break the tie.
    second.SetSortingOrder(-5);
    late.SetSortingOrder(3);
    hidden.SetEnabled(false);

    r.engine.Tick();
    EXPECT_EQ(Sources(r.Drawn()), (std::vector<const void*>{&first, &second, &late, &front}));
    // Only "away" counts as culled; the disabled sprite is not drawn either but stays out of this
    // number.
    EXPECT_EQ(r.render.lastFrameStats().culled, 1);

    // Changing an order re-sorts; moving into view draws again.
    second.SetSortingOrder(-10);
    away.transform().SetPosition({1, 1, 0});
    hidden.SetEnabled(true);
    r.engine.Tick();
    // "away" and "hidden" share the default layer and order 0, so they come in creation order
    // between the negative orders and "late". "front" stays last because its layer outranks any
    // order.
    EXPECT_EQ(Sources(r.Drawn()), (std::vector<const void*>{&second, &first, &away, &hidden, &late, &front}));
}

TEST(RenderModule, UnknownSortingLayerNameWarnsAndKeepsTheLayer) {
    test::HeadlessRender r;
    SpriteRenderer& s = AddSprite(r.engine, "s", {});
    // Must exist before the call below, so that the warning is logged while it is listening.
    LogCapture log;
    EXPECT_FALSE(s.SetSortingLayerName("Nowhere"));
    EXPECT_EQ(s.sortingLayer(), 0);
    EXPECT_TRUE(log.Contains("Nowhere"));
}

TEST(SpriteRenderer, SizeAndBoundsFollowSpritePivotScaleAndRotation) {
    test::HeadlessRender r;
    // The game's car art is 64 px wide: 0.64 world units.
    Sprite car = r.render.assets().LoadSprite("Sprites/Cars/car_red_vertical");
    // The sizes below belong to the real art, so the test stops here if loading fell back to the
    // placeholder.
    ASSERT_FALSE(car.isPlaceholder());
    EXPECT_NEAR(car.worldSize().x, 0.64f, 1e-5);
    EXPECT_NEAR(car.worldSize().y, 1.12f, 1e-5);

    SceneObject& o = r.engine.activeScene().CreateObject("car");
    auto& sr = o.AddComponent<SpriteRenderer>(car);
    o.transform().SetPosition({2, 1, 0});
    o.transform().SetLocalScale({2, 0.5f, 1});
    // Scale multiplies each side: 0.64 * 2 = 1.28 and 1.12 * 0.5 = 0.56.
    EXPECT_NEAR(sr.worldSize().x, 1.28f, 1e-5);
    EXPECT_NEAR(sr.worldSize().y, 0.56f, 1e-5);
    Bounds b = sr.bounds();
    EXPECT_NEAR(b.center.x, 2, 1e-5);
    EXPECT_NEAR(b.size.x, 1.28f, 1e-5);

    // A quarter turn swaps the box's sides; an explicit size replaces the sprite's.
    o.transform().SetLocalRotation(90);
    EXPECT_NEAR(sr.bounds().size.x, 0.56f, 1e-4);
    EXPECT_NEAR(sr.bounds().size.y, 1.28f, 1e-4);
    o.transform().SetLocalRotation(0);
    sr.SetSize({1, 1});
    // The object's scale still applies to an explicit size: 1 * 2 = 2.
    EXPECT_NEAR(sr.bounds().size.x, 2, 1e-5);

    // A pivot at the bottom left puts the object's position at the box's corner.
    Sprite pivoted = car;
    pivoted.pivot = {0, 0};
    sr.SetSprite(pivoted);
    sr.ResetSize();
    o.transform().SetLocalScale({1, 1, 1});
    // The box now extends right and up from (2, 1). With the pivot in the middle, its left edge
    // would be at 2 - 0.32 = 1.68.
    EXPECT_NEAR(sr.bounds().min().x, 2, 1e-5);
    EXPECT_NEAR(sr.bounds().min().y, 1, 1e-5);
}

TEST(StaticLayer, BakesItsChildrenOnceAndDrawsThemAsOneQuad) {
    test::HeadlessRender r;
    test::AddMainCamera(r.engine, 5);
    SceneObject& root = r.engine.activeScene().CreateObject("map");
    auto& layer = root.AddComponent<StaticLayer>();
    AddSprite(r.engine, "a", {-1, 0, 0}, &root);
    AddSprite(r.engine, "b", {1, 2, 0}, &root).SetSortingOrder(4);
    SpriteRenderer& loose = AddSprite(r.engine, "loose", {0, -3, 0});
    // Counts the two children only; "loose" has no parent and keeps drawing by itself.
    EXPECT_EQ(layer.BakeChildren(), 2);
    // Half a sprite is 0.32, so the left edge is -1 - 0.32, and the top edge below is 2 + 0.32.
    EXPECT_NEAR(layer.localMin().x, -1.32f, 1e-5);
    EXPECT_NEAR(layer.localMax().y, 2.32f, 1e-5);

    r.engine.TickFrames(3);
    EXPECT_EQ(layer.bakeCount(), 1);
    // The children no longer draw themselves. Order 4 on "b" does not lift the layer above
    // "loose", which was created after it.
    EXPECT_EQ(Sources(r.Drawn()), (std::vector<const void*>{&layer, &loose}));

    // Scaling the layer's object (a level fitted to the screen) moves the baked picture with it.
    root.transform().SetLocalScale({2, 1, 1});
    // Read before any tick: -1.32 * 2 = -2.64.
    EXPECT_NEAR(layer.bounds().min().x, -2.64f, 1e-4);
    layer.MarkDirty();
    r.engine.Tick();
    // Exactly one more bake, for the scaling and the dirty mark together.
    EXPECT_EQ(layer.bakeCount(), 2);
}

TEST(LineRenderer, PositionsGrowShrinkAndIgnoreIndicesOutOfRange) {
    test::HeadlessRender r;
    auto& line = r.engine.activeScene().CreateObject("line").AddComponent<LineRenderer>();
    line.SetPositionCount(2);
    line.SetPosition(1, {3, 4, 0});
    // Past the two existing points, so it neither stores a value nor grows the line, as the checks
    // below show.
    line.SetPosition(5, {9, 9, 9});
    line.SetPositionCount(4);
    EXPECT_EQ(line.positionCount(), 4);
    EXPECT_EQ(line.GetPosition(3), (Vec3{3, 4, 0}));  // new points copy the last one
    // Reading out of range gives a zero vector rather than the nearest point.
    EXPECT_EQ(line.GetPosition(-1), (Vec3{}));
    line.SetPositionCount(1);
    EXPECT_EQ(line.positions(), (std::vector<Vec3>{{0, 0, 0}}));

    line.SetColors({1, 0, 0, 1}, {0, 0, 1, 0});
    // Alpha is blended along with the colour: halfway from 1 to 0 is 0.5 for both red and alpha.
    Color mid = line.ColorAt(0.5f);
    EXPECT_NEAR(mid.r, 0.5f, 1e-6);
    EXPECT_NEAR(mid.a, 0.5f, 1e-6);

    // A strip in its object's frame moves with the object.
    line.SetPositions({{0, 0, 0}, {1, 0, 0}});
    line.SetUseWorldSpace(false);
    line.transform().SetPosition({10, 0, 0});
    // The middle of the points, 0.5, plus the object's 10.
    EXPECT_NEAR(line.bounds().center.x, 10.5f, 1e-5);
}

// A line left as it is draws the stroke it built before; whatever the stroke depends on, changed, has
// it built again, the same as a line set up that way from the start draws.
TEST(LineRenderer, DrawsAsBuiltFromScratchAfterEachChange) {
    test::HeadlessRender r;
    Camera& cam = test::AddMainCamera(r.engine, 5);
    using Change = void (*)(LineRenderer&, Camera&);
    // The changes add up: each one acts on the state left by those before it, so their order
    // matters.
    const struct {
        const char* what;
        Change change;
    } changes[] = {
        {"as set up", [](LineRenderer&, Camera&) {}},
        {"a point moved",
         [](LineRenderer& l, Camera&) {
             l.SetPosition(1, {2, 1.5f, 0});
         }},
        {"a point added",
         [](LineRenderer& l, Camera&) {
             l.SetPositions({{-2, -1, 0}, {2, 1.5f, 0}, {3, -2, 0}});
         }},
        {"wider", [](LineRenderer& l, Camera&) { l.SetWidth(0.4f); }},
        {"another colour",
         [](LineRenderer& l, Camera&) {
             l.SetColors({0, 1, 0, 1}, {0, 1, 0, 1});
         }},
        {"drawn smooth", [](LineRenderer& l, Camera&) { l.SetSmooth(true); }},
        {"in its object's frame, moved",
         [](LineRenderer& l, Camera&) {
             l.SetUseWorldSpace(false);
             l.transform().SetPosition({0.5f, 0, 0});
         }},
        {"the camera moved",
         [](LineRenderer&, Camera& c) {
             c.transform().SetPosition({1, 0, -10});
         }},
    };
    auto setUp = [](LineRenderer& l) {
        l.SetPositions({{-2, -1, 0}, {2, 1, 0}});
        l.SetWidth(0.2f);
        l.SetColors({1, 0, 0, 1}, {1, 0, 0, 1});
    };
    // Lives through all the rounds, so a stroke it wrongly reused would show against the new line
    // made in each round.
    auto& kept = r.engine.activeScene().CreateObject("kept").AddComponent<LineRenderer>();
    setUp(kept);
    NullRenderBackend::Record before{};
    for (size_t i = 0; i < std::size(changes); ++i) {
        changes[i].change(kept, cam);
        auto& fresh = r.engine.activeScene().CreateObject("fresh").AddComponent<LineRenderer>();
        setUp(fresh);
        // Replays every change so far. The camera is shared and gets the current change a second
        // time, so a change must set absolute values, never add to the old ones.
        for (size_t k = 0; k <= i; ++k) changes[k].change(fresh, cam);
        r.engine.Tick();
        const auto& drawn = r.Drawn();
        auto of = [&](const LineRenderer& l) {
            auto it = std::find_if(drawn.begin(), drawn.end(), [&](auto& d) { return d.source == &l; });
            // A line that was not drawn gives an empty record. Two of those would match each
            // other, but from the second round on the comparison with the previous record would
            // fail.
            return it != drawn.end() ? *it : NullRenderBackend::Record{};
        };
        const NullRenderBackend::Record a = of(kept), b = of(fresh);
        EXPECT_EQ(a.min, b.min) << changes[i].what;
        EXPECT_EQ(a.max, b.max) << changes[i].what;
        EXPECT_EQ(a.color, b.color) << changes[i].what;
        EXPECT_EQ(a.triangles, b.triangles) << changes[i].what;
        // Guards against a change with no visible effect, for which matching records would prove
        // nothing. The first round has no earlier picture to compare with.
        const bool same = a.min == before.min && a.max == before.max && a.color == before.color &&
                          a.triangles == before.triangles;
        if (i > 0) {
            EXPECT_FALSE(same) << changes[i].what << ": the line must look different";
        }
        before = a;
        // Leaves "kept" as the only line before the next round adds its own.
        r.engine.Destroy(fresh.gameObject());
    }
}

TEST(TrailRenderer, DropsPointsAsItMovesAndForgetsThemAfterItsTime) {
    test::HeadlessRender r;
    SceneObject& o = r.engine.activeScene().CreateObject("car");
    auto& trail = o.AddComponent<TrailRenderer>();
    trail.SetTime(0.1f);  // six frames of 1/60 s
    trail.SetMinVertexDistance(0.05f);
    // Each step of 0.1 exceeds the minimum distance of 0.05, so every tick adds a point, and four
    // frames are too few for the first to expire.
    for (int i = 0; i < 4; ++i) {
        o.transform().SetPosition({i * 0.1f, 0, 0});
        r.engine.Tick();
    }
    EXPECT_EQ(trail.positionCount(), 4);
    r.engine.Tick();  // standing still drops nothing
    EXPECT_EQ(trail.positionCount(), 4);
    // Ten frames are about 0.17 s, longer than the 0.1 s a point lasts.
    r.engine.TickFrames(10);
    EXPECT_EQ(trail.positionCount(), 1);  // the old points are gone; only the spot it stands on is left
    trail.Clear();
    EXPECT_EQ(trail.positionCount(), 0);
}

TEST(ParticleEmitter, BurstFliesInItsConeFallsAndDiesOut) {
    test::HeadlessRender r;
    SceneObject& o = r.engine.activeScene().CreateObject("fx");
    auto& fx = o.AddComponent<ParticleEmitter>();
    ParticleSettings s;
    s.burstCount = 40;
    s.spreadDegrees = 20;  // a narrow cone round the emitter's up direction
    s.minSpeed = 4;
    s.maxSpeed = 6;
    s.gravity = 10;
    s.minLifetime = s.maxLifetime = 0.5f;
    s.palette = {{1, 0, 0, 1}, {0, 0, 1, 1}};
    s.endColor = {1, 1, 1, 0};
    fx.SetSettings(s);
    fx.Play();
    // The burst is there as soon as Play returns, before any tick.
    ASSERT_EQ(fx.particleCount(), 40);
    EXPECT_TRUE(fx.isPlaying());
    for (auto& p : fx.particles()) {
        // The 20 degrees are the full cone, 10 to each side: the slowest particle at the edge
        // rises at 4 * cos(10°), about 3.94, and the fastest drifts sideways at 6 * sin(10°),
        // about 1.04.
        EXPECT_GT(p.velocity.y, 3.9f);
        EXPECT_LT(std::abs(p.velocity.x), 6 * std::sin(10 * kDeg2Rad) + 1e-4f);
        EXPECT_TRUE(p.startColor == (Color{1, 0, 0, 1}) || p.startColor == (Color{0, 0, 1, 1}));
    }
    float vy0 = fx.particles()[0].velocity.y;
    r.engine.TickFrames(6);  // 0.1 s: gravity took 1 unit/s
    EXPECT_NEAR(fx.particles()[0].velocity.y, vy0 - 1.0f, 1e-3);
    // After 0.1 s of a 0.5 s life, a fifth of the fade from alpha 1 to 0 is done.
    EXPECT_NEAR(fx.ColorOf(fx.particles()[0]).a, 0.8f, 1e-3);
    // 36 frames in all are 0.6 s, past every particle's 0.5 s.
    r.engine.TickFrames(30);
    EXPECT_EQ(fx.particleCount(), 0);
    EXPECT_FALSE(fx.isPlaying());
}

TEST(ParticleEmitter, SteadyRateRunsForItsDurationAndStopLetsParticlesLiveOut) {
    test::HeadlessRender r;
    auto& fx = r.engine.activeScene().CreateObject("smoke").AddComponent<ParticleEmitter>();
    ParticleSettings s;
    s.burstCount = 0;
    s.emissionRate = 60;
    s.durationSeconds = 0.25f;
    // Far longer than the test runs, so the particle count equals the number emitted.
    s.minLifetime = s.maxLifetime = 10;
    fx.SetSettings(s);
    fx.Play();
    r.engine.TickFrames(30);
    EXPECT_FALSE(fx.isEmitting());
    // 60 per second for 0.25 s makes 15, though 30 frames last 0.5 s. The margin of one allows for
    // the frame in which the duration ends.
    EXPECT_NEAR(fx.particleCount(), 15, 1);

    fx.settings().durationSeconds = 0;
    fx.Play();
    r.engine.TickFrames(6);
    fx.Stop();
    int alive = fx.particleCount();
    r.engine.TickFrames(6);
    EXPECT_EQ(fx.particleCount(), alive);
    // Playing lasts as long as particles are alive, even though emission has stopped.
    EXPECT_TRUE(fx.isPlaying());
}
