#include <gtest/gtest.h>

#include <vector>

#include "driving/curve.h"
#include "platform/core/engine.h"
#include "platform/core/scene.h"
#include "platform/render/line_renderer.h"

using engine::Vec2;
using engine::Vec3;

namespace {

struct CurveCase {
    std::vector<Vec3> points;
    float t;
    Vec2 expected;
};

class CurveTest : public ::testing::TestWithParam<CurveCase> {};

TEST_P(CurveTest, GetPositionMatchesTheHermiteSegment) {
    const CurveCase& c = GetParam();
    Vec2 p = Curve(c.points).GetPosition(c.t);
    EXPECT_NEAR(p.x, c.expected.x, 1e-5f) << "t = " << c.t;
    EXPECT_NEAR(p.y, c.expected.y, 1e-5f) << "t = " << c.t;
}

const std::vector<Vec3> kLine = {{0, 0}, {1, 0}, {2, 0}, {3, 0}};
const std::vector<Vec3> kBend = {{0, 0}, {4, 0}, {4, 4}, {4, 8}};

INSTANTIATE_TEST_SUITE_P(
    Cases, CurveTest,
    ::testing::Values(CurveCase{kLine, 1.0f, {1, 0}}, CurveCase{kLine, 1.5f, {1.5f, 0}},
                      CurveCase{kLine, 0.0f, {0, 0}},
                      // The far end takes the last segment's start: u = 0 gives point n - 2.
                      CurveCase{kLine, 3.0f, {2, 0}},
                      // Past the end the fraction still counts, on the segment from n - 2 to n - 1.
                      CurveCase{kLine, 3.5f, {2.5f, 0}},
                      // Indices (0, 0, 1, 2): m1 = (2, 0), m2 = (2, 2).
                      CurveCase{kBend, 0.5f, {2, -0.25f}},
                      // Middle segment of the bend passes through its points.
                      CurveCase{kBend, 2.0f, {4, 4}},
                      // z is ignored.
                      CurveCase{{{0, 0, 5}, {2, 2, -3}}, 0.0f, {0, 0}}));

TEST(CurveTest, CatmullRomBlendsFromP1ToP2) {
    EXPECT_FLOAT_EQ(Curve::CatmullRom(-7, 1, 2, 40, 0), 1);
    EXPECT_FLOAT_EQ(Curve::CatmullRom(-7, 1, 2, 40, 1), 2);
    // Evenly spaced points make the blend linear.
    EXPECT_FLOAT_EQ(Curve::CatmullRom(0, 1, 2, 3, 0.25f), 1.25f);
}

TEST(CurveTest, KeepsItsOwnCopyOfThePoints) {
    std::vector<Vec3> points = kLine;
    Curve curve(points);
    points[1] = {100, 100};
    EXPECT_NEAR(curve.GetPosition(1).x, 1, 1e-6f);
}

// The drawing line shows the curve its car will drive: every drawn sample lies on the car's curve (the
// drawn points with the last one repeated, as the car's path is made), and the stored points stay as
// drawn.
TEST(DrawnLine, TheSmoothLineLiesOnTheCurveTheCarDrives) {
    engine::Engine e;
    auto& strip = e.activeScene().CreateObject("Line").AddComponent<engine::LineRenderer>();
    const std::vector<Vec3> drawn = {{0, 0}, {4, 0}, {4, 4}, {4, 8}, {1, 9}};
    strip.SetPositions(drawn);
    std::vector<Vec3> shown;
    strip.DrawnPath(50, shown);
    EXPECT_EQ(shown, drawn) << "a plain strip draws its points";

    strip.SetSmooth(true);
    strip.DrawnPath(50, shown);
    ASSERT_GT(shown.size(), 4 * drawn.size());
    EXPECT_EQ(strip.positions(), drawn);
    std::vector<Vec3> path = drawn;
    path.insert(path.end(), 3, drawn.back());
    const Curve curve(path);
    // Walk the curve's parameter alongside the samples: each segment's samples are evenly spaced in it.
    size_t at = 0;
    for (size_t i = 0; i + 1 < drawn.size(); ++i) {
        size_t samples = 0;
        while (at + samples < shown.size() && !(samples > 0 && shown[at + samples].x == drawn[i + 1].x &&
                                                shown[at + samples].y == drawn[i + 1].y))
            ++samples;
        for (size_t k = 0; k < samples; ++k) {
            const Vec2 expected = curve.GetPosition(static_cast<float>(i) + static_cast<float>(k) / samples);
            EXPECT_NEAR(shown[at + k].x, expected.x, 1e-4f) << "segment " << i << " sample " << k;
            EXPECT_NEAR(shown[at + k].y, expected.y, 1e-4f) << "segment " << i << " sample " << k;
        }
        at += samples;
    }
    ASSERT_EQ(at, shown.size() - 1);
    EXPECT_EQ(shown.back(), drawn.back());
}

}  // namespace
