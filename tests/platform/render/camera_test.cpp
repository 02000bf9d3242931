/*
 * Checks the camera's geometry against numbers worked out by hand: conversions between screen,
 * viewport and world, the view under rotation, the six planes that bound it, and the lookup of the
 * main camera. The geometry tests need just an Engine whose screen size is set, since aspect and
 * pixels per unit follow from that size and the orthographic size. The z of a screen or viewport
 * point is a distance in front of the camera, so a camera at z -10 maps depth 10 to world z 0.
 */
#include <gtest/gtest.h>

#include "platform/render/camera.h"
#include "platform/render/render_support.h"

using namespace engine;

namespace {

void ExpectNear(Vec3 got, Vec3 want, float tol = 1e-4f) {
    EXPECT_NEAR(got.x, want.x, tol);
    EXPECT_NEAR(got.y, want.y, tol);
    EXPECT_NEAR(got.z, want.z, tol);
}

}  // namespace

// Orthographic size 5 shows 10 units of height; the width follows the screen's shape.
TEST(Camera, ConvertsScreenAndViewportPointsBothWaysAtTwoScreenShapes) {
    struct Case {
        int w, h;
        float halfWidth;  // 5 × aspect
    };
    // Both screens are 800 px high, so both give 800 / 10 = 80 px per unit, and just the half
    // width differs: 5 × 450 / 800 = 2.8125 against 5 × 600 / 800 = 3.75.
    for (Case c : {Case{450, 800, 2.8125f}, Case{600, 800, 3.75f}}) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        Engine e;
        e.SetScreenSize(c.w, c.h);
        Camera& cam = test::AddMainCamera(e, 5, {1, 2, -10});
        EXPECT_NEAR(cam.aspect(), static_cast<float>(c.w) / c.h, 1e-6);
        EXPECT_NEAR(cam.pixelsPerUnit(), 80.0f, 1e-4);

        ExpectNear(cam.ScreenToWorldPoint({0, 0, 0.3f}), {1 - c.halfWidth, -3, -9.7f});
        ExpectNear(cam.ScreenToWorldPoint({static_cast<float>(c.w), static_cast<float>(c.h), 10}),
                   {1 + c.halfWidth, 7, 0});
        ExpectNear(cam.ScreenToWorldPoint({c.w * 0.5f, c.h * 0.5f, 0}), {1, 2, -10});
        // 80 px per unit: one unit right and up of the centre.
        ExpectNear(cam.WorldToScreenPoint({2, 3, 0}), {c.w * 0.5f + 80, c.h * 0.5f + 80, 10});
        // A fifth of the way up a view that spans y -3 to 7 is -3 + 0.2 × 10 = -1.
        ExpectNear(cam.ViewportToWorldPoint({0, 0.2f, cam.nearClipPlane()}), {1 - c.halfWidth, -1, -9.7f});
        ExpectNear(cam.ViewportToWorldPoint({1, 0.2f, cam.nearClipPlane()}), {1 + c.halfWidth, -1, -9.7f});
        ExpectNear(cam.WorldToViewportPoint({1 + c.halfWidth, 7, 0}), {1, 1, 10});

        // The tolerance is looser because it is in pixels: a rounding error in world units grows
        // 80 times on the way back.
        for (Vec3 s : {Vec3{13, 700, 0.3f}, Vec3{c.w - 1.0f, 1, 5}})
            ExpectNear(cam.WorldToScreenPoint(cam.ScreenToWorldPoint(s)), s, 2e-3f);
    }
}

TEST(Camera, RotationTurnsTheViewAboutItsCentre) {
    Engine e;
    e.SetScreenSize(400, 400);
    Camera& cam = test::AddMainCamera(e, 5);
    cam.transform().SetRotation(90);
    // The screen's right edge now looks along world +y.
    ExpectNear(cam.ScreenToWorldPoint({400, 200, 0}), {0, 5, -10});
    // Five units at 400 / 10 = 40 px per unit are 200 px from the centre, which is the right edge.
    ExpectNear(cam.WorldToScreenPoint({0, 5, 0}), {400, 200, 10});
}

TEST(Camera, FrustumPlanesKeepWhatTheCameraSees) {
    Engine e;
    e.SetScreenSize(450, 800);
    Camera& cam = test::AddMainCamera(e, 5, {0, 0, -10});
    auto planes = cam.frustumPlanes();
    // Inward normals in the order left, right, bottom, top, near, far.
    EXPECT_NEAR(planes[0].GetDistanceToPoint({-2.8125f, 0, 0}), 0, 1e-4);
    EXPECT_GT(planes[0].normal.x, 0);
    EXPECT_LT(planes[1].normal.x, 0);
    EXPECT_GT(planes[2].normal.y, 0);
    EXPECT_LT(planes[3].normal.y, 0);
    EXPECT_NEAR(planes[4].GetDistanceToPoint({0, 0, -9.7f}), 0, 1e-4);
    // The far plane lies 1000 units in front of the camera, at -10 + 1000 = 990.
    EXPECT_NEAR(planes[5].GetDistanceToPoint({0, 0, 990}), 0, 1e-3);

    struct Case {
        const char* what;
        Bounds box;
        bool visible;
    };
    // Each box is a centre and a full size, not half extents: the one below the view reaches up to
    // -6 + 0.95 = -5.05 and just misses the edge at -5. A box that merely touches a plane counts
    // as visible, as 5.5 - 0.5 = 5 shows.
    const Case cases[] = {
        {"inside", {{0, 0, 0}, {1, 1, 0}}, true},
        {"crossing the right edge", {{3, 0, 0}, {1, 1, 0}}, true},
        {"touching the top edge", {{0, 5.5f, 0}, {1, 1, 0}}, true},
        {"left of the view", {{-3.5f, 0, 0}, {1, 1, 0}}, false},
        {"above the view", {{0, 6, 0}, {1, 1, 0}}, false},
        {"below the view", {{0, -6, 0}, {1, 1.9f, 0}}, false},
        {"behind the camera", {{0, 0, -12}, {1, 1, 1}}, false},
        {"beyond the far plane", {{0, 0, 2000}, {1, 1, 1}}, false},
        {"larger than the view", {{0, 0, 0}, {100, 100, 100}}, true},
    };
    for (const Case& c : cases) EXPECT_EQ(Camera::TestPlanesAABB(planes, c.box), c.visible) << c.what;
}

TEST(Camera, MainIsTheEnabledCameraTaggedMainCamera) {
    test::HeadlessRender r;
    Engine& e = r.engine;
    EXPECT_EQ(Camera::main(e), nullptr);
    SceneObject& other = e.activeScene().CreateObject("Other");
    other.AddComponent<Camera>();
    EXPECT_EQ(Camera::main(e), nullptr);  // untagged cameras do not count

    Camera& cam = test::AddMainCamera(e, 8.5f);
    EXPECT_EQ(Camera::main(e), &cam);
    cam.SetEnabled(false);
    EXPECT_EQ(Camera::main(e), nullptr);
    cam.SetEnabled(true);
    EXPECT_EQ(Camera::main(e), &cam);

    // The second camera is found as soon as the first one's object is destroyed, with no frame
    // stepped between.
    Camera& second = test::AddMainCamera(e, 3);
    e.DestroyImmediate(cam.gameObject());
    EXPECT_EQ(Camera::main(e), &second);
}
