/*
 * Checks the triangles BuildStroke produces by asking, point by point, whether they cover a place
 * and how opaque they are there. Build turns plain points into white stroke points of one half
 * width and returns the vertices and indices, and AlphaAt then searches those triangles for a
 * probe point. Nothing is drawn, so no window or renderer is needed.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/render/stroke.h"

using namespace engine;

namespace {

// The highest alpha a stroke's triangles give a point, or -1 where no triangle covers it.
float AlphaAt(const std::vector<Vertex>& v, const std::vector<int>& idx, Vec2 p) {
    float best = -1;
    for (size_t t = 0; t + 2 < idx.size(); t += 3) {
        const Vertex &a = v[idx[t]], &b = v[idx[t + 1]], &c = v[idx[t + 2]];
        // Twice the signed area of the triangle. The weights are divided by it, so slivers near
        // zero are skipped; its sign cancels out, so either winding works.
        float d = (b.y - c.y) * (a.x - c.x) + (c.x - b.x) * (a.y - c.y);
        if (std::fabs(d) < 1e-9f) continue;
        float l1 = ((b.y - c.y) * (p.x - c.x) + (c.x - b.x) * (p.y - c.y)) / d;
        float l2 = ((c.y - a.y) * (p.x - c.x) + (a.x - c.x) * (p.y - c.y)) / d;
        float l3 = 1 - l1 - l2;
        // The small negative allowance keeps a point on an edge shared by two triangles from
        // slipping between them through rounding.
        if (l1 < -1e-5f || l2 < -1e-5f || l3 < -1e-5f) continue;
        best = std::max(best, (l1 * a.a + l2 * b.a + l3 * c.a) / 255.0f);
    }
    return best;
}

struct Built {
    std::vector<Vertex> v;
    std::vector<int> idx;
};

Built Build(std::vector<Vec2> points, bool caps, bool joins, float feather = 0, float halfWidth = 5) {
    std::vector<StrokePoint> pts;
    for (Vec2 p : points) pts.push_back({p, Color::White(), halfWidth});
    StrokeStyle style;
    style.roundCaps = caps;
    style.roundJoins = joins;
    style.featherPx = feather;
    Built b;
    BuildStroke(pts, style, b.v, b.idx);
    return b;
}

}  // namespace

TEST(Stroke, CoversTheBandAroundItsPointsWithRoundCapsAndJoins) {
    struct Probe {
        const char* what;
        Vec2 at;
        bool covered;
    };
    struct Case {
        const char* name;
        std::vector<Vec2> points;
        bool caps, joins;
        std::vector<Probe> probes;
    };
    // The half width is 5, so distance from the path decides most probes: (103.2, -3.2) is about
    // 4.5 from the turn at (100, 0) and needs the round join, while (104.2, -4.2) is about 5.9
    // away and stays bare.
    const std::vector<Case> cases = {
        {"straight, square ends",
         {{0, 0}, {100, 0}},
         false,
         false,
         {{"on the centre line", {50, 0}, true},
          {"just inside the edge", {50, 4.9f}, true},
          {"just outside the edge", {50, -5.1f}, false},
          {"before the start", {-2, 0}, false}}},
        {"straight, round ends",
         {{0, 0}, {100, 0}},
         true,
         false,
         {{"inside the start cap", {-4.7f, 0}, true},
          {"outside the start cap", {-5.1f, 0}, false},
          {"inside the end cap, off axis", {103, 3.5f}, true},
          {"past the end cap's corner", {104, 4.5f}, false}}},
        {"right-angle turn, round join",
         {{0, 0}, {100, 0}, {100, 100}},
         false,
         true,
         {{"outer corner of the turn", {103.2f, -3.2f}, true},
          {"beyond the rounded corner", {104.2f, -4.2f}, false},
          {"inner corner", {96, 4}, true}}},
        {"right-angle turn, no join",
         {{0, 0}, {100, 0}, {100, 100}},
         false,
         false,
         {{"outer corner left open", {103.2f, -3.2f}, false}}},
        {"single point, round caps",
         {{10, 10}},
         true,
         true,
         {{"inside the dot", {13, 13}, true}, {"outside", {14, 14}, false}}},
        {"repeated points count once",
         {{0, 0}, {0, 0}, {50, 0}, {50, 0}},
         false,
         false,
         {{"middle", {25, 4}, true}, {"outside", {25, 6}, false}}},
    };
    for (const Case& c : cases) {
        Built b = Build(c.points, c.caps, c.joins);
        // The probes would miss a NaN position: its weights pass the comparisons in AlphaAt and
        // std::max keeps the old best. Repeated points are the risk, as a segment of zero length
        // has no direction.
        for (const Vertex& v : b.v) ASSERT_TRUE(std::isfinite(v.x) && std::isfinite(v.y)) << c.name;
        for (const Probe& p : c.probes)
            EXPECT_EQ(AlphaAt(b.v, b.idx, p.at) >= 0, p.covered) << c.name << ": " << p.what;
    }
}

TEST(Stroke, FeatheredRimFadesAcrossTheEdge) {
    // The fade is centred on the nominal edge at 5, so it runs from distance 4 to 6.
    Built b = Build({{0, 0}, {100, 0}}, true, true, /*feather=*/2);
    EXPECT_NEAR(AlphaAt(b.v, b.idx, {50, 3.9f}), 1.0f, 0.01f);  // inside the rim
    EXPECT_NEAR(AlphaAt(b.v, b.idx, {50, 5.0f}), 0.5f, 0.05f);  // on the nominal edge
    EXPECT_LT(AlphaAt(b.v, b.idx, {50, 6.1f}), 0);              // past the rim
    EXPECT_NEAR(AlphaAt(b.v, b.idx, {-5.0f, 0}), 0.5f, 0.06f);  // the cap fades the same way
}
