#pragma once
// Turns a polyline into triangles: a band of the given width along the points, with round joins and
// round caps, and a thin feathered rim of fading alpha that keeps the edges smooth.
#include <vector>

#include "platform/core/math.h"
#include "platform/render/render_backend.h"

namespace engine {

struct StrokePoint {
    Vec2 position;  // target pixels
    Color color;
    float halfWidth;  // target pixels
};

struct StrokeStyle {
    bool roundCaps = true;
    bool roundJoins = true;
    float featherPx = 1.0f;  // width of the fading rim; 0 for hard edges
    bool operator==(const StrokeStyle&) const = default;
};

// Appends the stroke's triangles to the buffers (indices refer to the vertices appended here, counted
// from the buffer's size on entry). Points closer than a hundredth of a pixel to the previous one count
// once; a single point draws a dot when caps are round.
void BuildStroke(const std::vector<StrokePoint>& points, const StrokeStyle& style,
                 std::vector<Vertex>& vertices, std::vector<int>& indices);

}  // namespace engine
