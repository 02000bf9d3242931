/*
 * Evaluates the spline by choosing four neighbouring points around t, then blending x and y
 * separately with the same fraction.
 */
#include "driving/curve.h"

#include <algorithm>
#include <cmath>

engine::Vec2 Curve::GetPosition(float t) const {
    const int n = static_cast<int>(points.size());
    if (n == 0) return {};
    if (n == 1) return points[0].xy();
    int i0, i1, i2, i3;
    if (t <= 0) {
        i0 = 0, i1 = 0, i2 = 0, i3 = 1;
    } else if (t >= static_cast<float>(n - 1)) {
        i0 = n - 2, i1 = n - 2, i2 = n - 1, i3 = n - 1;
    } else {
        // Neighbours are clamped at the ends, so an end point stands in for the missing one: with
        // 5 points, t = 3.25 uses points 2, 3, 4, 4 and u = 0.25.
        int i = static_cast<int>(t);
        i0 = std::max(i - 1, 0), i1 = i, i2 = i + 1, i3 = std::min(i + 2, n - 1);
    }
    // Fraction towards zero: at the far end t = n - 1 gives u = 0 and so the point n - 2.
    float u = t - std::trunc(t);
    const engine::Vec3 &p0 = points[i0], &p1 = points[i1], &p2 = points[i2], &p3 = points[i3];
    return {CatmullRom(p0.x, p1.x, p2.x, p3.x, u), CatmullRom(p0.y, p1.y, p2.y, p3.y, u)};
}

float Curve::CatmullRom(float p0, float p1, float p2, float p3, float t) {
    // Each tangent is half the span between the points on either side.
    float m1 = (p2 - p0) * 0.5f;
    float m2 = (p3 - p1) * 0.5f;
    float t2 = t * t, t3 = t2 * t;
    return m1 * t + ((2 * p1 - 2 * p2 + m1 + m2) * t3 + (3 * p2 - 3 * p1 - 2 * m1 - m2) * t2) + p1;
}
