#include <gtest/gtest.h>

#include "platform/assets/assets.h"
#include "platform/core/log.h"
#include "platform/render/line_renderer.h"
#include "platform/render/render_support.h"
#include "platform/render/sprite_renderer.h"
#include "platform/render/static_layer.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "support/gl_driver.h"

using namespace engine;

namespace {

::testing::AssertionResult ColorIs(test::SdlRender::Rgba got, int r, int g, int b, const char* where) {
    const int tol = 10;
    if (std::abs(got.r - r) <= tol && std::abs(got.g - g) <= tol && std::abs(got.b - b) <= tol)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << where << ": got (" << got.r << ", " << got.g << ", " << got.b
                                         << ") instead of (" << r << ", " << g << ", " << b << ")";
}

}  // namespace

// A 200 x 200 frame of a 10 x 10 unit view: 20 pixels per unit, the world's origin at pixel (100, 100).
TEST(SdlBackend, DrawsSpritesBakedLayersLinesAndUiWhereTheyBelong) {
    test::SdlRender sdl(200, 200);
    ASSERT_TRUE(sdl.ok()) << sdl.error();
    Engine& e = sdl.engine();
    ASSERT_EQ(e.screen().width, 200);
    Camera& cam = test::AddMainCamera(e, 5);
    cam.SetBackgroundColor(Color::FromBytes(0, 0, 255));
    Assets& assets = sdl.render().assets();

    SceneObject& red = e.activeScene().CreateObject("red");
    red.transform().SetPosition({-2, 2, 0});
    red.AddComponent<SpriteRenderer>(assets.LoadSprite(test::WriteSolidSvg("red", "#ff0000")));

    SceneObject& map = e.activeScene().CreateObject("map");
    auto& layer = map.AddComponent<StaticLayer>();
    SceneObject& tile = e.activeScene().CreateObject("tile", &map);
    tile.transform().SetPosition({-2, -2, 0});
    tile.AddComponent<SpriteRenderer>(assets.LoadSprite(test::WriteSolidSvg("yellow", "#ffff00")));
    layer.BakeChildren();

    LogCapture log;
    SceneObject& missing = e.activeScene().CreateObject("missing");
    missing.transform().SetPosition({0, -3, 0});
    missing.AddComponent<SpriteRenderer>(assets.LoadSprite("Sprites/Nowhere/nothing"));
    EXPECT_EQ(log.Count(LogLevel::Error, log.Lines().empty() ? "" : log.Lines().front().text), 1);

    auto& line = e.activeScene().CreateObject("line").AddComponent<LineRenderer>();
    line.SetPositions({{2, -4, 0}, {2, 4, 0}});
    line.SetWidth(1);
    line.SetColors(Color::FromBytes(0, 160, 74), Color::FromBytes(0, 160, 74));

    SceneObject& canvas = e.activeScene().CreateObject("canvas");
    canvas.AddComponent<Canvas>();
    SceneObject& badge = e.activeScene().CreateObject("badge", &canvas);
    auto& rt = badge.AddComponent<RectTransform>();
    rt.SetAnchoredPosition({40, 80});
    rt.SetSizeDelta({30, 30});
    badge.AddComponent<Image>().SetColor(Color::FromBytes(250, 250, 250));

    sdl.Frame();
    EXPECT_TRUE(ColorIs(sdl.PixelAt(60, 140), 255, 0, 0, "red sprite"));
    EXPECT_TRUE(ColorIs(sdl.PixelAt(60, 60), 255, 255, 0, "baked tile"));
    EXPECT_TRUE(ColorIs(sdl.PixelAt(140, 100), 0, 160, 74, "line strip"));
    EXPECT_TRUE(ColorIs(sdl.PixelAt(140, 180), 250, 250, 250, "UI over the line"));
    EXPECT_TRUE(ColorIs(sdl.PixelAt(100, 40), 255, 0, 255, "placeholder of the missing sprite"));
    EXPECT_TRUE(ColorIs(sdl.PixelAt(100, 100), 0, 0, 255, "background"));
    EXPECT_TRUE(ColorIs(sdl.PixelAt(75, 140), 0, 0, 255, "background beside the sprite"));
    EXPECT_EQ(layer.bakedWidthPx(), 20);

    // Hiding the sprite and the canvas shows the background there again.
    red.SetActive(false);
    canvas.GetComponent<Canvas>()->SetEnabled(false);
    sdl.Frame();
    EXPECT_TRUE(ColorIs(sdl.PixelAt(60, 140), 0, 0, 255, "hidden sprite"));
    EXPECT_TRUE(ColorIs(sdl.PixelAt(140, 180), 0, 160, 74, "hidden canvas"));
}

TEST(SdlBackend, SvgIsRasterisedAgainWhenTheScreenNeedsMorePixels) {
    test::SdlRender sdl(200, 200);
    ASSERT_TRUE(sdl.ok()) << sdl.error();
    Engine& e = sdl.engine();
    Camera& cam = test::AddMainCamera(e, 5);
    Sprite s = sdl.render().assets().LoadSprite(test::WriteSolidSvg("grow", "#00ff00", 50, 50));
    e.activeScene().CreateObject("s").AddComponent<SpriteRenderer>(s);
    sdl.Frame();
    // 0.5 units at 20 px per unit: 10 px from 50 image pixels.
    EXPECT_LE(s.image->textureScale(), 0.3f);
    cam.SetOrthographicSize(0.5f);  // 200 px per unit: 100 px wanted
    sdl.Frame();
    EXPECT_GE(s.image->textureScale(), 2.0f);
    cam.SetOrthographicSize(5);
    sdl.Frame();
    sdl.Frame();
    EXPECT_LE(s.image->textureScale(), 0.3f);
}

// A translucent plain-colour draw (a dimmer, a particle, the frame-time box) lets what is under it show
// through on the renderer the game picks and on its software fallback alike.
class TranslucentPlainColour : public ::testing::TestWithParam<const char*> {};

TEST_P(TranslucentPlainColour, BlendsOverWhatIsUnderIt) {
    test::GlDriverLeaksIgnored glScope;
    test::SdlRender sdl(200, 200, GetParam());
    ASSERT_TRUE(sdl.ok()) << sdl.error();
    Engine& e = sdl.engine();
    test::AddMainCamera(e, 5).SetBackgroundColor(Color::FromBytes(0, 0, 255));
    SceneObject& canvas = e.activeScene().CreateObject("canvas");
    canvas.AddComponent<Canvas>();
    SceneObject& veil = e.activeScene().CreateObject("veil", &canvas);
    veil.AddComponent<RectTransform>().SetSizeDelta({60, 60});
    veil.AddComponent<Image>().SetColor(Color::FromBytes(255, 0, 0, 128));

    sdl.Frame();
    EXPECT_TRUE(ColorIs(sdl.PixelAt(100, 100), 128, 0, 127, "half-transparent red over blue"));
    EXPECT_TRUE(ColorIs(sdl.PixelAt(10, 10), 0, 0, 255, "background beside it"));
}

INSTANTIATE_TEST_SUITE_P(Renderers, TranslucentPlainColour, ::testing::Values("", "software"),
                         [](const auto& info) { return std::string(*info.param ? info.param : "picked"); });
