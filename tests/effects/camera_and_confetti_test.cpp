// The camera shake and the win confetti.
#include <gtest/gtest.h>

#include <cmath>

#include "effects/camera_shake.h"
#include "effects/particle_manager.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/scene.h"
#include "platform/render/camera.h"
#include "platform/render/particle_emitter.h"

namespace {

// Starts routines on behalf of a test, as a car's contact rules start a shake on themselves.
class Starter : public engine::Component {};

// A camera at rest at (1, 2, -10) and a separate "Car" object that runs the shake routines, so a
// shake moves one object while its routine belongs to another. The raw pointers refer to
// components in the engine's scene and are good only while the engine lives.
struct ShakeWorld {
    ShakeWorld() {
        engine::SceneObject& cameraObject = engine.activeScene().CreateObject("Main Camera");
        cameraObject.transform().SetPosition({1, 2, -10});
        shake = &cameraObject.AddComponent<CameraShake>();
        // Comes after SetPosition, since the position held at this point is the rest the tests
        // expect the camera to return to.
        shake->InitializeOriginalPosition();
        starter = &engine.activeScene().CreateObject("Car").AddComponent<Starter>();
    }
    engine::Vec3 cameraPosition() const { return shake->transform().localPosition(); }
    engine::Engine engine;
    CameraShake* shake = nullptr;
    Starter* starter = nullptr;
};

TEST(CameraShake, StaysWithinTheMagnitudeAndReturnsExactlyToRest) {
    ShakeWorld w;
    // Shake is static and is given no camera, so the test first makes sure that the shared
    // instance is this world's.
    ASSERT_EQ(CameraShake::Instance(), w.shake);
    w.starter->StartRoutine(CameraShake::Shake(0.3f, 0.055f));
    EXPECT_TRUE(w.shake->isShaking);
    int displaced = 0;
    double shakingFor = 0;
    // The one-second limit ends the loop even if the flag never clears; the duration check below
    // then fails instead of the test hanging.
    while (w.shake->isShaking && shakingFor < 1) {
        const engine::Vec3 p = w.cameraPosition();
        EXPECT_LE(std::fabs(p.x - 1), 0.055f + 1e-6f);
        EXPECT_LE(std::fabs(p.y - 2), 0.055f + 1e-6f);
        EXPECT_FLOAT_EQ(p.z, -10);
        // Adds 1 for each sample off the rest position. A 0.3 s shake spans about 18 ticks of 1/60
        // s, so more than 10 must be displaced.
        displaced += p.x != 1 || p.y != 2;
        w.engine.Tick();
        shakingFor += w.engine.clock().deltaTime();
    }
    EXPECT_GT(displaced, 10);
    EXPECT_NEAR(shakingFor, 0.3, 2.0 / 60);
    EXPECT_FALSE(w.shake->isShaking);
    EXPECT_EQ(w.cameraPosition(), (engine::Vec3{1, 2, -10}));
}

TEST(CameraShake, TheFirstOfTwoOverlappingShakesToEndClearsTheFlag) {
    ShakeWorld w;
    w.starter->StartRoutine(CameraShake::Shake(0.3f, 0.05f));
    w.starter->StartRoutine(CameraShake::Shake(0.1f, 0.05f));
    for (int i = 0; i < 10; ++i) w.engine.Tick();  // 1/6 s: the short one is over
    EXPECT_FALSE(w.shake->isShaking);
    // Thirteen ticks are about 0.22 s, still inside the 0.3 s shake; the 20 after them bring the
    // total to 0.55 s, well past its end.
    for (int i = 0; i < 3; ++i) w.engine.Tick();
    EXPECT_NE(w.cameraPosition(), (engine::Vec3{1, 2, -10}));  // the long one still moves it
    for (int i = 0; i < 20; ++i) w.engine.Tick();
    EXPECT_EQ(w.cameraPosition(), (engine::Vec3{1, 2, -10}));
}

TEST(CameraShake, ASecondShakerRemovesItself) {
    ShakeWorld w;
    engine::SceneObject& other = w.engine.activeScene().CreateObject("Second Camera");
    other.AddComponent<CameraShake>();
    // The lookup comes after a tick, so the removal need not be immediate.
    w.engine.Tick();
    EXPECT_EQ(CameraShake::Instance(), w.shake);
    EXPECT_EQ(w.engine.Find("Second Camera"), nullptr);
}

// The view is 16 units high and 16 * 450 / 800 = 9 wide. Around the camera at (0.5, -1) it spans x
// from -4 to 5 and y from -9 to 7.
struct ConfettiWorld {
    ConfettiWorld() {
        engine.SetScreenSize(450, 800);
        engine::SceneObject& cameraObject = engine.activeScene().CreateObject("Main Camera");
        cameraObject.SetTag(engine::Camera::kMainCameraTag);
        cameraObject.transform().SetPosition({0.5f, -1, -10});
        camera = &cameraObject.AddComponent<engine::Camera>();
        camera->SetOrthographicSize(8);
        auto emitter = engine.templates().Register("Confetti", [](engine::SceneObject& root) {
            root.AddComponent<engine::ParticleEmitter>().settings().burstCount = 5;
        });
        engine::SceneObject& o = engine.activeScene().CreateObject("ParticleManager");
        // Kept inactive until both templates are assigned, so the manager never becomes active
        // without them.
        o.SetActive(false);
        manager = &o.AddComponent<ParticleManager>();
        manager->particleWinLeftTemplate = emitter;
        manager->particleWinRightTemplate = emitter;
        o.SetActive(true);
    }
    engine::Engine engine;
    engine::Camera* camera = nullptr;
    ParticleManager* manager = nullptr;
};

TEST(ParticleManager, PlacesBothEmittersLowOnTheScreenEdgesAndFiresThemOnAWin) {
    ConfettiWorld w;
    w.manager->InstantiateParticleSystems();
    engine::ParticleEmitter* left = w.manager->particleWinLeft.get();
    engine::ParticleEmitter* right = w.manager->particleWinRight.get();
    ASSERT_TRUE(left && right);
    // Viewport height 0.2 is y = -9 + 0.2 * 16 = -5.8, so the emitters belong near (-4, -5.8) and
    // (5, -5.8).
    const engine::Vec3 expectLeft = w.camera->ViewportToWorldPoint({0, 0.2f, w.camera->nearClipPlane()});
    const engine::Vec3 expectRight = w.camera->ViewportToWorldPoint({1, 0.2f, w.camera->nearClipPlane()});
    EXPECT_NEAR(left->transform().position().x, expectLeft.x, 1e-4f);
    EXPECT_NEAR(left->transform().position().y, expectLeft.y, 1e-4f);
    EXPECT_NEAR(right->transform().position().x, expectRight.x, 1e-4f);
    EXPECT_LT(left->transform().position().y, -1);  // below the camera's centre
    EXPECT_EQ(left->gameObject().parent(), &w.manager->gameObject());
    EXPECT_FALSE(left->isPlaying());

    ParticleManager::PlayParticleWinSystems();
    // No tick has run since the call, so the whole burst must come out at once.
    EXPECT_EQ(left->particleCount(), 5);
    EXPECT_EQ(right->particleCount(), 5);

    ParticleManager::DestroyParticleWinSystems();
    w.engine.Tick();
    // Checked through the manager's own handles, because the raw pointers left and right can't
    // tell that their objects are gone.
    EXPECT_FALSE(w.manager->particleWinLeft);
    EXPECT_FALSE(w.manager->particleWinRight);
}

// Passes only if no manager from an earlier test is still reachable. The two calls together leave
// a single line, so one of them stays silent when there is no manager.
TEST(ParticleManager, WithoutAManagerAWinLogsAndGoesOn) {
    engine::Engine engine;
    engine::LogCapture log;
    ParticleManager::PlayParticleWinSystems();
    ParticleManager::DestroyParticleWinSystems();
    EXPECT_EQ(log.Count(engine::LogLevel::Error, "No instance of ParticleSystemController found."), 1);
    EXPECT_EQ(log.Lines().size(), 1u);
}

}  // namespace
