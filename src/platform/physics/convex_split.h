#pragma once
// Splits a polygon outline into the convex pieces Box2D can hold (at most 8 vertices each).
#include <array>
#include <vector>

#include "platform/core/math.h"

namespace engine {

constexpr int kMaxPieceVertices = 8;  // Box2D's b2_maxPolygonVertices

struct ConvexPiece {
    std::array<Vec2, kMaxPieceVertices> points;
    int count = 0;
};

enum class OutlineStatus {
    Ok,
    TooFewPoints,   // fewer than three distinct, non-collinear points: no pieces
    CrossesItself,  // the outline's edges cross: its convex hull is used instead
};

struct SplitOutline {
    std::vector<ConvexPiece> pieces;  // counter-clockwise, together covering the outline
    OutlineStatus status = OutlineStatus::Ok;
};

// A convex outline of up to 8 points stays one piece; anything else is cut into triangles by ear
// clipping and neighbouring triangles are merged back while the result stays convex and small enough.
SplitOutline SplitIntoConvexPieces(const std::vector<Vec2>& outline);

}  // namespace engine
