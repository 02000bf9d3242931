#pragma once
// The orthographic camera of the 2D world.
//
// The camera looks along +z: it usually sits at z = -10 and sees what lies between z + nearClipPlane and
// z + farClipPlane, as a 3D orthographic camera looking down +z does. It shows orthographicSize world
// units above and below its position and orthographicSize × aspect to either side; its rotation about z
// turns the view. Screen pixels have their origin at the bottom left with y up; viewport coordinates
// run from 0 at the left or bottom edge to 1 at the right or top edge. A screen or viewport point's z is
// the distance in front of the camera.
#include <array>
#include <cmath>

#include "platform/core/component.h"
#include "platform/core/math.h"

namespace engine {

class Engine;

// A plane n·p + distance = 0; points with n·p + distance >= 0 lie on its inner side.
struct Plane {
    Vec3 normal;
    float distance = 0;
    float GetDistanceToPoint(Vec3 p) const {
        return normal.x * p.x + normal.y * p.y + normal.z * p.z + distance;
    }
};

class Camera : public Component {
  public:
    static constexpr const char* kMainCameraTag = "MainCamera";

    // The enabled camera on an active object tagged "MainCamera" in the active scene (else the persistent
    // one), or null. Found in the scene (and remembered by the render module until it goes away).
    static Camera* main(Engine& engine);
    // The same search without the render module's memory.
    static Camera* FindMain(Engine& engine);

    float orthographicSize() const { return orthographicSize_; }
    void SetOrthographicSize(float halfHeightUnits) {
        orthographicSize_ = halfHeightUnits > 1e-4f ? halfHeightUnits : 1e-4f;
    }
    // Screen width / height, unless set explicitly.
    float aspect() const;
    void SetAspect(float widthOverHeight) { aspectOverride_ = widthOverHeight; }
    void ResetAspect() { aspectOverride_ = 0; }
    float nearClipPlane() const { return nearClipPlane_; }
    void SetNearClipPlane(float d) { nearClipPlane_ = d; }
    float farClipPlane() const { return farClipPlane_; }
    void SetFarClipPlane(float d) { farClipPlane_ = d; }
    Color backgroundColor() const { return backgroundColor_; }
    void SetBackgroundColor(Color c) { backgroundColor_ = c; }

    // The screen the camera draws to, in pixels.
    int pixelWidth() const;
    int pixelHeight() const;
    // Screen pixels per world unit: pixelHeight / (2 × orthographicSize).
    float pixelsPerUnit() const { return pixelHeight() / (2.0f * orthographicSize_); }

    Vec3 ScreenToWorldPoint(Vec3 screen) const;
    Vec3 WorldToScreenPoint(Vec3 world) const;
    Vec3 ViewportToWorldPoint(Vec3 viewport) const;
    Vec3 WorldToViewportPoint(Vec3 world) const;
    Vec3 ScreenToViewportPoint(Vec3 screen) const;
    Vec3 ViewportToScreenPoint(Vec3 viewport) const;

    // The axis-aligned world rectangle the camera sees (its view turned by the camera's rotation, boxed).
    Bounds viewBounds() const;
    // The six planes of the view volume in the order left, right, bottom, top, near, far; normals point
    // into the volume.
    std::array<Plane, 6> frustumPlanes() const;
    // True when the box lies inside the planes or crosses them (touching counts).
    static bool TestPlanesAABB(const std::array<Plane, 6>& planes, const Bounds& box);
    bool IsVisible(const Bounds& box) const { return TestPlanesAABB(frustumPlanes(), box); }

  private:
    float orthographicSize_ = 5;
    float aspectOverride_ = 0;
    float nearClipPlane_ = 0.3f;
    float farClipPlane_ = 1000;
    Color backgroundColor_ = Color::FromBytes(49, 77, 121);
};

}  // namespace engine
