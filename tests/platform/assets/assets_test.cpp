/*
 * Checks how asset paths become files, how sprites learn their size, what a bad file gives, and
 * how pictures decoded ahead reach the screen. The TempAssets cases run against a small folder
 * built before each test and found through an environment variable, so they depend on the root
 * being looked up again whenever that variable changes. Their Assets object has no renderer, which
 * limits them to sizes, placeholders and log lines. The preload test brings up a real
 * software-drawn window surface instead, and follows one picture from a worker thread to a pixel.
 */
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/assets/asset_paths.h"
#include "platform/assets/assets.h"
#include "platform/core/log.h"
#include "platform/render/render_support.h"
#include "platform/render/sprite_renderer.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

// A small assets folder of its own, installed through STREETSCRIBE_ASSETS for the test's lifetime.
class TempAssets : public ::testing::Test {
  protected:
    // One folder per process: CTest runs the cases of this fixture side by side.
    fs::path root = fs::temp_directory_path() / ("streetscribe-assets-test-" + std::to_string(::getpid()));

    void SetUp() override {
        // Process numbers are reused, so a folder left by an earlier run that was cut short may
        // still be here.
        fs::remove_all(root);
        fs::create_directories(root / "sprites" / "LightStatus");
        fs::create_directories(root / "sprites" / "Map");
        fs::create_directories(root / "data");
        // The width carries a unit and the height does not; both have to be read, as 48 and 96.
        Write(
            "sprites/LightStatus/redTraffic.svg",
            "<?xml version=\"1.0\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"48px\" height=\"96\">"
            "<circle cx=\"24\" cy=\"24\" r=\"20\" fill=\"#f00\"/></svg>");
        Write("sprites/Map/boxed.svg", "<svg viewBox=\"0 0 30 40\"><rect width=\"30\" height=\"40\"/></svg>");
        // With neither width, height nor viewBox there is no size to read, so this well-formed
        // file still counts as broken.
        Write("sprites/Map/broken.svg", "<svg><rect/></svg>");
        Write("sprites/Map/broken.png", "not a png at all");
        Write("data/catalogue.json", "{\"maps\": []}");
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 20, 10, 32, SDL_PIXELFORMAT_RGBA32);
        // A failure here ends SetUp and skips the test body, but TearDown still runs and removes
        // the folder.
        ASSERT_EQ(IMG_SavePNG(s, (root / "sprites" / "Map" / "tile.png").string().c_str()), 0);
        SDL_FreeSurface(s);
        setenv("STREETSCRIBE_ASSETS", root.string().c_str(), 1);
        // Has to follow setenv, so that a root found earlier does not stay in use.
        ResetAssetsRoot();
    }
    void TearDown() override {
        unsetenv("STREETSCRIBE_ASSETS");
        ResetAssetsRoot();
        fs::remove_all(root);
    }
    // The stream is a temporary, closed at the end of the statement, so the text is on disk on
    // return. It does not create folders: the parent must exist, and a failed open goes
    // unreported.
    void Write(const std::string& rel, const std::string& text) { std::ofstream(root / rel) << text; }
    int Errors(const LogCapture& log) {
        int n = 0;
        for (const LogLine& l : log.Lines()) n += l.level == LogLevel::Error;
        return n;
    }
};

}  // namespace

TEST_F(TempAssets, AssetPathsFindFilesIgnoringCaseAndExtension) {
    EXPECT_EQ(AssetsRoot(), root.string());
    struct Case {
        const char* path;
        const char* file;  // relative to the root; empty when nothing matches
    };
    const Case cases[] = {
        {"Sprites/LightStatus/redTraffic", "sprites/LightStatus/redTraffic.svg"},
        {"SPRITES/lightstatus/REDTRAFFIC", "sprites/LightStatus/redTraffic.svg"},
        {"Sprites/Map/tile", "sprites/Map/tile.png"},
        {"Map/tile.png", "sprites/Map/tile.png"},  // relative to the sprites folder
        {"Sprites/Map/nothing", ""},
        {"Sprites/Nowhere/tile", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        auto found = ResolveAssetPath(c.path, {".svg", ".png"});
        if (*c.file) {
            EXPECT_EQ(found.value_or("(none)"), (root / c.file).string()) << c.path;
        } else {
            EXPECT_FALSE(found.has_value()) << c.path;
        }
    }
}

TEST_F(TempAssets, SpritesKnowTheirSizeWithoutDecodingPixels) {
    Assets assets;  // headless: nothing is decoded
    Sprite light = assets.LoadSprite("Sprites/LightStatus/redTraffic");
    EXPECT_FALSE(light.isPlaceholder());
    EXPECT_EQ(light.pixelSize(), (Vec2{48, 96}));
    // No scale is passed, so the default of 100 pixels per unit applies: 96 / 100 = 0.96.
    EXPECT_NEAR(light.worldSize().y, 0.96f, 1e-6);
    EXPECT_EQ(assets.LoadSprite("Sprites/Map/boxed").pixelSize(), (Vec2{30, 40}));
    EXPECT_EQ(assets.LoadSprite("Sprites/Map/tile").pixelSize(), (Vec2{20, 10}));
    EXPECT_EQ(assets.LoadSprite("sprites/lightstatus/redtraffic").image, light.image);  // one image per file
    // At 10 pixels per unit the 20 x 10 picture measures 2 x 1 units.
    EXPECT_EQ(assets.LoadSprite("Sprites/Map/tile", 10).worldSize(), (Vec2{2, 1}));
}

TEST_F(TempAssets, MissingOrBrokenFilesLogOnceAndGiveThePlaceholder) {
    Assets assets;
    struct Case {
        const char* path;
        const char* named;  // what the error line must name
    };
    const Case cases[] = {
        {"Sprites/Map/nothing", "Sprites/Map/nothing"},
        {"Sprites/Map/broken.svg", "broken.svg"},
        {"Sprites/Map/broken.png", "broken.png"},
    };
    for (const Case& c : cases) {
        // A fresh capture for each case keeps the error count from including lines of the case
        // before.
        LogCapture log;
        Sprite s = assets.LoadSprite(c.path);
        EXPECT_TRUE(s.isPlaceholder()) << c.path;
        EXPECT_EQ(s.pixelSize(), (Vec2{64, 64})) << c.path;
        // The second load of the same path must add no line, so the count below stays at 1.
        assets.LoadSprite(c.path);
        EXPECT_EQ(Errors(log), 1) << c.path;
        EXPECT_TRUE(log.Contains(c.named)) << c.path;
    }
    LogCapture log;
    EXPECT_FALSE(assets.ReadText("data/missing").has_value());
    EXPECT_TRUE(log.Contains("data/missing"));
    // Text files are found like sprites, ignoring case and extension: this reaches
    // data/catalogue.json.
    EXPECT_EQ(assets.ReadText("Data/catalogue").value_or(""), "{\"maps\": []}");
}

TEST(SvgSize, ReadsWidthHeightOrViewBox) {
    struct Case {
        const char* svg;
        bool ok;
        int w, h;
    };
    // 10.6 rounds to 11. A percentage is no pixel size, so the viewBox decides, and its numbers
    // may be parted by commas. stroke-width must not pass for width, which leaves the fifth case
    // with a height alone, and a size on another element than svg does not count.
    const Case cases[] = {
        {"<svg width=\"64\" height=\"112\">", true, 64, 112},
        {"<svg xmlns='x' width='10.6px' height='20px'>", true, 11, 20},
        {"<svg width=\"100%\" height=\"100%\" viewBox=\"0 0 32 16\">", true, 32, 16},
        {"<svg viewBox=\"0,0,8,4\">", true, 8, 4},
        {"<svg stroke-width=\"3\" height=\"5\">", false, 0, 0},
        {"<rect width=\"5\" height=\"5\"/>", false, 0, 0},
    };
    for (const Case& c : cases) {
        int w = 0, h = 0;
        EXPECT_EQ(ParseSvgSize(c.svg, w, h), c.ok) << c.svg;
        // After a failed parse the test makes no demand on w and h.
        if (c.ok) {
            EXPECT_EQ(std::make_pair(w, h), std::make_pair(c.w, c.h)) << c.svg;
        }
    }
}

TEST(Preload, DecodesOnAWorkerAndUploadsOnTheMainThreadWhenDrawn) {
    test::SdlRender sdl(200, 200);
    ASSERT_TRUE(sdl.ok()) << sdl.error();
    Assets& assets = sdl.render().assets();
    std::string path = test::WriteSolidSvg("preload", "#123456", 40, 40);
    assets.SetPreferredScale(0.5f);  // 20 px: what the camera below needs
    int decoded = 0;
    std::thread worker([&] { decoded = assets.PreloadSprites({path, "Sprites/Nowhere/preload"}); });
    // Joining first makes it sound to read decoded without a lock. It is 1 because the second path
    // matches no file and is not counted.
    worker.join();
    EXPECT_EQ(decoded, 1);
    Sprite s = assets.LoadSprite(path);
    EXPECT_EQ(s.image->textureScale(), 0);  // nothing uploaded yet

    test::AddMainCamera(sdl.engine(), 5);
    sdl.engine().activeScene().CreateObject("s").AddComponent<SpriteRenderer>(s);
    // Drawing the frame on this thread is what creates the texture, taking the scale from 0 to
    // 0.5.
    sdl.Frame();
    EXPECT_FLOAT_EQ(s.image->textureScale(), 0.5f);  // the surface decoded ahead was used
    auto px = sdl.PixelAt(100, 100);
    // Red and blue differ in #123456, so a swap of the two channels between decoding and upload
    // would show here.
    EXPECT_EQ(px.r, 0x12);
    EXPECT_EQ(px.b, 0x56);
}
