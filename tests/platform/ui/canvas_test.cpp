/*
 * Checks where canvases and their rectangles land on the screen, from the scale factor alone up to
 * world canvases seen through a camera, and which images are drawn in what order. A position
 * passes through several steps: anchors and pivot place a rectangle in its parent in canvas units,
 * the scale factor turns units into pixels, and the object's own scale and rotation then act on
 * the result. Most expected values are therefore written as sums in pixels that follow these
 * steps. The layout tests share a fixture whose scale is exactly one half, which keeps those sums
 * easy to follow.
 */
#include <gtest/gtest.h>

#include "platform/render/render_support.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"

using namespace engine;

TEST(CanvasScaler, ScaleFactorBlendsWidthAndHeightFits) {
    struct Case {
        float w, h, rw, rh, match, want;
    };
    // A screen of the reference width and twice its height: W/Rw = 1, H/Rh = 2.
    const Case cases[] = {
        {1080, 3840, 1080, 1920, 0, 1},
        {1080, 3840, 1080, 1920, 1, 2},
        {1080, 3840, 1080, 1920, 0.5f, 1.5f},
        {1080, 3840, 1080, 1920, 0.25f, 1.25f},
        {1080, 3840, 1080, 1920, -1, 1},
        {1080, 3840, 1080, 1920, 3, 2},
        // A 600 x 800 window against 1080 x 1920: W/Rw = 0.5556, H/Rh = 0.4167.
        {600, 800, 1080, 1920, 0.5f, (600.0f / 1080 + 800.0f / 1920) / 2},
        {450, 800, 1080, 1920, 0, 450.0f / 1080},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(CanvasScaler::ScaleFactor(c.w, c.h, c.rw, c.rh, c.match), c.want, 1e-6)
            << c.w << "x" << c.h << " match " << c.match;
}

namespace {

// The position is the offset of the pivot from the anchors, in canvas units. The size is added to
// the span between the anchors, so where they coincide it is the whole size, and where they are
// apart a negative value leaves a margin.
RectTransform& AddRect(SceneObject& o, Vec2 anchorMin, Vec2 anchorMax, Vec2 pivot, Vec2 pos, Vec2 size) {
    auto& rt = o.AddComponent<RectTransform>();
    rt.SetAnchors(anchorMin, anchorMax);
    rt.SetPivot(pivot);
    rt.SetAnchoredPosition(pos);
    rt.SetSizeDelta(size);
    return rt;
}

// Corner 0 is the bottom left and corner 2 the top right. Two opposite corners settle a rectangle
// only while it is upright, so the rotated case reads the corners itself.
void ExpectCorners(const RectTransform& rt, Vec2 lo, Vec2 hi, float tol = 1e-3f) {
    Vec2 c[4];
    rt.GetScreenCorners(c);
    EXPECT_NEAR(c[0].x, lo.x, tol);
    EXPECT_NEAR(c[0].y, lo.y, tol);
    EXPECT_NEAR(c[2].x, hi.x, tol);
    EXPECT_NEAR(c[2].y, hi.y, tol);
}

}  // namespace

class RectLayout : public ::testing::Test {
  protected:
    // 540 x 960 against 1080 x 1920: exactly half a pixel per canvas unit.
    test::HeadlessRender r{540, 960};
    SceneObject& canvas = r.engine.activeScene().CreateObject("canvas");
    void SetUp() override {
        canvas.AddComponent<Canvas>();
        auto& scaler = canvas.AddComponent<CanvasScaler>();
        scaler.SetMatchWidthOrHeight(0.5f);
        canvas.AddComponent<RectTransform>();
    }
};

TEST_F(RectLayout, AnchorsPivotAndSizePlaceElementsInTheirParent) {
    EXPECT_NEAR(canvas.GetComponent<Canvas>()->scaleFactor(), 0.5f, 1e-6);
    // A top bar: stretched across, 24 units from the top edge, 180 tall, 24 in from each side.
    SceneObject& bar = r.engine.activeScene().CreateObject("bar", &canvas);
    // The canvas is 1080 x 1920 units, so the width is 1080 - 48 = 1032. The top edge lies at 1920
    // - 24 = 1896 units, which is 948 pixels, and 180 units of height are 90 pixels, which puts
    // the bottom at 858.
    auto& barRect = AddRect(bar, {0, 1}, {1, 1}, {0.5f, 1}, {0, -24}, {-48, 180});
    EXPECT_NEAR(barRect.rect().width, 1032, 1e-3);
    EXPECT_NEAR(barRect.rect().height, 180, 1e-3);
    ExpectCorners(barRect, {12, 960 - 12 - 90}, {528, 948});

    // A child in the bar's bottom right corner.
    SceneObject& icon = r.engine.activeScene().CreateObject("icon", &bar);
    auto& iconRect = AddRect(icon, {1, 0}, {1, 0}, {1, 0}, {-10, 10}, {100, 60});
    ExpectCorners(iconRect, {528 - 5 - 50, 858 + 5}, {528 - 5, 858 + 5 + 30});
    EXPECT_TRUE(iconRect.ContainsScreenPoint({500, 880}));
    // The icon spans x 473..523, so 470 misses it by three pixels.
    EXPECT_FALSE(iconRect.ContainsScreenPoint({470, 880}));

    // The transform's scale and rotation act about the pivot.
    icon.transform().SetLocalScale({2, 2, 1});
    // The pivot is the bottom right corner (523, 863). It stays put while the size doubles from 50
    // x 30 to 100 x 60 pixels, to the left and upwards.
    ExpectCorners(iconRect, {528 - 5 - 100, 863}, {523, 863 + 60});
    icon.transform().SetLocalScale({1, 1, 1});
    icon.transform().SetLocalRotation(90);
    Vec2 c[4];
    // A quarter turn takes the bottom left corner's offset from the pivot, (-50, 0), to (0, -50).
    iconRect.GetScreenCorners(c);
    EXPECT_NEAR(c[0].x, 523, 1e-3);  // the bottom left corner turned round the pivot to its right
    EXPECT_NEAR(c[0].y, 863 - 50, 1e-3);
}

TEST_F(RectLayout, FollowsTheScreenWhenItsSizeChanges) {
    SceneObject& full = r.engine.activeScene().CreateObject("dim", &canvas);
    auto& fullRect = full.AddComponent<RectTransform>();
    fullRect.Stretch();
    ExpectCorners(fullRect, {0, 0}, {540, 960});
    r.engine.SetScreenSize(600, 800);
    // No frame is ticked after the resize, so the corners must follow the new size as soon as they
    // are read.
    ExpectCorners(fullRect, {0, 0}, {600, 800});
    float s = CanvasScaler::ScaleFactor(600, 800, 1080, 1920, 0.5f);
    // The scale is (0.5556 + 0.4167) / 2 = 0.4861, so 600 pixels are about 1234 canvas units.
    EXPECT_NEAR(fullRect.rect().width, 600 / s, 1e-2);
}

TEST_F(RectLayout, DisabledCanvasOrInactiveObjectDrawsNothingAndOrderFollowsSortingOrder) {
    test::AddMainCamera(r.engine, 5);
    SceneObject& a = r.engine.activeScene().CreateObject("a", &canvas);
    AddRect(a, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {}, {100, 100});
    auto& imageA = a.AddComponent<Image>();
    SceneObject& b = r.engine.activeScene().CreateObject("b", &a);
    AddRect(b, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {}, {50, 50});
    auto& imageB = b.AddComponent<Image>();

    SceneObject& top = r.engine.activeScene().CreateObject("popup");
    // This canvas has no scaler and keeps its own order. Its panel must come last although it is
    // smaller than the others.
    top.AddComponent<Canvas>().SetSortingOrder(5);
    SceneObject& p = r.engine.activeScene().CreateObject("panel", &top);
    AddRect(p, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {}, {10, 10});
    auto& imageP = p.AddComponent<Image>();

    r.engine.Tick();
    std::vector<const void*> drawn;
    for (auto& rec : r.Drawn()) drawn.push_back(rec.source);
    // Each record is matched by the address of the component it came from: the parent image first,
    // its child over it, then the canvas with the higher order.
    EXPECT_EQ(drawn, (std::vector<const void*>{&imageA, &imageB, &imageP}));
    EXPECT_NEAR(r.Drawn()[0].min.x, 270 - 25, 1e-3);  // 100 units at half a pixel each

    b.SetActive(false);
    top.GetComponent<Canvas>()->SetEnabled(false);
    r.engine.Tick();
    ASSERT_EQ(r.Drawn().size(), 1u);
    EXPECT_EQ(r.Drawn()[0].source, &imageA);
    // Making the canvas object inactive also hides the image below it, which is itself still
    // active.
    canvas.SetActive(false);
    r.engine.Tick();
    EXPECT_TRUE(r.Drawn().empty());
}

TEST(WorldCanvas, FollowsItsObjectThroughTheCameraAndScalesWithTheZoom) {
    test::HeadlessRender r{540, 960};
    // The view is 2 * 8 = 16 world units high, and 960 / 16 = 60.
    test::AddMainCamera(r.engine, 8);  // 60 pixels per world unit
    SceneObject& car = r.engine.activeScene().CreateObject("car");
    car.transform().SetPosition({2, -1, 0});
    SceneObject& board = r.engine.activeScene().CreateObject("label board", &car);
    board.transform().SetLocalPosition({0, 1, 0});
    auto& canvas = board.AddComponent<Canvas>();
    canvas.SetRenderMode(Canvas::RenderMode::WorldSpace);
    canvas.SetWorldSize({100, 50});  // 1 x 0.5 world units at 0.01 units per canvas unit
    SceneObject& label = r.engine.activeScene().CreateObject("label", &board);
    auto& rect = label.AddComponent<RectTransform>();
    rect.Stretch();
    // Centred on (2, 0) in the world: the screen point (270 + 120, 480 + 0).
    ExpectCorners(rect, {390 - 30, 480 - 15}, {390 + 30, 480 + 15});
    // The board keeps its offset of one unit above the car, so it is now at (0, 1), 60 pixels
    // above the middle of the screen.
    car.transform().SetPosition({0, 0, 0});
    ExpectCorners(rect, {270 - 30, 480 + 60 - 15}, {270 + 30, 480 + 60 + 15});
    Camera::main(r.engine)->SetOrthographicSize(4);  // zoomed in: 120 pixels per world unit
    ExpectCorners(rect, {270 - 60, 480 + 120 - 30}, {270 + 60, 480 + 120 + 30});
}
