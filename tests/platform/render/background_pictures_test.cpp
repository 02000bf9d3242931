// Pictures and labels that change size without a frame waiting on them: a picture rasterised again on a
// worker while its texture serves, a hidden screen's pictures made before it opens, a scaled label's text
// kept until the scale holds.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <initializer_list>
#include <thread>

#include "platform/assets/assets.h"
#include "platform/render/camera.h"
#include "platform/render/render_support.h"
#include "platform/render/sprite_renderer.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"
#include "platform/ui/text_layout.h"

using namespace engine;

namespace {

::testing::AssertionResult ColorIs(test::SdlRender::Rgba got, int r, int g, int b, const char* where) {
    const int tol = 10;
    if (std::abs(got.r - r) <= tol && std::abs(got.g - g) <= tol && std::abs(got.b - b) <= tol)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << where << ": got (" << got.r << ", " << got.g << ", " << got.b
                                         << ") instead of (" << r << ", " << g << ", " << b << ")";
}

// Waits, a bounded while, for a picture's raster on a worker thread; no frame is stepped meanwhile.
void AwaitBackgroundRaster(const SpriteImage& image) {
    for (int i = 0; i < 5000 && image.rasterInBackground(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// Waits the same bounded while for the first raster of each of these pictures.
void AwaitFirstRasters(std::initializer_list<const Sprite*> sprites) {
    auto waiting = [&] {
        return std::any_of(sprites.begin(), sprites.end(),
                           [](const Sprite* s) { return s->image->awaitsFirstRaster(); });
    };
    for (int i = 0; i < 5000 && waiting(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}
}  // namespace

// In windowed play (worker threads) a picture drawn at a new size keeps drawing from the texture it has
// while the new size is rasterised on a worker; the frame after that uploads it. Growing and shrinking
// alike: no frame waits for a raster of a picture it can already show.
TEST(SdlBackend, SvgIsRasterisedAgainOnAWorkerWhileItsTextureServes) {
    EngineConfig config;
    config.threadedLoads = true;
    test::SdlRender sdl(200, 200, "software", config);
    ASSERT_TRUE(sdl.ok()) << sdl.error();
    Engine& e = sdl.engine();
    Camera& cam = test::AddMainCamera(e, 5);
    cam.SetBackgroundColor(Color::FromBytes(0, 0, 255));
    Sprite s = sdl.render().assets().LoadSprite(test::WriteSolidSvg("grow-behind", "#00ff00", 50, 50));
    e.activeScene().CreateObject("s").AddComponent<SpriteRenderer>(s);
    sdl.Frame();
    ASSERT_LE(s.image->textureScale(), 0.3f);

    cam.SetOrthographicSize(0.5f);  // 100 px wanted of a 50 px picture
    sdl.Frame();
    EXPECT_LE(s.image->textureScale(), 0.3f) << "the frame rasterised the picture itself";
    EXPECT_TRUE(ColorIs(sdl.PixelAt(100, 100), 0, 255, 0, "the picture, from the texture it had"));
    AwaitBackgroundRaster(*s.image);
    sdl.Frame();
    EXPECT_GE(s.image->textureScale(), 2.0f);

    cam.SetOrthographicSize(5);
    for (int i = 0; i < 40; ++i) sdl.Frame();
    AwaitBackgroundRaster(*s.image);
    sdl.Frame();
    EXPECT_LE(s.image->textureScale(), 0.3f) << "settled small, the picture was not made smaller";
    EXPECT_TRUE(ColorIs(sdl.PixelAt(100, 100), 0, 255, 0, "the picture at its settled size"));
}

// The pictures of a hidden screen are readied at the size the screen draws them, its hidden parts and
// the other sprites its images show later included, so the frame it opens in only uploads them; a
// renderer without video readies nothing.
TEST(HiddenPictures, AHiddenScreensPicturesAreRasterisedBeforeItOpens) {
    EngineConfig config;
    config.threadedLoads = true;
    test::SdlRender sdl(200, 200, "software", config);
    ASSERT_TRUE(sdl.ok()) << sdl.error();
    Engine& e = sdl.engine();
    Assets& assets = sdl.render().assets();
    const Sprite card = assets.LoadSprite(test::WriteSolidSvg("hidden-card", "#ff0000"));
    const Sprite lit = assets.LoadSprite(test::WriteSolidSvg("hidden-lit", "#00ff00"));
    const Sprite loss = assets.LoadSprite(test::WriteSolidSvg("hidden-loss", "#ffff00"));
    SceneObject& popup = e.activeScene().CreateObject("popup");
    popup.AddComponent<RectTransform>();
    popup.AddComponent<Canvas>();
    popup.SetActive(false);
    auto image = [&](const char* name, const Sprite& sprite, float side) -> Image& {
        SceneObject& o = e.activeScene().CreateObject(name, &popup);
        o.AddComponent<RectTransform>().SetSizeDelta({side, side});
        Image& i = o.AddComponent<Image>();
        i.SetSprite(sprite);
        return i;
    };
    Image& cardImage = image("card", card, 80);
    image("loss", loss, 40).gameObject().SetActive(false);  // shown only on a loss
    sdl.Frame();
    ASSERT_TRUE(card.image->awaitsFirstRaster());

    sdl.render().ReadyHiddenPictures(popup, {{&cardImage, lit}});
    AwaitFirstRasters({&card, &lit, &loss});
    EXPECT_FALSE(card.image->awaitsFirstRaster());
    EXPECT_FALSE(lit.image->awaitsFirstRaster()) << "the other sprite of the card";
    EXPECT_FALSE(loss.image->awaitsFirstRaster()) << "the hidden part";

    // Opened smaller than it was readied at: the picture readied is what it shows, made in no frame.
    cardImage.rectTransform()->SetSizeDelta({60, 60});
    popup.SetActive(true);
    sdl.Frame();
    EXPECT_NEAR(card.image->textureScale(), 0.8f, 0.02f);
    EXPECT_TRUE(ColorIs(sdl.PixelAt(100, 100), 255, 0, 0, "the card"));

    test::HeadlessRender headless;
    const Sprite unseen = headless.render.assets().LoadSprite(test::WriteSolidSvg("hidden-headless", "#fff"));
    SceneObject& hidden = headless.engine.activeScene().CreateObject("hidden");
    hidden.AddComponent<Canvas>();
    hidden.SetActive(false);
    SceneObject& picture = headless.engine.activeScene().CreateObject("picture", &hidden);
    picture.AddComponent<RectTransform>().SetSizeDelta({50, 50});
    picture.AddComponent<Image>().SetSprite(unseen);
    headless.render.ReadyHiddenPictures(hidden);
    EXPECT_TRUE(unseen.image->awaitsFirstRaster());
}

// A label that only changes scale (a popup popping in) draws the text it has, stretched, while the scale
// keeps changing within a fifth above it, and lays out anew once the scale holds for a frame or grows past
// that: its text is not rendered again at every frame of an animation.
TEST(TextRuns, AScaledLabelKeepsItsTextUntilTheScaleHoldsStill) {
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
    label.SetText("Next Level");
    sdl.Frame();
    const size_t made = sdl.render().textRuns().size();
    const int height = label.pieces()[0].run->heightPx();

    for (float scale : {0.9f, 0.95f, 1.05f, 1.1f, 1.15f}) {
        SCOPED_TRACE(scale);
        object.transform().SetLocalScale({scale, scale, 1});
        sdl.Frame();
        EXPECT_EQ(sdl.render().textRuns().size(), made) << "text made again while the scale changes";
    }
    sdl.Frame();  // the scale held
    EXPECT_GT(sdl.render().textRuns().size(), made);
    EXPECT_GT(label.pieces()[0].run->heightPx(), height);

    const size_t settled = sdl.render().textRuns().size();
    object.transform().SetLocalScale({1.5f, 1.5f, 1});
    sdl.Frame();
    EXPECT_GT(sdl.render().textRuns().size(), settled) << "grown far past its text: laid out at once";
}

// A scene that a held-back load readied (its steps ran while the scene before showed) draws its first
// frame once, without gathering pictures first; one switched in unreadied gathers them. Either way every
// picture shows.
TEST(HiddenPictures, AReadiedScenesFirstFrameGathersNothing) {
    EngineConfig config;
    config.threadedLoads = true;
    test::SdlRender sdl(200, 200, "software", config);
    ASSERT_TRUE(sdl.ok()) << sdl.error();
    Engine& e = sdl.engine();
    int built = 0;
    e.RegisterScene(1, {"Level", nullptr, [&](Scene& scene) {
                            SceneObject& camera = scene.CreateObject("Main Camera");
                            camera.SetTag(Camera::kMainCameraTag);
                            camera.transform().SetPosition({0, 0, -10});
                            camera.AddComponent<Camera>().SetOrthographicSize(5);
                            const std::string name = "readied-" + std::to_string(++built);
                            Sprite red =
                                sdl.render().assets().LoadSprite(test::WriteSolidSvg(name, "#ff0000"));
                            scene.CreateObject("car").AddComponent<SpriteRenderer>(red);
                        }});
    e.LoadScene(1);
    sdl.Frame();
    sdl.Frame();
    EXPECT_EQ(sdl.render().lastGatheredPictures(), 1) << "switched in unreadied";

    auto load = e.LoadSceneAsync(1);
    load->SetAllowSceneActivation(false);
    load->AddMainThreadStep([] {});
    sdl.Frame();
    load->SetAllowSceneActivation(true);
    sdl.Frame();  // the switch
    sdl.Frame();  // the readied scene's first frame
    EXPECT_EQ(sdl.render().lastGatheredPictures(), 0);
    EXPECT_TRUE(ColorIs(sdl.PixelAt(100, 100), 255, 0, 0, "its picture, made in the frame"));
}
