#pragma once
// A uniform Catmull-Rom spline through a list of points; the parameter counts points (t = 3 is the
// fourth point). Cars drive along it, looking a little ahead of the point they approach.
#include <vector>

#include "platform/core/math.h"

class Curve {
  public:
    explicit Curve(std::vector<engine::Vec3> points) : points(std::move(points)) {}

    // Needs at least two points; z is ignored.
    engine::Vec2 GetPosition(float t) const;
    // The cubic Hermite blend from p1 (u = 0) to p2 (u = 1) with Catmull-Rom tangents.
    static float CatmullRom(float p0, float p1, float p2, float p3, float t);

    const std::vector<engine::Vec3>& Points() const { return points; }

  private:
    std::vector<engine::Vec3> points;
};
