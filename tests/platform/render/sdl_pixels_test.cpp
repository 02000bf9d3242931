#include <gtest/gtest.h>

#include "platform/assets/assets.h"
#include "platform/core/log.h"
#include "platform/render/line_renderer.h"
#include "platform/render/render_context.h"
#include "platform/render/render_support.h"
#include "platform/render/sprite_renderer.h"
#include "platform/render/static_layer.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"
#include "platform/ui/text_layout.h"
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
    // Drawn small again, the big texture serves until the size has held still for half a second: the
    // frame in which the need drops (the first of a new scene) rasterises nothing.
    cam.SetOrthographicSize(5);
    sdl.Frame();
    sdl.Frame();
    EXPECT_GE(s.image->textureScale(), 2.0f);
    for (int i = 0; i < 40; ++i) sdl.Frame();
    EXPECT_LE(s.image->textureScale(), 0.3f);
}

// A label that stays as it is keeps its text texture in the cache however long it shows, so that the
// same label in the next scene finds it; a texture no label holds any more leaves a few seconds later.
TEST(TextRuns, ARunALabelHoldsStaysCachedAndAReleasedOneLeaves) {
    test::SdlRender sdl(64, 64);
    ASSERT_TRUE(sdl.ok()) << sdl.error();
    TTF_Font* font = sdl.render().assets().Font(Assets::kDefaultFont, 20);
    ASSERT_NE(font, nullptr);
    RenderBackend& backend = sdl.render().backend();
    TextRunCache cache;
    std::shared_ptr<TextRunTexture> held = cache.Get(backend, font, "Tap to play", 1);
    ASSERT_NE(held, nullptr);
    cache.Get(backend, font, "gone", 1);
    long long frame = 1;
    for (; frame < 1000; ++frame) cache.EndFrame(frame);
    EXPECT_EQ(cache.size(), 1u);
    EXPECT_EQ(cache.Get(backend, font, "Tap to play", frame), held) << "made again";
    held.reset();
    for (const long long until = frame + 400; frame < until; ++frame) cache.EndFrame(frame);
    EXPECT_EQ(cache.size(), 0u);
}

// Text made ahead for a label is what the label draws once it shows that text, with no texture made
// then; the label shows its own text meanwhile, as if nothing had happened.
TEST(TextRuns, TextMadeAheadForALabelIsWhatItDrawsOnceItShowsIt) {
    test::SdlRender sdl(400, 200);
    ASSERT_TRUE(sdl.ok()) << sdl.error();
    Engine& e = sdl.engine();
    SceneObject& canvas = e.activeScene().CreateObject("canvas");
    canvas.AddComponent<RectTransform>();
    canvas.AddComponent<Canvas>();
    SceneObject& object = e.activeScene().CreateObject("label", &canvas);
    object.AddComponent<RectTransform>().SetSizeDelta({300, 80});
    auto& label = object.AddComponent<Text>();
    label.SetFontSize(40);
    label.SetShrinkToFit(true);
    label.SetOutline(Color::Black(), 2);
    label.SetText("Level 1");
    sdl.Frame();
    const std::vector<Text::Piece> shown = label.pieces();
    ASSERT_EQ(shown.size(), 1u);
    ASSERT_NE(shown[0].run, nullptr);

    RenderContext ctx(sdl.render().backend(), e.clock().frameCount());
    ctx.SetAssets(&sdl.render().assets());
    ctx.SetTextRuns(&sdl.render().textRuns());
    // Long enough to be shrunk to fit, so the size the label would pick is what is made.
    const std::string next = "Level 2: the long way round the lake";
    const auto made = label.PrepareRuns(ctx, next);
    ASSERT_EQ(made.size(), 2u) << "the text and its outline";
    EXPECT_EQ(label.text(), "Level 1");
    ASSERT_EQ(label.pieces().size(), 1u);
    EXPECT_EQ(label.pieces()[0].run, shown[0].run) << "the label's own layout was not put back";
    const size_t cached = sdl.render().textRuns().size();

    label.SetText(next);
    sdl.Frame();
    ASSERT_EQ(label.pieces().size(), 1u);
    EXPECT_EQ(label.pieces()[0].run, made[0]);
    EXPECT_EQ(label.pieces()[0].outlineRun, made[1]);
    EXPECT_EQ(sdl.render().textRuns().size(), cached) << "a texture was made at the switch after all";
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

// A layer baked ahead (the next level's ground while a popup shows) is taken over by a layer with the
// same tiles drawn at the same size, and draws the same pixels; any other layer bakes for itself.
TEST(SdlBackend, APreparedBakeServesOnlyALayerWithTheSameTilesAtTheSameSize) {
    test::SdlRender sdl(200, 200);
    ASSERT_TRUE(sdl.ok()) << sdl.error();
    Engine& e = sdl.engine();
    test::AddMainCamera(e, 5).SetBackgroundColor(Color::FromBytes(0, 0, 255));
    Assets& assets = sdl.render().assets();
    const Sprite yellow = assets.LoadSprite(test::WriteSolidSvg("prep-yellow", "#ffff00"));
    const Sprite cyan = assets.LoadSprite(test::WriteSolidSvg("prep-cyan", "#00ffff"));
    auto fill = [&](StaticLayer& layer, const Sprite& right) {
        layer.AddSprite(yellow, {-2, -2}, {1, 1});
        layer.AddSprite(right, {2, 2}, {1, 1});
    };
    // The camera's mapping: 20 pixels per unit, the world's origin at pixel (100, 100).
    // targetFirst: its texture made a step before the tiles are drawn; drawn: the tiles drawn at all.
    auto prepare = [&](const Sprite& right, float scale, bool targetFirst, bool drawn) {
        SceneObject& ahead = e.activeScene().CreateObject("ahead");
        ahead.SetActive(false);
        ahead.transform().SetLocalScale({scale, scale, 1});
        auto& layer = ahead.AddComponent<StaticLayer>();
        fill(layer, right);
        RenderContext ctx(sdl.render().backend(), e.clock().frameCount());
        ctx.SetAssets(&assets);
        ctx.SetTargetSize(200, 200);
        Affine2D m;
        m.a = 20;
        m.d = -20;
        m.tx = m.ty = 100;
        ctx.SetWorldToTarget(m, 20);
        if (targetFirst) {
            EXPECT_TRUE(layer.PrepareBakeTarget(ctx, sdl.render().preparedBakes()));
        }
        if (drawn) {
            EXPECT_TRUE(layer.PrepareBake(ctx, sdl.render().preparedBakes()));
        }
        e.DestroyImmediate(ahead);
    };
    struct Case {
        const char* what;
        const Sprite* preparedRight;
        float preparedScale;
        bool resetTargets;
        bool targetFirst;
        bool drawn;
        bool taken;
    };
    const Case cases[] = {
        {"same tiles, same size", &cyan, 1, false, false, true, true},
        {"its texture made a step before", &cyan, 1, false, true, true, true},
        {"its texture made, the tiles never drawn", &cyan, 1, false, true, false, false},
        {"another tile", &yellow, 1, false, false, true, false},
        {"another size", &cyan, 2, false, false, true, false},
        {"targets reset since", &cyan, 1, true, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int takenBefore = sdl.render().preparedBakes().taken();
        prepare(*c.preparedRight, c.preparedScale, c.targetFirst, c.drawn);
        if (c.resetTargets) sdl.render().NotifyTargetsReset();
        SceneObject& map = e.activeScene().CreateObject("map");
        auto& layer = map.AddComponent<StaticLayer>();
        fill(layer, cyan);
        sdl.Frame();
        EXPECT_EQ(sdl.render().preparedBakes().taken() - takenBefore, c.taken ? 1 : 0);
        EXPECT_FALSE(sdl.render().preparedBakes().holds());  // taken, or dropped as nobody's
        EXPECT_EQ(layer.bakeCount(), 1);
        EXPECT_EQ(layer.bakedWidthPx(), 100);
        EXPECT_TRUE(ColorIs(sdl.PixelAt(60, 60), 255, 255, 0, "yellow tile"));
        EXPECT_TRUE(ColorIs(sdl.PixelAt(140, 140), 0, 255, 255, "cyan tile"));
        EXPECT_TRUE(ColorIs(sdl.PixelAt(140, 60), 0, 0, 255, "between the tiles"));
        e.DestroyImmediate(map);
    }
}
