#pragma once
// Position, rotation about z (degrees) and scale of a scene object, relative to its parent.
#include "platform/core/math.h"

namespace engine {

class SceneObject;

// A 2D affine map (with z carried through by translation and scale only).
struct Affine2D {
    float a = 1, b = 0, c = 0, d = 1;  // x' = a*x + c*y + tx ; y' = b*x + d*y + ty
    float tx = 0, ty = 0;
    float sz = 1, tz = 0;  // z' = sz*z + tz
    static Affine2D FromTRS(Vec3 t, float degrees, Vec3 s);
    Affine2D operator*(const Affine2D& o) const;
    Vec3 Apply(Vec3 p) const;
    Vec3 ApplyVector(Vec3 v) const;
    Affine2D Inverse() const;
};

class Transform {
  public:
    explicit Transform(SceneObject& owner) : owner_(owner) {}
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    SceneObject& gameObject() const { return owner_; }
    Transform* parent() const;

    Vec3 localPosition() const { return localPosition_; }
    void SetLocalPosition(Vec3 p);
    float localRotation() const { return localRotation_; }  // degrees about z
    void SetLocalRotation(float degrees);
    Vec3 localScale() const { return localScale_; }
    void SetLocalScale(Vec3 s);

    Vec3 position() const;
    void SetPosition(Vec3 p);
    float rotation() const;  // world degrees about z, in (-180, 180]
    void SetRotation(float degrees);
    Vec3 lossyScale() const;
    void SetPositionAndRotation(Vec3 p, float degrees);

    // The object's own axes in world space.
    Vec3 right() const;
    Vec3 up() const;

    // Carries a point from the object's own frame into world space and back.
    Vec3 TransformPoint(Vec3 local) const;
    Vec3 InverseTransformPoint(Vec3 world) const;
    Vec3 TransformVector(Vec3 local) const;
    Vec3 InverseTransformVector(Vec3 world) const;

    const Affine2D& localToWorld() const;
    Affine2D worldToLocal() const { return localToWorld().Inverse(); }

    // Bumped whenever this transform or an ancestor changes (renderers and bodies use it to skip work).
    unsigned long long version() const;

  private:
    friend class SceneObject;
    void MarkDirty();

    SceneObject& owner_;
    Vec3 localPosition_;
    float localRotation_ = 0;
    Vec3 localScale_{1, 1, 1};
    mutable Affine2D cache_;
    mutable bool dirty_ = true;
    unsigned long long version_ = 1;
};

}  // namespace engine
