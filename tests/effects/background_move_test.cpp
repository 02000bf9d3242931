#include "effects/background_move.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/scene.h"
#include "platform/render/camera.h"
#include "platform/render/render_module.h"
#include "platform/render/sprite_renderer.h"

namespace {

using engine::Vec3;

// A scene with a main camera at the origin showing x from -4 to 4 (size 8 on a 1:2 screen).
class BackgroundTest : public ::testing::Test {
  protected:
    BackgroundTest() {
        engine_.SetScreenSize(400, 800);
        engine_.RegisterScene(0, {"Backdrop", nullptr, [](engine::Scene&) {}});
        engine_.LoadSceneNow(0);
    }
    void AddCamera() {
        engine::SceneObject& o = scene().CreateObject("Main Camera");
        o.SetTag(engine::Camera::kMainCameraTag);
        o.transform().SetPosition({0, 0, -10});
        o.AddComponent<engine::Camera>().SetOrthographicSize(8);
    }
    engine::SceneObject& Object(const char* name, Vec3 at, float width = 0) {
        engine::SceneObject& o = scene().CreateObject(name);
        o.transform().SetPosition(at);
        if (width > 0) o.AddComponent<engine::SpriteRenderer>().SetSize({width, 2});
        return o;
    }
    engine::Scene& scene() { return engine_.activeScene(); }
    float X(const engine::SceneObject& o) const { return o.transform().position().x; }

    engine::Engine engine_;
    engine::RenderModule& render_ = engine_.AddModule<engine::RenderModule>(engine_);
};

// With the defaults (0.1 per physics tick, border 5) from 4.75: the third tick reaches 5.05, beyond 5,
// and jumps back to 4.75 within that tick; every step puts z at 0. Paused, it holds its place.
TEST_F(BackgroundTest, TheAnimatorDriftsPerPhysicsTickAndJumpsBackPastItsBorder) {
    engine::SceneObject& cloud = Object("Cloud", {4.75f, 1, 3});
    auto& drift = cloud.AddComponent<BackgroundAnimator>();
    engine_.Tick(0);  // starts the component; its physics ticks follow
    const float expected[] = {4.85f, 4.95f, 4.75f, 4.85f};
    for (float x : expected) {
        engine_.Tick(engine::Clock::kFixedDeltaTime);
        EXPECT_NEAR(X(cloud), x, 1e-5f);
        EXPECT_EQ(cloud.transform().position().z, 0);
        EXPECT_EQ(cloud.transform().position().y, 1);
    }
    drift.StopBackgroundAnimation();
    engine_.Tick(engine::Clock::kFixedDeltaTime);
    EXPECT_NEAR(X(cloud), 4.85f, 1e-5f);
    drift.StartBackgroundAnimation();
    engine_.Tick(engine::Clock::kFixedDeltaTime);
    EXPECT_NEAR(X(cloud), 4.95f, 1e-5f);
}

// Per frame tick for each entry: a negative step moves left for good; an object that starts beyond
// its border stays at its start; an entry without an object is logged and skipped.
TEST_F(BackgroundTest, TheCustomAnimatorMovesEachEntryByItsOwnStepAndBorder) {
    engine::SceneObject& left = Object("Left", {0, 0, 0});
    engine::SceneObject& beyond = Object("Beyond", {9, 0, 0});
    engine::SceneObject& holder = scene().CreateObject("Clouds");
    holder.SetActive(false);
    auto& drift = holder.AddComponent<CustomAnimator>();
    drift.backgrounds = {{&left, -0.5f, 2, 0}, {nullptr, 1, 2, 0}, {&beyond, 0.25f, 5, 0}};
    engine::LogCapture log;
    holder.SetActive(true);
    EXPECT_TRUE(log.Contains("background 1 has no object; it is skipped"));
    for (int frame = 1; frame <= 10; ++frame) {
        engine_.Tick();
        EXPECT_FLOAT_EQ(X(left), -0.5f * frame);
        EXPECT_FLOAT_EQ(X(beyond), 9);
    }
}

BackgroundMove& Strip(engine::Scene& scene, engine::SceneObject& one, engine::SceneObject& two, float speed) {
    engine::SceneObject& strip = scene.CreateObject("Strip");
    strip.SetActive(false);
    auto& move = strip.AddComponent<BackgroundMove>();
    move.spriteRenderer1 = &one;
    move.spriteRenderer2 = &two;
    move.speed = speed;
    strip.SetActive(true);  // the first step runs at once
    return move;
}

// Both copies out of view: after both moved left by one frame's step, the first goes to the second's
// x + width, then the second to the first's new x + width.
TEST_F(BackgroundTest, TheStripPutsACopyThatLeftTheViewBehindTheOther) {
    AddCamera();
    engine_.Tick(1.0f / 60);
    engine::SceneObject& one = Object("Copy1", {-20, 0, 0}, 10);
    engine::SceneObject& two = Object("Copy2", {-30, 0, 0}, 10);
    const BackgroundMove& move = Strip(scene(), one, two, 6);
    const float step = 6 * (1.0f / 60);
    EXPECT_FLOAT_EQ(move.spriteWidth, 10);
    EXPECT_FLOAT_EQ(X(one), -30 - step + 10);
    EXPECT_FLOAT_EQ(X(two), -30 - step + 20);
}

// In view, each step moves both copies by speed x that frame's step, and steps are 0.02 s apart at least.
TEST_F(BackgroundTest, TheStripStepsByTheFrameStepAtMostEveryTwoHundredthsOfASecond) {
    AddCamera();
    engine_.Tick(0.015f);
    engine::SceneObject& one = Object("Copy1", {0, 0, 0}, 10);
    engine::SceneObject& two = Object("Copy2", {10, 0, 0}, 10);
    Strip(scene(), one, two, 6);
    EXPECT_FLOAT_EQ(X(one), -0.09f);
    engine_.Tick(0.015f);  // 0.015 s since the step: it waits
    EXPECT_FLOAT_EQ(X(one), -0.09f);
    engine_.Tick(0.015f);
    EXPECT_FLOAT_EQ(X(one), -0.18f);
    EXPECT_FLOAT_EQ(X(two), 10 - 0.18f);
}

TEST_F(BackgroundTest, AStripWithoutCameraOrRendererStaysStillWithAWarning) {
    engine::SceneObject& one = Object("Copy1", {0, 0, 0}, 10);
    engine::SceneObject& two = Object("Copy2", {10, 0, 0});  // no renderer
    for (bool camera : {false, true}) {
        if (camera) AddCamera();
        engine::SceneObject& strip = scene().CreateObject("Strip");
        strip.SetActive(false);
        auto& move = strip.AddComponent<BackgroundMove>();
        move.spriteRenderer1 = &one;
        move.spriteRenderer2 = &two;
        engine::LogCapture log;
        strip.SetActive(true);
        engine_.TickFrames(5);
        EXPECT_TRUE(log.Contains(camera ? "copy 2 has no sprite renderer" : "no main camera"));
        EXPECT_EQ(X(one), 0);
        engine_.DestroyImmediate(strip);
    }
}

}  // namespace
