#include <gtest/gtest.h>

#include "platform/assets/assets.h"
#include "platform/render/render_support.h"
#include "platform/render/sprite_renderer.h"
#include "platform/render/static_layer.h"

using namespace engine;

// A tile picture drawn only into a baked layer gives its texture up once baked, and the layer still shows
// it, also after a bake at a new size; a picture that the screen shows as well keeps its texture.
TEST(BakedTextures, TilesOnlyBakedFreeTheirTexturesAndStillShow) {
    test::SdlRender sdl(200, 200);
    ASSERT_TRUE(sdl.ok()) << sdl.error();
    Engine& e = sdl.engine();
    Camera& cam = test::AddMainCamera(e, 5);  // 20 pixels per unit, the origin at pixel (100, 100)
    cam.SetBackgroundColor(Color::FromBytes(0, 0, 255));
    Assets& assets = sdl.render().assets();
    const Sprite bakedOnly = assets.LoadSprite(test::WriteSolidSvg("baked-only", "#ffff00"));
    const Sprite alsoShown = assets.LoadSprite(test::WriteSolidSvg("also-shown", "#00ffff"));

    auto& layer = e.activeScene().CreateObject("map").AddComponent<StaticLayer>();
    layer.AddSprite(bakedOnly, {-2, -2}, {1, 1});
    layer.AddSprite(alsoShown, {2, 2}, {1, 1});
    SceneObject& free = e.activeScene().CreateObject("free");
    free.transform().SetPosition({-2, 2, 0});
    free.AddComponent<SpriteRenderer>(alsoShown).SetSortingOrder(-1);  // drawn before the layer bakes

    auto pixel = [&](int x, int y) { return sdl.PixelAt(x, y); };
    auto expectPictures = [&](int bakedX, int bakedY, int shownX, int shownY) {
        EXPECT_EQ(pixel(bakedX, bakedY).r, 255);
        EXPECT_EQ(pixel(bakedX, bakedY).b, 0);
        EXPECT_EQ(pixel(shownX, shownY).r, 0);
        EXPECT_EQ(pixel(shownX, shownY).g, 255);
        EXPECT_EQ(pixel(shownX, shownY).b, 255);
    };

    sdl.Frame();
    ASSERT_EQ(layer.bakeCount(), 1);
    EXPECT_EQ(bakedOnly.image->textureScale(), 0) << "the baked-only tile kept its texture";
    EXPECT_GT(alsoShown.image->textureScale(), 0) << "a picture the screen shows lost its texture";
    expectPictures(60, 60, 60, 140);

    sdl.Frame();  // the layer draws its baked texture: no tile texture is made again
    EXPECT_EQ(layer.bakeCount(), 1);
    EXPECT_EQ(bakedOnly.image->textureScale(), 0);
    expectPictures(60, 60, 60, 140);

    // Twice as many pixels per unit: the layer bakes again, making the tile's texture for that bake only.
    cam.SetOrthographicSize(2.5f);
    sdl.Frame();
    EXPECT_EQ(layer.bakeCount(), 2);
    EXPECT_EQ(bakedOnly.image->textureScale(), 0);
    expectPictures(20, 20, 20, 180);
}
