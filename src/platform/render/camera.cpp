/*
 * Finds the main camera and converts points between screen pixels, viewport fractions and world
 * units. Screen conversions go through viewport space, so the world mapping and its inverse are
 * each written once. The view box and the six planes for visibility tests are built from the same
 * half sizes and rotation, worked out from the transform and screen at the time of the call.
 */
#include "platform/render/camera.h"

#include "platform/core/engine.h"
#include "platform/core/scene_object.h"
#include "platform/render/render_module.h"

namespace engine {

namespace {
Camera* FindMainIn(Scene& scene) {
    for (SceneObject* o : scene.FindGameObjectsWithTag(Camera::kMainCameraTag))
        for (Camera* c : o->GetComponents<Camera>())
            if (c->isActiveAndEnabled()) return c;
    return nullptr;
}
}  // namespace

Camera* Camera::main(Engine& engine) {
    // With a render module its answer is final, even null; the direct search runs only without
    // one.
    if (RenderModule* m = engine.module<RenderModule>()) return m->mainCamera();
    return FindMain(engine);
}

Camera* Camera::FindMain(Engine& engine) {
    if (Camera* c = FindMainIn(engine.activeScene())) return c;
    return FindMainIn(engine.persistentScene());
}

float Camera::aspect() const {
    // Zero or less means no override. Without a screen height the result is 1, which avoids
    // dividing by zero.
    if (aspectOverride_ > 0) return aspectOverride_;
    int h = pixelHeight();
    return h > 0 ? static_cast<float>(pixelWidth()) / static_cast<float>(h) : 1.0f;
}

int Camera::pixelWidth() const {
    return engine().screen().width;
}
int Camera::pixelHeight() const {
    return engine().screen().height;
}

Vec3 Camera::ScreenToWorldPoint(Vec3 screen) const {
    return ViewportToWorldPoint(ScreenToViewportPoint(screen));
}

Vec3 Camera::WorldToScreenPoint(Vec3 world) const {
    return ViewportToScreenPoint(WorldToViewportPoint(world));
}

Vec3 Camera::ScreenToViewportPoint(Vec3 screen) const {
    float w = static_cast<float>(pixelWidth()), h = static_cast<float>(pixelHeight());
    return {w > 0 ? screen.x / w : 0, h > 0 ? screen.y / h : 0, screen.z};
}

Vec3 Camera::ViewportToScreenPoint(Vec3 viewport) const {
    return {viewport.x * pixelWidth(), viewport.y * pixelHeight(), viewport.z};
}

Vec3 Camera::ViewportToWorldPoint(Vec3 viewport) const {
    Vec3 cam = transform().position();
    float halfH = orthographicSize_, halfW = orthographicSize_ * aspect();
    // Turns 0..1 into an offset from the view's centre: with size 5 and aspect 2, (1, 0.5) gives
    // (10, 0).
    Vec2 offset{(viewport.x - 0.5f) * 2.0f * halfW, (viewport.y - 0.5f) * 2.0f * halfH};
    Vec2 turned = Rotate(offset, transform().rotation());
    return {cam.x + turned.x, cam.y + turned.y, cam.z + viewport.z};
}

Vec3 Camera::WorldToViewportPoint(Vec3 world) const {
    Vec3 cam = transform().position();
    // Undoes ViewportToWorldPoint in reverse order, position first and then rotation, so the two
    // must change together.
    Vec2 local = Rotate(Vec2{world.x - cam.x, world.y - cam.y}, -transform().rotation());
    float halfH = orthographicSize_, halfW = orthographicSize_ * aspect();
    return {local.x / (2.0f * halfW) + 0.5f, local.y / (2.0f * halfH) + 0.5f, world.z - cam.z};
}

Bounds Camera::viewBounds() const {
    Vec3 cam = transform().position();
    float halfH = orthographicSize_, halfW = orthographicSize_ * aspect();
    float r = transform().rotation() * kDeg2Rad;
    float c = std::fabs(std::cos(r)), s = std::fabs(std::sin(r));
    // Absolute sine and cosine keep the half sizes positive at any angle: 10 by 5 turned 90
    // degrees becomes 5 by 10.
    Vec2 half{halfW * c + halfH * s, halfW * s + halfH * c};
    float depth = farClipPlane_ - nearClipPlane_;
    return {{cam.x, cam.y, cam.z + nearClipPlane_ + depth * 0.5f}, {half.x * 2, half.y * 2, depth}};
}

std::array<Plane, 6> Camera::frustumPlanes() const {
    Vec3 cam = transform().position();
    float halfH = orthographicSize_, halfW = orthographicSize_ * aspect();
    Vec2 right2 = Rotate(Vec2{1, 0}, transform().rotation());
    Vec3 right{right2.x, right2.y, 0}, up{-right2.y, right2.x, 0};
    auto dot = [](Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; };
    // For an unturned camera at x = 3 with halfW 10, the left plane's distance is -3 + 10 = 7, so
    // x = -7 lies exactly on it.
    return {{
        {right, -dot(right, cam) + halfW},
        {-right, dot(right, cam) + halfW},
        {up, -dot(up, cam) + halfH},
        {-up, dot(up, cam) + halfH},
        {{0, 0, 1}, -(cam.z + nearClipPlane_)},
        {{0, 0, -1}, cam.z + farClipPlane_},
    }};
}

bool Camera::TestPlanesAABB(const std::array<Plane, 6>& planes, const Bounds& box) {
    Vec3 c = box.center, e = box.extents();
    for (const Plane& p : planes) {
        // The box corner farthest along the normal decides: if even it is outside, the box is.
        Vec3 far{c.x + (p.normal.x >= 0 ? e.x : -e.x), c.y + (p.normal.y >= 0 ? e.y : -e.y),
                 c.z + (p.normal.z >= 0 ? e.z : -e.z)};
        // One plane with the whole box behind it settles the answer. With normal (1, 0, 0) and
        // distance 7, a box centred at x = -9 with extent 1 reaches -8 and gives -1.
        if (p.GetDistanceToPoint(far) < 0) return false;
    }
    return true;
}

}  // namespace engine
