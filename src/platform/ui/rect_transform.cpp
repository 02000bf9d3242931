/*
 * Works out where a UI rectangle lies on the screen. Layout climbs to the nearest ancestor with a
 * rectangle, or to the canvas or bare screen at the root, and builds each level on its parent's
 * result. A result pairs a rectangle in the element's own units with a matrix from those units to
 * screen pixels. Results are not stored, so each query climbs again and sees the latest anchors
 * and transforms; corner queries use the matrix forwards, hit tests its inverse.
 */
#include "platform/ui/rect_transform.h"

#include <algorithm>
#include <cmath>

#include "platform/core/engine.h"
#include "platform/core/scene_object.h"
#include "platform/render/camera.h"
#include "platform/ui/canvas.h"

namespace engine {

namespace {

// A world-space canvas: its rectangle is centred on its object's screen point, scaled by the camera.
bool WorldLayout(const Engine& engine, const Canvas& canvas, RectTransform::LayoutResult& out) {
    Camera* camera = Camera::main(const_cast<Engine&>(engine));
    // On false, RootLayout lays the canvas out as a screen overlay instead.
    if (!camera || !(camera->orthographicSize() > 0)) return false;
    const Vec3 at = camera->WorldToScreenPoint(canvas.transform().position());
    // The orthographic size is half the view's height in world units: a 1920 pixel high screen and
    // size 5 give 192 pixels per world unit, or 1.92 per canvas unit at 0.01.
    float s = engine.screen().height / (2 * camera->orthographicSize()) * canvas.worldUnitsPerCanvasUnit();
    if (!(s > 0)) return false;
    const Vec2 size = canvas.worldSize();
    out.rect = {-size.x * 0.5f, -size.y * 0.5f, size.x, size.y};
    out.toScreen = Affine2D{};
    out.toScreen.a = s;
    out.toScreen.d = s;
    out.toScreen.tx = at.x;
    out.toScreen.ty = at.y;
    return true;
}

RectTransform::LayoutResult RootLayout(const Engine& engine, const Canvas* canvas) {
    RectTransform::LayoutResult world;
    if (canvas && canvas->renderMode() == Canvas::RenderMode::WorldSpace &&
        WorldLayout(engine, *canvas, world))
        return world;
    const ScreenInfo& screen = engine.screen();
    float s = canvas ? canvas->scaleFactor() : 1.0f;
    if (!(s > 0)) s = 1;
    float w = screen.width / s, h = screen.height / s;
    RectTransform::LayoutResult out;
    // The origin sits in the middle of the screen: 1080 x 2400 pixels at scale 2 give a 540 x 1200
    // rectangle starting at (-270, -600).
    out.rect = {-w * 0.5f, -h * 0.5f, w, h};
    out.toScreen.a = s;
    out.toScreen.d = s;
    out.toScreen.tx = screen.width * 0.5f;
    out.toScreen.ty = screen.height * 0.5f;
    return out;
}

}  // namespace

RectTransform::LayoutResult RectTransform::Layout() const {
    SceneObject& self = gameObject();
    // On the canvas's own object the anchors, size and local transform play no part; the root
    // layout decides.
    if (const Canvas* c = self.GetComponent<Canvas>()) return RootLayout(engine(), c);

    // The parent's rectangle: the nearest ancestor element, or the canvas (or the bare screen).
    LayoutResult parent;
    bool found = false;
    // Objects with neither component are passed over, so their own position, rotation and scale do
    // not affect the elements below them.
    for (SceneObject* p = self.parent(); p; p = p->parent()) {
        if (const RectTransform* prt = p->GetComponent<RectTransform>()) {
            parent = prt->Layout();
            found = true;
            break;
        }
        if (const Canvas* c = p->GetComponent<Canvas>()) {
            parent = RootLayout(engine(), c);
            found = true;
            break;
        }
    }
    if (!found) parent = RootLayout(engine(), nullptr);

    Vec2 pmin = parent.rect.min(), psize = parent.rect.size();
    // Anchors are fractions of the parent's rectangle, and sizeDelta_ is added to the span between
    // them. With a parent 1000 wide, anchors 0 and 1 and a delta of -40, the width is 960.
    Vec2 amin{pmin.x + anchorMin_.x * psize.x, pmin.y + anchorMin_.y * psize.y};
    Vec2 amax{pmin.x + anchorMax_.x * psize.x, pmin.y + anchorMax_.y * psize.y};
    Vec2 span = amax - amin;
    Vec2 size = span + sizeDelta_;
    Vec2 pivotPos{amin.x + span.x * pivot_.x + anchoredPosition_.x,
                  amin.y + span.y * pivot_.y + anchoredPosition_.y};

    const Transform& t = transform();
    Vec3 scale = t.localScale();
    // The press scale is multiplied in only here, so the transform's own scale stays untouched,
    // while children shrink along through the matrix.
    Affine2D local = Affine2D::FromTRS({pivotPos.x, pivotPos.y, 0}, t.localRotation(),
                                       {scale.x * pressScale_, scale.y * pressScale_, 1});
    LayoutResult out;
    out.toScreen = parent.toScreen * local;
    // The pivot is the local origin, so rotation and scale turn about it.
    out.rect = {-pivot_.x * size.x, -pivot_.y * size.y, size.x, size.y};
    return out;
}

void RectTransform::GetScreenCorners(Vec2 out[4]) const {
    LayoutResult l = Layout();
    Vec2 lo = l.rect.min(), hi = l.rect.max();
    // Bottom left, top left, top right, bottom right.
    Vec2 local[4] = {lo, {lo.x, hi.y}, hi, {hi.x, lo.y}};
    for (int i = 0; i < 4; ++i) out[i] = l.toScreen.Apply(Vec3(local[i])).xy();
}

Vec2 RectTransform::ScreenToLocalPoint(Vec2 screenPx) const {
    return Layout().toScreen.Inverse().Apply(Vec3(screenPx)).xy();
}

bool RectTransform::ContainsScreenPoint(Vec2 screenPx) const {
    LayoutResult l = Layout();
    // A matrix with no area has no inverse, so this test must come before Inverse. Testing in
    // local units keeps the hit exact for rotated elements.
    float det = l.toScreen.a * l.toScreen.d - l.toScreen.b * l.toScreen.c;
    if (std::fabs(det) < 1e-12f) return false;  // scaled to nothing
    return l.rect.Contains(l.toScreen.Inverse().Apply(Vec3(screenPx)).xy());
}

Canvas* RectTransform::canvas() const {
    return gameObject().GetComponentInParent<Canvas>();
}

}  // namespace engine
