/*
 * Turns an outline into convex pieces of at most kMaxPieceVertices corners. The corners are
 * cleaned, put in counter-clockwise order and, if edges cross, replaced by their hull; a small
 * convex result is returned whole, and others are cut into triangles that are merged again. The
 * winding matters: the convexity and ear tests read a positive cross product as a left turn.
 * Pieces are lists of indices into the cleaned corners until the end.
 */
#include "platform/physics/convex_split.h"

#include <algorithm>
#include <cmath>

namespace engine {
namespace {

constexpr float kSamePointSq = 1e-12f;

// Twice the signed area of triangle o, a, b: positive when b lies left of the line from o to a.
// (0, 0), (1, 0), (0, 1) gives 1.
float Cross(Vec2 o, Vec2 a, Vec2 b) {
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

float SignedArea(const std::vector<Vec2>& p) {
    float area = 0;
    for (size_t i = 0, n = p.size(); i < n; ++i) {
        Vec2 a = p[i], b = p[(i + 1) % n];
        area += a.x * b.y - b.x * a.y;
    }
    return area * 0.5f;
}

// Drops repeated points and points on a straight line between their neighbours.
std::vector<Vec2> Clean(const std::vector<Vec2>& in) {
    std::vector<Vec2> p;
    for (Vec2 v : in) {
        if (!std::isfinite(v.x) || !std::isfinite(v.y)) continue;
        if (p.empty() || (v - p.back()).SqrLength() > kSamePointSq) p.push_back(v);
    }
    while (p.size() > 1 && (p.front() - p.back()).SqrLength() <= kSamePointSq) p.pop_back();
    // Removing a corner changes the line between its neighbours, and the loop index skips the
    // corner that slid into its place, so passes repeat until one removes nothing or fewer than
    // three corners remain.
    bool removed = true;
    while (removed && p.size() >= 3) {
        removed = false;
        for (size_t i = 0; i < p.size() && p.size() >= 3; ++i) {
            size_t n = p.size();
            Vec2 a = p[(i + n - 1) % n], b = p[i], c = p[(i + 1) % n];
            // The cross product grows with length squared, so the tolerance does too, and the test
            // does not depend on the outline's size.
            float scale = std::max((b - a).SqrLength(), (c - b).SqrLength());
            if (std::fabs(Cross(a, b, c)) <= 1e-7f * scale) {
                p.erase(p.begin() + static_cast<long>(i));
                removed = true;
            }
        }
    }
    return p.size() >= 3 ? p : std::vector<Vec2>{};
}

// The ends of each segment must lie strictly on opposite sides of the other, so touching or
// collinear segments do not count.
bool SegmentsCross(Vec2 a, Vec2 b, Vec2 c, Vec2 d) {
    float d1 = Cross(c, d, a), d2 = Cross(c, d, b), d3 = Cross(a, b, c), d4 = Cross(a, b, d);
    return ((d1 > 0) != (d2 > 0)) && ((d3 > 0) != (d4 > 0)) && d1 != 0 && d2 != 0 && d3 != 0 && d4 != 0;
}

bool CrossesItself(const std::vector<Vec2>& p) {
    size_t n = p.size();
    // Edges that share a corner are left out: a square has just two pairs to test, 0 with 2 and 1
    // with 3.
    for (size_t i = 0; i < n; ++i)
        for (size_t j = i + 2; j < n; ++j) {
            if (i == 0 && j == n - 1) continue;  // neighbours through the closing edge
            if (SegmentsCross(p[i], p[(i + 1) % n], p[j], p[(j + 1) % n])) return true;
        }
    return false;
}

// Andrew's monotone chain, counter-clockwise.
std::vector<Vec2> ConvexHull(std::vector<Vec2> p) {
    if (p.size() < 3) return p;
    // Both sweeps rely on this order: left to right builds the lower chain, right to left the
    // upper.
    std::sort(p.begin(), p.end(), [](Vec2 a, Vec2 b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    std::vector<Vec2> hull(2 * p.size());
    size_t k = 0;
    for (size_t i = 0; i < p.size(); ++i) {
        while (k >= 2 && Cross(hull[k - 2], hull[k - 1], p[i]) <= 0) --k;
        hull[k++] = p[i];
    }
    // t guards the finished lower chain: the upper sweep may not pop into it.
    for (size_t i = p.size() - 1, t = k + 1; i > 0; --i) {
        while (k >= t && Cross(hull[k - 2], hull[k - 1], p[i - 1]) <= 0) --k;
        hull[k++] = p[i - 1];
    }
    // The upper sweep ends on the starting point, so the last entry repeats the first.
    hull.resize(k > 0 ? k - 1 : 0);
    return hull;
}

// Expects counter-clockwise order. A flat corner, with cross product zero, is accepted.
bool IsConvex(const std::vector<Vec2>& p, const std::vector<int>& idx) {
    size_t n = idx.size();
    for (size_t i = 0; i < n; ++i)
        if (Cross(p[idx[i]], p[idx[(i + 1) % n]], p[idx[(i + 2) % n]]) < 0) return false;
    return true;
}

// Expects a counter-clockwise triangle; points on its border count as inside and so block an ear.
bool InsideTriangle(Vec2 p, Vec2 a, Vec2 b, Vec2 c) {
    return Cross(a, b, p) >= 0 && Cross(b, c, p) >= 0 && Cross(c, a, p) >= 0;
}

// Ear clipping of a counter-clockwise simple polygon; false when no ear is found (numerical trouble).
bool Triangulate(const std::vector<Vec2>& p, std::vector<std::vector<int>>& triangles) {
    std::vector<int> left(p.size());
    for (size_t i = 0; i < p.size(); ++i) left[i] = static_cast<int>(i);
    // Each pass removes one corner or gives up, so the loop ends. The L shape (0, 0), (2, 0), (2,
    // 1), (1, 1), (1, 2), (0, 2) yields four triangles.
    while (left.size() > 3) {
        size_t n = left.size();
        bool clipped = false;
        for (size_t i = 0; i < n && !clipped; ++i) {
            int a = left[(i + n - 1) % n], b = left[i], c = left[(i + 1) % n];
            if (Cross(p[a], p[b], p[c]) <= 0) continue;  // reflex corner
            bool empty = true;
            for (int k : left)
                if (k != a && k != b && k != c && InsideTriangle(p[k], p[a], p[b], p[c])) {
                    empty = false;
                    break;
                }
            if (!empty) continue;
            triangles.push_back({a, b, c});
            left.erase(left.begin() + static_cast<long>(i));
            clipped = true;
        }
        if (clipped) continue;
        // A corner left flat by earlier cuts spans no area: drop it and look again.
        for (size_t i = 0; i < n && !clipped; ++i) {
            int a = left[(i + n - 1) % n], b = left[i], c = left[(i + 1) % n];
            if (std::fabs(Cross(p[a], p[b], p[c])) <= 1e-7f * std::max((p[b] - p[a]).SqrLength(), 1e-12f)) {
                left.erase(left.begin() + static_cast<long>(i));
                clipped = true;
            }
        }
        if (!clipped) return false;
    }
    triangles.push_back(left);
    return true;
}

// Joins two pieces that share the edge (u, v) of `a` (walked as (v, u) by `b`), or returns empty.
std::vector<int> MergeAlongSharedEdge(const std::vector<int>& a, const std::vector<int>& b) {
    for (size_t i = 0; i < a.size(); ++i) {
        int u = a[i], v = a[(i + 1) % a.size()];
        for (size_t j = 0; j < b.size(); ++j) {
            if (b[j] != v || b[(j + 1) % b.size()] != u) continue;
            // Both pieces run counter-clockwise, so they pass the shared edge in opposite
            // directions. {0, 1, 2} and {0, 2, 3} share the edge from 2 to 0 and join as {0, 1, 2,
            // 3}.
            std::vector<int> merged;
            for (size_t k = 0; k < a.size(); ++k) merged.push_back(a[(i + 1 + k) % a.size()]);  // v .. u
            for (size_t k = 2; k < b.size(); ++k)
                merged.push_back(b[(j + k) % b.size()]);  // after u .. before v
            return merged;
        }
    }
    return {};
}

ConvexPiece ToPiece(const std::vector<Vec2>& p, const std::vector<int>& idx) {
    ConvexPiece piece;
    for (int i : idx) piece.points[piece.count++] = p[i];
    return piece;
}

}  // namespace

SplitOutline SplitIntoConvexPieces(const std::vector<Vec2>& outline) {
    SplitOutline result;
    std::vector<Vec2> p = Clean(outline);
    if (p.empty()) {
        result.status = OutlineStatus::TooFewPoints;
        return result;
    }
    if (SignedArea(p) < 0) std::reverse(p.begin(), p.end());
    if (CrossesItself(p)) {
        result.status = OutlineStatus::CrossesItself;
        p = ConvexHull(p);
        if (p.size() < 3) {
            result.status = OutlineStatus::TooFewPoints;
            return result;
        }
    }
    std::vector<int> all(p.size());
    for (size_t i = 0; i < p.size(); ++i) all[i] = static_cast<int>(i);
    // A convex outline with too many corners is not returned here but split as well.
    if (p.size() <= kMaxPieceVertices && IsConvex(p, all)) {
        result.pieces.push_back(ToPiece(p, all));
        return result;
    }
    std::vector<std::vector<int>> pieces;
    if (!Triangulate(p, pieces)) {
        result.status = OutlineStatus::CrossesItself;
        return SplitIntoConvexPieces(ConvexHull(p));
    }
    // Greedy merging of neighbours (Hertel-Mehlhorn): few pieces means few contacts to track.
    for (bool merged = true; merged;) {
        // A merge shifts the list, so the search starts over. A join that is too large or has a
        // right turn is passed over; the L shape above goes from four triangles to two
        // quadrilaterals.
        merged = false;
        for (size_t i = 0; i < pieces.size() && !merged; ++i)
            for (size_t j = i + 1; j < pieces.size() && !merged; ++j) {
                std::vector<int> m = MergeAlongSharedEdge(pieces[i], pieces[j]);
                if (m.empty() || m.size() > kMaxPieceVertices || !IsConvex(p, m)) continue;
                pieces[i] = std::move(m);
                pieces.erase(pieces.begin() + static_cast<long>(j));
                merged = true;
            }
    }
    for (auto& idx : pieces) result.pieces.push_back(ToPiece(p, idx));
    return result;
}

}  // namespace engine
