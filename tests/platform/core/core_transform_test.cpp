/*
 * Checks the arithmetic that turns local position, rotation and scale into world values and back,
 * and how the hierarchy changes when an object gets a new parent. Rotations are in degrees around
 * z, and poses are compared with a tolerance because they pass through float trigonometry. The
 * expected values are worked out by hand or taken from the pose set before reparenting.
 */
#include <gtest/gtest.h>

#include "platform/core/engine.h"
#include "platform/core/log.h"

using namespace engine;

namespace {
void ExpectNear(Vec3 a, Vec3 b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}
}  // namespace

TEST(Transform, WorldPoseComposesParentRotationScaleAndPosition) {
    Engine e;
    SceneObject& parent = e.activeScene().CreateObject("parent");
    parent.transform().SetLocalPosition({10, 5, 0});
    parent.transform().SetLocalRotation(90);
    parent.transform().SetLocalScale({2, 3, 1});
    SceneObject& child = parent.AddChild("child");
    child.transform().SetLocalPosition({1, 1, 0});
    // Scale first (2, 3), then 90 degrees counter-clockwise: (2, 3) -> (-3, 2), then move.
    ExpectNear(child.transform().position(), {7, 7, 0});
    EXPECT_NEAR(child.transform().rotation(), 90, 1e-4);
    ExpectNear(child.transform().lossyScale(), {2, 3, 1});
    // The inverse undoes the steps backwards: (7, 7) - (10, 5) = (-3, 2), turned by -90 degrees
    // gives (2, 3), divided by the scale (2, 3) gives (1, 1).
    ExpectNear(parent.transform().InverseTransformPoint(child.transform().position()), {1, 1, 0});
}

TEST(Transform, SetParentKeepsWorldPose) {
    Engine e;
    SceneObject& a = e.activeScene().CreateObject("a");
    a.transform().SetLocalPosition({3, -2, 0});
    a.transform().SetLocalRotation(30);
    a.transform().SetLocalScale({2, 2, 1});
    SceneObject& b = e.activeScene().CreateObject("b");
    b.transform().SetPosition({5, 5, 0});
    b.transform().SetRotation(-45);
    b.SetParent(&a);
    ExpectNear(b.transform().position(), {5, 5, 0});
    EXPECT_NEAR(b.transform().rotation(), -45, 1e-3);
    // The parent scales by 2, so keeping a world scale of 1 means the local scale became 0.5.
    ExpectNear(b.transform().lossyScale(), {1, 1, 1});
    EXPECT_EQ(b.parent(), &a);
    b.SetParent(nullptr);
    ExpectNear(b.transform().position(), {5, 5, 0});
    EXPECT_EQ(e.activeScene().roots().size(), 2u);
}

TEST(Transform, PointRoundTripThroughNonUniformScale) {
    Engine e;
    SceneObject& a = e.activeScene().CreateObject("a");
    a.transform().SetLocalScale({0.5f, 4, 1});
    a.transform().SetLocalRotation(15);
    a.transform().SetLocalPosition({-1, 2, 0});
    Vec3 p{0.25f, -3, 0};
    ExpectNear(a.transform().InverseTransformPoint(a.transform().TransformPoint(p)), p);
}

TEST(Transform, ReparentingUnderOwnChildIsRefused) {
    Engine e;
    LogCapture log;
    SceneObject& a = e.activeScene().CreateObject("a");
    SceneObject& b = a.AddChild("b");
    // Accepting this would make a loop of a and b with no root above it.
    a.SetParent(&b);
    EXPECT_EQ(a.parent(), nullptr);
    EXPECT_EQ(b.parent(), &a);
    EXPECT_TRUE(log.Contains("SetParent refused"));
}
