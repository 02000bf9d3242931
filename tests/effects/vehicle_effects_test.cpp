// Placement of the effects that hang on a player car: smoke, dizziness marker, death and lose emotions,
// and the two shared helpers.
#include <gtest/gtest.h>

#include <cmath>

#include "effects/dizzy_vfx.h"
#include "effects/emotion_vfx.h"
#include "effects/helpers.h"
#include "effects/smoke_vfx.h"
#include "outcome/player_info.h"
#include "platform/core/engine.h"
#include "platform/core/scene.h"
#include "platform/render/sprite_renderer.h"

namespace {

constexpr float kEps = 1e-4f;

// A car as path following leaves it: its heading sets the rotation (heading - 90), its sprite flip and
// the orientation flags of its PlayerInfo.
struct Car {
    explicit Car(engine::Scene& scene) : object(scene.CreateObject("Vehicle")) {
        renderer = &object.AddComponent<engine::SpriteRenderer>();
        info = &object.AddComponent<PlayerInfo>();
        object.transform().SetPosition({3, -2, 0});
    }
    // Headings in degrees: 0 right, 90 up, 180 left, 270 down.
    void Head(float headingDegrees) {
        const engine::Vec2 d = engine::Rotate({1, 0}, headingDegrees);
        object.transform().SetRotation(headingDegrees - 90);
        if (std::fabs(d.x) > std::fabs(d.y)) {
            info->SetIsHorizontal(true);
            renderer->SetFlipX(d.x > 0);
            info->SetIsFlipX(d.x > 0);
        } else {
            info->SetIsHorizontal(false);
            renderer->SetFlipX(false);
            info->SetIsFlipY(d.y > 0);
        }
    }
    engine::SceneObject& object;
    engine::SpriteRenderer* renderer;
    PlayerInfo* info;
};

TEST(EffectHelpers, WrapAngleKeepsTheSignAndFoldsAbove180) {
    const std::pair<float, float> cases[] = {{270, -90}, {180, 180},  {-270, -270}, {0, 0},
                                             {360, 0},   {190, -170}, {540, 180},   {-90, -90}};
    for (auto [in, out] : cases) EXPECT_FLOAT_EQ(Util::Helpers::WrapAngle(in), out) << in;
}

TEST(EffectHelpers, SetAlphaColorReplacesOnlyTheAlpha) {
    const engine::Color c = Util::Helpers::SetAlphaColor({0.2f, 0.4f, 0.6f, 1}, 0.25f);
    EXPECT_EQ(c, (engine::Color{0.2f, 0.4f, 0.6f, 0.25f}));
}

TEST(SmokeVFX, SitsBehindTheTailOfTheSidewaysPicture) {
    struct Case {
        float heading;
        float x;
        engine::Vec3 scale;
    };
    const Case cases[] = {
        {180, -0.1f, {1, -1, 1}},  // left: the horizontal picture unmirrored
        {0, 0.1f, {1, 1, 1}},      // right: mirrored
        {90, 0, {1, 1, 1}},        // up
        {270, 0, {1, 1, 1}},       // down
    };
    for (const Case& c : cases) {
        engine::Engine engine;
        Car car(engine.activeScene());
        engine::SceneObject& smoke = car.object.AddChild("Smoke");
        smoke.transform().SetLocalPosition({0.4f, -0.45f, 0.5f});
        smoke.AddComponent<SmokeVFX>();
        car.Head(c.heading);
        engine.Tick();
        const engine::Vec3 local = smoke.transform().localPosition();
        EXPECT_NEAR(local.x, c.x, kEps) << c.heading;
        EXPECT_NEAR(local.y, -0.45f, kEps) << c.heading;
        EXPECT_NEAR(local.z, 0.5f, kEps) << c.heading;
        EXPECT_EQ(smoke.transform().localScale(), c.scale) << c.heading;
    }
}

TEST(SmokeVFX, FollowsTheCarAsItTurns) {
    engine::Engine engine;
    Car car(engine.activeScene());
    engine::SceneObject& smoke = car.object.AddChild("Smoke");
    smoke.AddComponent<SmokeVFX>();
    car.Head(180);
    engine.Tick();
    EXPECT_NEAR(smoke.transform().localPosition().x, -0.1f, kEps);
    car.Head(0);
    engine.Tick();
    EXPECT_NEAR(smoke.transform().localPosition().x, 0.1f, kEps);
    EXPECT_EQ(smoke.transform().localScale(), (engine::Vec3{1, 1, 1}));
}

TEST(DizzyVFX, TurnsAndShiftsEachTimeItIsShown) {
    engine::Engine engine;
    Car car(engine.activeScene());
    engine::SceneObject& dizzy = car.object.AddChild("Dizzy");
    dizzy.transform().SetLocalPosition({0.3f, 0.5f, 0});
    dizzy.SetActive(false);
    auto& vfx = dizzy.AddComponent<DizzyVFX>();
    auto show = [&](float heading) {
        car.Head(heading);
        vfx.SetActive(false);
        vfx.SetActive(true);
        return dizzy.transform().localPosition();
    };

    engine::Vec3 p = show(0);  // right: x kept
    EXPECT_NEAR(p.x, 0.3f, kEps);
    EXPECT_NEAR(dizzy.transform().localRotation(), 90, kEps);
    p = show(180);  // left: x mirrored on every showing
    EXPECT_NEAR(p.x, -0.3f, kEps);
    p = show(180);
    EXPECT_NEAR(p.x, 0.3f, kEps);
    p = show(90);  // up: centred, upright in the car's frame
    EXPECT_NEAR(p.x, 0, kEps);
    EXPECT_NEAR(dizzy.transform().localRotation(), 0, kEps);
    EXPECT_NEAR(p.y, 0.5f, kEps);
    vfx.SetActive(false);
    EXPECT_FALSE(dizzy.activeSelf());
}

// Spawns an emotion the way the contact rules do: upright in the world, at the anchor, under the car.
template <class Vfx>
engine::SceneObject& SpawnEmotion(engine::Engine& engine, Car& car, engine::Vec3 anchor, engine::Vec3 scale) {
    engine::TemplateRef t = engine.templates().Register("Emotion", [scale](engine::SceneObject& root) {
        root.transform().SetLocalScale(scale);
        root.AddComponent<Vfx>();
    });
    return *engine.activeScene().Instantiate(t, anchor, 0, &car.object);
}

struct EmotionCase {
    float heading;
    engine::Vec2 shift;  // in the car's frame
    float scaleX;
};

template <class Vfx>
void ExpectEmotionPlacement(const EmotionCase& c, engine::Vec3 authoredScale) {
    engine::Engine engine;
    Car car(engine.activeScene());
    car.Head(c.heading);
    const engine::Vec3 anchor{3.3f, -1.6f, 0};
    const engine::Vec3 before = car.object.transform().InverseTransformPoint(anchor);
    engine::SceneObject& emotion = SpawnEmotion<Vfx>(engine, car, anchor, authoredScale);
    const engine::Vec3 local = emotion.transform().localPosition();
    EXPECT_NEAR(local.x - before.x, c.shift.x, kEps) << c.heading;
    EXPECT_NEAR(local.y - before.y, c.shift.y, kEps) << c.heading;
    EXPECT_NEAR(emotion.transform().localScale().x, c.scaleX, kEps) << c.heading;
    EXPECT_NEAR(emotion.transform().localScale().y, authoredScale.y, kEps) << c.heading;
    // Placed once: showing it again moves nothing.
    emotion.SetActive(false);
    emotion.SetActive(true);
    EXPECT_EQ(emotion.transform().localPosition(), local) << c.heading;
}

TEST(DeathEmotionVFX, MovesOffTheAnchorByTheHeading) {
    const EmotionCase cases[] = {
        {0, {-0.25f, 0.15f}, -1},     // right
        {180, {0.25f, 0.15f}, 1},     // left
        {-30, {-0.25f, -0.15f}, -1},  // right and partly down: below instead of above
        {210, {0.25f, -0.15f}, 1},    // left and partly down
        {90, {-0.25f, 0}, 0.8f},      // up: the authored scale stays
        {270, {0.25f, 0}, 0.8f},      // down
    };
    for (const EmotionCase& c : cases) ExpectEmotionPlacement<DeathEmotionVFX>(c, {0.8f, 0.8f, 1});
}

TEST(LoseEmotionVFX, MovesOffTheAnchorByTheHeading) {
    const EmotionCase cases[] = {
        {0, {-0.2f, -0.1f}, -1},    // right
        {180, {0.2f, -0.1f}, 1},    // left
        {-30, {-0.2f, -0.1f}, -1},  // no angle test: always below
        {90, {-0.2f, 0}, 0.8f},     // up
        {270, {0.2f, 0}, 0.8f},     // down
    };
    for (const EmotionCase& c : cases) ExpectEmotionPlacement<LoseEmotionVFX>(c, {0.8f, 0.8f, 1});
}

}  // namespace
