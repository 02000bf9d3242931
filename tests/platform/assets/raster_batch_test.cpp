#include "platform/assets/raster_batch.h"

#include <gtest/gtest.h>

#include "platform/assets/assets.h"
#include "platform/render/render_support.h"
#include "platform/render/sprite_renderer.h"
#include "platform/render/static_layer.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"

using namespace engine;

namespace {

bool Near(test::SdlRender::Rgba got, int r, int g, int b) {
    return std::abs(got.r - r) <= 10 && std::abs(got.g - g) <= 10 && std::abs(got.b - b) <= 10;
}

}  // namespace

// An image is taken once, at the largest scale asked for, and only while it has no pixels; after Run it
// holds them and is not taken again.
TEST(RasterBatch, TakesEachImageWithoutPixelsOnceAtItsLargestScale) {
    Assets assets;
    Sprite a = assets.LoadSprite(test::WriteSolidSvg("batch-a", "#ff0000"));
    Sprite b = assets.LoadSprite(test::WriteSolidSvg("batch-b", "#00ff00"));
    RasterBatch batch;
    EXPECT_TRUE(batch.Defer(a.image, {0.2f, 0.2f}));
    EXPECT_TRUE(batch.Defer(a.image, {0.5f, 0.3f}));
    EXPECT_TRUE(batch.Defer(b.image, {1, 1}));
    EXPECT_FALSE(batch.Defer(nullptr, {1, 1}));
    EXPECT_EQ(batch.size(), 2u);
    EXPECT_EQ(batch.deferrals(), 3u);
    batch.Run(4);
    EXPECT_TRUE(batch.empty());
    EXPECT_FALSE(a.image->awaitsFirstRaster());
    EXPECT_FALSE(b.image->awaitsFirstRaster());
    EXPECT_FALSE(batch.Defer(a.image, {1, 1}));
}

// The first frame of a scene, with worker threads, gathers the pictures it needs, rasterises them side by
// side and shows every one of them, at the size drawn: sprites, the tiles of a baked layer (baked once, with
// its pictures) and the UI. A frame after that gathers nothing.
TEST(RasterBatch, AScenesFirstFrameShowsEveryPictureItGathered) {
    EngineConfig config;
    config.threadedLoads = true;
    test::SdlRender sdl(200, 200, "software", config);
    ASSERT_TRUE(sdl.ok()) << sdl.error();
    Engine& e = sdl.engine();
    Assets& assets = sdl.render().assets();
    const Sprite red = assets.LoadSprite(test::WriteSolidSvg("gather-red", "#ff0000"));
    const Sprite yellow = assets.LoadSprite(test::WriteSolidSvg("gather-yellow", "#ffff00"));
    const Sprite green = assets.LoadSprite(test::WriteSolidSvg("gather-green", "#00ff00"));
    const Sprite white = assets.LoadSprite(test::WriteSolidSvg("gather-white", "#fafafa"));
    StaticLayer* layer = nullptr;
    e.RegisterScene(
        1, {"Gathered", nullptr, [&](Scene& scene) {
                SceneObject& camera = scene.CreateObject("Main Camera");
                camera.SetTag(Camera::kMainCameraTag);
                camera.transform().SetPosition({0, 0, -10});
                auto& cam = camera.AddComponent<Camera>();
                cam.SetOrthographicSize(5);
                cam.SetBackgroundColor(Color::FromBytes(0, 0, 255));
                SceneObject& car = scene.CreateObject("red");
                car.transform().SetPosition({-2, 2, 0});
                car.AddComponent<SpriteRenderer>(red);
                SceneObject& map = scene.CreateObject("map");
                layer = &map.AddComponent<StaticLayer>();
                layer->AddSprite(yellow, {-2, -2}, {1, 1}, 0, Color::White(), false, false, false, 0);
                layer->AddSprite(green, {2, -2}, {2, 1}, 0, Color::White(), false, false, false, 1);
                SceneObject& canvas = scene.CreateObject("canvas");
                canvas.AddComponent<Canvas>();
                SceneObject& badge = scene.CreateObject("badge", &canvas);
                auto& rt = badge.AddComponent<RectTransform>();
                rt.SetAnchoredPosition({40, 80});
                rt.SetSizeDelta({30, 30});
                badge.AddComponent<Image>().SetSprite(white);
            }});
    e.LoadSceneNow(1);
    sdl.Frame();
    EXPECT_EQ(sdl.render().lastGatheredPictures(), 4);
    EXPECT_TRUE(Near(sdl.PixelAt(60, 140), 255, 0, 0)) << "sprite";
    EXPECT_TRUE(Near(sdl.PixelAt(60, 60), 255, 255, 0)) << "first tile";
    EXPECT_TRUE(Near(sdl.PixelAt(140, 60), 0, 255, 0)) << "stretched tile";
    EXPECT_TRUE(Near(sdl.PixelAt(140, 180), 250, 250, 250)) << "UI image";
    EXPECT_TRUE(Near(sdl.PixelAt(100, 100), 0, 0, 255)) << "background";
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->bakeCount(), 1);
    // Rasterised at the size drawn: 20 px a unit, a 100 px picture one unit wide; the stretched tile on
    // each axis (its texture served the bake only and is freed).
    EXPECT_FLOAT_EQ(red.image->textureScale(), 0.2f);
    EXPECT_EQ(green.image->textureScale(), 0);
    EXPECT_EQ(green.image->lastTextureWidthPx(), 40);
    EXPECT_EQ(green.image->lastTextureHeightPx(), 20);

    sdl.Frame();
    EXPECT_TRUE(Near(sdl.PixelAt(60, 60), 255, 255, 0)) << "first tile, second frame";
    EXPECT_EQ(layer->bakeCount(), 1);
}
