/*
 * Converts between local and world space using a 2D affine matrix with a separate scale and offset
 * for z. Setters store local values and mark the whole subtree dirty; localToWorld rebuilds a
 * stale matrix on demand, bringing the parent's up to date first. World setters convert through
 * the parent and then store local values. Rotation and scale are not extracted from the matrix but
 * combined along the parent chain.
 */
#include "platform/core/transform.h"

#include "platform/core/scene_object.h"

namespace engine {

Affine2D Affine2D::FromTRS(Vec3 t, float degrees, Vec3 s) {
    float r = degrees * kDeg2Rad, cs = std::cos(r), sn = std::sin(r);
    Affine2D m;
    // (a, b) is the image of the x axis and (c, d) that of the y axis: at 90 degrees with scale
    // (2, 3) they come to about (0, 2) and (-3, 0).
    m.a = cs * s.x;
    m.b = sn * s.x;
    m.c = -sn * s.y;
    m.d = cs * s.y;
    m.tx = t.x;
    m.ty = t.y;
    m.sz = s.z;
    m.tz = t.z;
    return m;
}

Affine2D Affine2D::operator*(const Affine2D& o) const {
    Affine2D m;
    // The product applies o first and then this matrix, hence parent times local in localToWorld.
    m.a = a * o.a + c * o.b;
    m.b = b * o.a + d * o.b;
    m.c = a * o.c + c * o.d;
    m.d = b * o.c + d * o.d;
    m.tx = a * o.tx + c * o.ty + tx;
    m.ty = b * o.tx + d * o.ty + ty;
    m.sz = sz * o.sz;
    m.tz = sz * o.tz + tz;
    return m;
}

Vec3 Affine2D::Apply(Vec3 p) const {
    return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty, sz * p.z + tz};
}
Vec3 Affine2D::ApplyVector(Vec3 v) const {
    return {a * v.x + c * v.y, b * v.x + d * v.y, sz * v.z};
}

Affine2D Affine2D::Inverse() const {
    Affine2D m;
    float det = a * d - b * c;
    // A determinant near zero is clamped, keeping its sign, to avoid dividing by zero; a z scale
    // near zero inverts to 1 instead.
    if (std::fabs(det) < 1e-12f) det = det < 0 ? -1e-12f : 1e-12f;
    float inv = 1.0f / det;
    m.a = d * inv;
    m.b = -b * inv;
    m.c = -c * inv;
    m.d = a * inv;
    // Carries the negated offset through the inverse: with scale 2 and offset 10, a is 0.5 and tx
    // is -5, so 14 maps back to 2.
    m.tx = -(m.a * tx + m.c * ty);
    m.ty = -(m.b * tx + m.d * ty);
    m.sz = std::fabs(sz) < 1e-12f ? 1.0f : 1.0f / sz;
    m.tz = -m.sz * tz;
    return m;
}

Transform* Transform::parent() const {
    SceneObject* p = owner_.parent();
    return p ? &p->transform() : nullptr;
}

void Transform::MarkDirty() {
    dirty_ = true;
    ++version_;
    // Children cache matrices that include this one, so they go stale too.
    for (auto& child : owner_.children()) child->transform().MarkDirty();
}

void Transform::SetLocalPosition(Vec3 p) {
    localPosition_ = p;
    MarkDirty();
}
void Transform::SetLocalRotation(float degrees) {
    localRotation_ = degrees;
    MarkDirty();
}
void Transform::SetLocalScale(Vec3 s) {
    localScale_ = s;
    MarkDirty();
}

const Affine2D& Transform::localToWorld() const {
    if (dirty_) {
        Affine2D local = Affine2D::FromTRS(localPosition_, localRotation_, localScale_);
        Transform* p = parent();
        cache_ = p ? p->localToWorld() * local : local;
        dirty_ = false;
    }
    return cache_;
}

unsigned long long Transform::version() const {
    return version_;
}

Vec3 Transform::position() const {
    const Affine2D& m = localToWorld();
    return {m.tx, m.ty, m.tz};
}

void Transform::SetPosition(Vec3 p) {
    Transform* par = parent();
    // Under an unrotated, unscaled parent at x 10, a world x of 14 is stored as 4.
    SetLocalPosition(par ? par->InverseTransformPoint(p) : p);
}

float Transform::rotation() const {
    float r = localRotation_;
    for (Transform* p = parent(); p; p = p->parent()) r += p->localRotation_;
    return NormalizeAngle(r);
}

void Transform::SetRotation(float degrees) {
    Transform* par = parent();
    SetLocalRotation(par ? NormalizeAngle(degrees - par->rotation()) : NormalizeAngle(degrees));
}

Vec3 Transform::lossyScale() const {
    Vec3 s = localScale_;
    // Multiplies axis by axis and leaves out any rotation between levels.
    for (Transform* p = parent(); p; p = p->parent()) s = Vec3::Scale(s, p->localScale_);
    return s;
}

void Transform::SetPositionAndRotation(Vec3 p, float degrees) {
    SetPosition(p);
    SetRotation(degrees);
}

Vec3 Transform::right() const {
    Vec2 v = Rotate({1, 0}, rotation());
    return {v.x, v.y, 0};
}
Vec3 Transform::up() const {
    Vec2 v = Rotate({0, 1}, rotation());
    return {v.x, v.y, 0};
}

Vec3 Transform::TransformPoint(Vec3 local) const {
    return localToWorld().Apply(local);
}
Vec3 Transform::InverseTransformPoint(Vec3 world) const {
    return localToWorld().Inverse().Apply(world);
}
Vec3 Transform::TransformVector(Vec3 local) const {
    return localToWorld().ApplyVector(local);
}
Vec3 Transform::InverseTransformVector(Vec3 world) const {
    return localToWorld().Inverse().ApplyVector(world);
}

}  // namespace engine
