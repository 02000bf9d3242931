/*
 * Checks the geometry answers of 2D colliders and the splitting of polygon outlines into convex
 * pieces. The collider tests build objects in a PhysicsWorld, set transforms and shapes, and
 * compare closest points and bounds with values worked out by hand; no tick is run. The split test
 * feeds a table of outlines to SplitIntoConvexPieces and checks status, piece count, vertex
 * limits, winding and total area.
 */
#include <gtest/gtest.h>

#include "physics_world.h"
#include "platform/core/log.h"
#include "platform/physics/convex_split.h"

using namespace engine;
using physics_test::PhysicsWorld;

namespace {

struct PointCase {
    const char* name;
    Vec2 query;
    Vec2 expected;
};

// Queries and answers are in world space. The tolerance of 1e-4 absorbs the rounding that rotation
// and scaling bring in, and a query inside the shape is expected back unchanged.
void ExpectClosestPoints(const Collider2D& c, std::initializer_list<PointCase> cases) {
    for (const PointCase& k : cases) {
        SCOPED_TRACE(k.name);
        Vec2 got = c.ClosestPoint(k.query);
        EXPECT_NEAR(got.x, k.expected.x, 1e-4f);
        EXPECT_NEAR(got.y, k.expected.y, 1e-4f);
    }
}

// Shoelace sum, positive for counter-clockwise corners: (0,0), (1,0), (0,1) gives 0.5, and the
// reverse order gives -0.5.
float Area(const ConvexPiece& p) {
    float a = 0;
    for (int i = 0; i < p.count; ++i) {
        Vec2 u = p.points[i], v = p.points[(i + 1) % p.count];
        a += u.x * v.y - v.x * u.y;
    }
    return a * 0.5f;
}

}  // namespace

TEST(ColliderQueries, ClosestPointOnAMovedRotatedBox) {
    PhysicsWorld w;  // no physics step needed: the queries read the transform as it stands
    SceneObject& o = w.scene().CreateObject("box");
    o.transform().SetPosition({10, 0});
    o.transform().SetRotation(90);
    auto& box = o.AddComponent<BoxCollider2D>();
    box.SetSize({4, 2});  // world: 2 wide, 4 tall around (10, 0)
    ExpectClosestPoints(box, {
                                 {"right of it", {15, 1}, {11, 1}},
                                 {"above it", {10, 5}, {10, 2}},
                                 {"off a corner", {13, -5}, {11, -2}},
                                 {"inside", {10.5f, -1.5f}, {10.5f, -1.5f}},
                             });
}

TEST(ColliderQueries, ClosestPointOnAConcavePolygonAndACircle) {
    PhysicsWorld w;
    SceneObject& o = w.scene().CreateObject("ell");
    auto& ell = o.AddComponent<PolygonCollider2D>();
    ell.SetPoints({{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}});  // the notch is x > 1, y > 1
    // In world space the notch is now x > 2, y > 2. Both notch queries lie within the convex hull,
    // whose slanted edge is x + y = 5, so a collider treated as its hull would hand them back
    // unchanged.
    ell.SetOffset({1, 1});
    ExpectClosestPoints(ell, {
                                 {"in the notch, nearer the arm's top", {2.8f, 2.1f}, {2.8f, 2.0f}},
                                 {"in the notch, nearer the inner wall", {2.1f, 2.5f}, {2.0f, 2.5f}},
                                 {"below", {2, -1}, {2, 1}},
                                 {"inside the arm", {2.5f, 1.5f}, {2.5f, 1.5f}},
                             });
    SceneObject& c = w.scene().CreateObject("ball");
    c.transform().SetLocalScale({1, 3, 1});
    auto& ball = c.AddComponent<CircleCollider2D>();  // radius 0.5 grows with the larger axis: 1.5
    ExpectClosestPoints(ball, {{"outside", {3, 0}, {1.5f, 0}}, {"inside", {0.2f, 1}, {0.2f, 1}}});
}

TEST(ColliderQueries, BoundsFollowANonUniformlyScaledParent) {
    PhysicsWorld w;
    SceneObject& level = w.scene().CreateObject("level");
    SceneObject& house = w.scene().CreateObject("house", &level);
    house.transform().SetLocalPosition({1, 1, 0});
    auto& box = house.AddComponent<BoxCollider2D>();
    box.SetSize({1, 2});

    // Scaled after the box was set up, so the bounds must follow a later change of the parent.
    // Centre (1, 1) becomes (2, 0.5) and size (1, 2) becomes (2, 1), so x runs from 1 to 3.
    level.transform().SetLocalScale({2, 0.5f, 1});
    Bounds b = box.bounds();
    EXPECT_NEAR(b.center.x, 2, 1e-5f);
    EXPECT_NEAR(b.center.y, 0.5f, 1e-5f);
    EXPECT_NEAR(b.size.x, 2, 1e-5f);
    EXPECT_NEAR(b.size.y, 1, 1e-5f);
    EXPECT_TRUE(b.Contains({2.9f, 0.9f}));
    EXPECT_FALSE(b.Contains({3.1f, 0.5f}));

    // Turned a quarter inside the stretched parent, the box's long side now lies along the stretched x.
    house.transform().SetLocalRotation(90);
    // The turn comes before the parent's stretch: 1 by 2 becomes 2 by 1, then 4 by 0.5. The
    // reverse order would give 1 by 2.
    b = box.bounds();
    EXPECT_NEAR(b.size.x, 4, 1e-4f);
    EXPECT_NEAR(b.size.y, 0.5f, 1e-4f);
}

TEST(ConvexSplit, PiecesCoverTheOutlineAndStayWithinBox2DLimits) {
    struct SplitCase {
        const char* name;
        std::vector<Vec2> outline;
        size_t maxPieces;
        OutlineStatus status;
    };
    std::vector<Vec2> dodecagon;
    for (int i = 0; i < 12; ++i) dodecagon.push_back(Rotate({1, 0}, 30.0f * i));
    const SplitCase cases[] = {
        {"convex quad clockwise", {{0, 0}, {0, 1}, {1, 1}, {1, 0}}, 1, OutlineStatus::Ok},
        {"convex with 12 points", dodecagon, 2, OutlineStatus::Ok},
        {"L shape", {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}}, 2, OutlineStatus::Ok},
        {"U shape",
         {{-2, -2}, {2, -2}, {2, 2}, {1, 2}, {1, -1}, {-1, -1}, {-1, 2}, {-2, 2}},
         3,
         OutlineStatus::Ok},
        {"bow tie", {{0, 0}, {1, 1}, {1, 0}, {0, 1}}, 1, OutlineStatus::CrossesItself},
        {"collinear points", {{0, 0}, {1, 0}, {2, 0}}, 0, OutlineStatus::TooFewPoints},
    };
    // The absolute value lets outlines wind either way; the clockwise quad sums to -1.
    auto areaOf = [](const std::vector<Vec2>& p) {
        float a = 0;
        for (size_t i = 0; i < p.size(); ++i)
            a += p[i].x * p[(i + 1) % p.size()].y - p[(i + 1) % p.size()].x * p[i].y;
        return std::fabs(a * 0.5f);
    };
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(c.name);
        SplitOutline split = SplitIntoConvexPieces(c.outline);
        EXPECT_EQ(split.status, c.status);
        // An upper bound only; with a limit of 0, the collinear case must yield no piece.
        EXPECT_LE(split.pieces.size(), c.maxPieces);
        float total = 0;
        for (const ConvexPiece& p : split.pieces) {
            EXPECT_GE(p.count, 3);
            EXPECT_LE(p.count, kMaxPieceVertices);
            EXPECT_GT(Area(p), 0) << "counter-clockwise";
            total += Area(p);
        }
        // A crossing outline has no usable reference area: the bow tie's two lobes cancel to 0.
        // For the U shape both sides must come to 16 - 6 = 10.
        if (c.status == OutlineStatus::Ok) {
            EXPECT_NEAR(total, areaOf(c.outline), 1e-4f);
        }
    }
}
