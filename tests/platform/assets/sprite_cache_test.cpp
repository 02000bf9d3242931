#include "platform/assets/sprite_cache.h"

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/assets/asset_paths.h"
#include "platform/assets/assets.h"
#include "platform/core/log.h"
#include "platform/render/render_support.h"
#include "platform/render/sprite_renderer.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

// A two-colour picture (so it is never treated as flat), w x h image pixels.
std::string TwoColourSvg(int w, int h, const char* left = "#ff0000") {
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(w) + "\" height=\"" +
           std::to_string(h) + "\"><rect width=\"" + std::to_string(w / 2) + "\" height=\"" +
           std::to_string(h) + "\" fill=\"" + left + "\"/><rect x=\"" + std::to_string(w / 2) +
           "\" width=\"" + std::to_string(w - w / 2) + "\" height=\"" + std::to_string(h) +
           "\" fill=\"#0000ff\"/></svg>";
}

class SpriteCacheTest : public ::testing::Test {
  protected:
    fs::path root =
        fs::temp_directory_path() / ("streetscribe-sprite-cache-" + std::to_string(::getpid()) + "-" +
                                     ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::path cacheDir = root / "data" / "sprite-cache";
    // Under the assets root: a start drops the entries of sprites that are not among the assets.
    fs::path svg = root / "sprites" / "car.svg";

    void SetUp() override {
        fs::remove_all(root);
        fs::create_directories(root / "sprites");
        WriteSvg(TwoColourSvg(40, 40));
        setenv("STREETSCRIBE_ASSETS", root.string().c_str(), 1);
        ResetAssetsRoot();
    }
    void TearDown() override {
        unsetenv("STREETSCRIBE_ASSETS");
        ResetAssetsRoot();
        fs::remove_all(root);
    }

    void WriteSvg(const std::string& text) { std::ofstream(svg) << text; }

    // Lines of that level that mention the fragment.
    static int Lines(const LogCapture& log, LogLevel level, const std::string& fragment) {
        int n = 0;
        for (const LogLine& line : log.Lines())
            n += line.level == level && line.text.find(fragment) != std::string::npos;
        return n;
    }

    std::vector<fs::path> Entries() const {
        std::vector<fs::path> out;
        std::error_code ec;
        for (auto& e : fs::directory_iterator(cacheDir, ec))
            if (e.path().extension() == ".png") out.push_back(e.path());
        return out;
    }

    // One start of the game: a fresh renderer and asset loader over the same data folder, drawing the
    // sprite once at `scale` texture pixels per image pixel. Returns whether its texture came from the
    // cache; every write has finished when it returns.
    bool Start(float scale, bool threaded = true) {
        test::SdlRender sdl(64, 64);
        EXPECT_TRUE(sdl.ok()) << sdl.error();
        if (!sdl.ok()) return false;
        Assets& assets = sdl.render().assets();
        assets.UseSpriteCache(cacheDir.string(), threaded);
        Sprite s = assets.LoadSprite(svg.string());
        EXPECT_NE(s.image->TextureFor(sdl.render().backend(), scale, 1), nullptr);
        if (SpriteCache* cache = assets.spriteCache()) cache->Flush();
        return s.image->textureFromCache();
    }
};

TEST_F(SpriteCacheTest, ASecondStartReadsThePictureAndANewSizeOrEditRasterisesAgain) {
    EXPECT_FALSE(Start(2));
    ASSERT_EQ(Entries().size(), 1u);
    EXPECT_NE(Entries()[0].filename().string().find("-80x80.png"), std::string::npos);
    EXPECT_TRUE(Start(2));
    EXPECT_FALSE(Start(3));  // another size: another entry
    EXPECT_EQ(Entries().size(), 2u);
    EXPECT_TRUE(Start(3));

    WriteSvg(TwoColourSvg(40, 40, "#00ff00"));  // the artist edits the sprite
    EXPECT_FALSE(Start(2));
    EXPECT_TRUE(Start(2));
    EXPECT_EQ(Entries().size(), 1u);  // the old picture's entries went with it
}

// However a picture reaches the screen (rasterised ahead on a loading thread, rasterised when first drawn,
// or read back from the cache on a later start), the frame shows exactly the same pixels.
TEST_F(SpriteCacheTest, AheadOnFirstDrawAndFromTheCacheDrawTheSamePixels) {
    // Curved, soft-edged and half transparent: every way of getting it wrong shows in the edge pixels.
    WriteSvg(
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100\" height=\"100\" viewBox=\"0 0 10 10\">"
        "<circle cx=\"5\" cy=\"5\" r=\"4.3\" fill=\"#e04030\" fill-opacity=\"0.8\"/>"
        "<path d=\"M1 9 Q5 1 9 9\" stroke=\"#2050d0\" stroke-width=\"0.7\" fill=\"none\"/></svg>");
    enum class Way { Ahead, OnFirstDraw, FromCache };
    // One start drawing the sprite 64 px wide (1 unit at 64 px per unit).
    auto draw = [&](Way way, bool& fromCache) {
        std::vector<uint32_t> out;
        test::SdlRender sdl(128, 128);
        EXPECT_TRUE(sdl.ok()) << sdl.error();
        if (!sdl.ok()) return out;
        Assets& assets = sdl.render().assets();
        if (way != Way::Ahead) assets.UseSpriteCache(cacheDir.string(), true);
        test::AddMainCamera(sdl.engine(), 1);
        Sprite s = assets.LoadSprite(svg.string());
        if (way == Way::Ahead) {
            EXPECT_TRUE(s.image->Decode(0.64f));
        }
        sdl.engine().activeScene().CreateObject("s").AddComponent<SpriteRenderer>(s);
        sdl.Frame();
        fromCache = s.image->textureFromCache();
        for (int y = 0; y < 128; ++y)
            for (int x = 0; x < 128; ++x) {
                test::SdlRender::Rgba p = sdl.PixelAt(x, y);
                out.push_back(uint32_t(p.r) << 24 | uint32_t(p.g) << 16 | uint32_t(p.b) << 8 | uint32_t(p.a));
            }
        if (SpriteCache* cache = assets.spriteCache()) cache->Flush();
        return out;
    };
    bool fromCache = false;
    const std::vector<uint32_t> ahead = draw(Way::Ahead, fromCache);
    const std::vector<uint32_t> firstDraw = draw(Way::OnFirstDraw, fromCache);
    EXPECT_FALSE(fromCache);
    const std::vector<uint32_t> cached = draw(Way::FromCache, fromCache);
    EXPECT_TRUE(fromCache);
    ASSERT_EQ(ahead.size(), 128u * 128u);
    EXPECT_NE(std::count(ahead.begin(), ahead.end(), ahead[0]), static_cast<long>(ahead.size()))
        << "the sprite was not drawn";
    EXPECT_EQ(firstDraw, ahead);
    EXPECT_EQ(cached, ahead);
}

// A start reads the pictures the previous start's first screen drew before anything asks for them; one it
// then does not draw is let go, and the start set follows what this start drew.
TEST_F(SpriteCacheTest, AStartReadsAheadWhatTheLastStartsFirstScreenDrew) {
    Start(2);
    Start(3);  // the start set now names the 120 px picture only
    std::ifstream in(svg);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const uint64_t hash = SpriteCache::ContentHash(bytes);
    auto startSet = [&] {
        std::ifstream set(cacheDir / SpriteCache::kStartSetFile);
        return std::string{std::istreambuf_iterator<char>(set), std::istreambuf_iterator<char>()};
    };
    EXPECT_EQ(startSet(), SpriteCache::EntryName(hash, 120, 120) + "\n");

    for (float scale : {3.0f, 2.0f}) {
        SCOPED_TRACE(scale);
        test::SdlRender sdl(64, 64);
        ASSERT_TRUE(sdl.ok()) << sdl.error();
        Assets& assets = sdl.render().assets();
        assets.UseSpriteCache(cacheDir.string(), true);
        SpriteCache& cache = *assets.spriteCache();
        EXPECT_EQ(cache.FinishReadingAhead(), 1u);  // the 120 px picture, before any draw
        Sprite s = assets.LoadSprite(svg.string());
        ASSERT_NE(s.image->TextureFor(sdl.render().backend(), scale, 1), nullptr);
        EXPECT_TRUE(s.image->textureFromCache());
        EXPECT_EQ(cache.FinishReadingAhead(), scale == 3.0f ? 0u : 1u);  // taken, or still waiting
        cache.EndStart();
        EXPECT_EQ(cache.FinishReadingAhead(), 0u);  // unused ones are let go at the end of the start
        cache.Flush();
    }
    EXPECT_EQ(startSet(), SpriteCache::EntryName(hash, 80, 80) + "\n");
}

TEST_F(SpriteCacheTest, ADamagedEntryIsLoggedOnceRasterisedAgainAndReplaced) {
    struct Damage {
        const char* what;
        void (*apply)(const fs::path&);
    };
    const Damage cases[] = {
        {"not a picture", [](const fs::path& f) { std::ofstream(f, std::ios::trunc) << "garbage"; }},
        {"truncated", [](const fs::path& f) { fs::resize_file(f, fs::file_size(f) / 2); }},
        {"another size",
         [](const fs::path& f) {
             SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 8, 8, 32, SDL_PIXELFORMAT_RGBA32);
             IMG_SavePNG(s, f.c_str());
             SDL_FreeSurface(s);
         }},
    };
    for (const Damage& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(cacheDir);
        Start(2);
        ASSERT_EQ(Entries().size(), 1u);
        const fs::path entry = Entries()[0];
        c.apply(entry);

        LogCapture log;
        EXPECT_FALSE(Start(2));
        EXPECT_EQ(Lines(log, LogLevel::Error, entry.string()), 1);
        SDL_Surface* replaced = IMG_Load(entry.c_str());
        ASSERT_NE(replaced, nullptr);
        EXPECT_EQ(replaced->w, 80);
        SDL_FreeSurface(replaced);
        EXPECT_TRUE(Start(2));
    }
}

TEST_F(SpriteCacheTest, AFolderThatCannotBeMadeLeavesTheCacheOffAndTheSpriteDrawn) {
    fs::create_directories(root / "data");
    std::ofstream(cacheDir) << "a file where the folder should be";
    LogCapture log;
    EXPECT_FALSE(Start(2));
    EXPECT_EQ(Lines(log, LogLevel::Warning, "Sprite cache"), 1);
    EXPECT_EQ(Lines(log, LogLevel::Error, ""), 0);
}

TEST_F(SpriteCacheTest, WithoutAWriterThreadWritesWaitForLaterFrames) {
    test::SdlRender sdl(64, 64);
    ASSERT_TRUE(sdl.ok()) << sdl.error();
    Assets& assets = sdl.render().assets();
    assets.UseSpriteCache(cacheDir.string(), false);
    test::AddMainCamera(sdl.engine(), 0.15f);  // 213 px per unit: the 40 px picture is drawn 86 px wide
    sdl.engine().activeScene().CreateObject("s").AddComponent<SpriteRenderer>(
        assets.LoadSprite(svg.string()));
    sdl.Frame();
    EXPECT_TRUE(Entries().empty());  // nothing written during the first frame
    for (int i = 0; i < 3; ++i) sdl.Frame();
    EXPECT_EQ(Entries().size(), 1u);
    EXPECT_EQ(assets.spriteCache()->pendingTasks(), 0u);
}

TEST_F(SpriteCacheTest, PruningKeepsTheCurrentSpritesAndTheirNewestSizes) {
    fs::create_directories(cacheDir);
    auto touch = [&](const std::string& name, int ageSeconds) {
        std::ofstream(cacheDir / name) << "x";
        fs::last_write_time(cacheDir / name,
                            fs::file_time_type::clock::now() - std::chrono::seconds(ageSeconds));
    };
    const uint64_t kept = 0xabcull, gone = 0xdefull;
    for (int i = 1; i <= SpriteCache::kMaxSizesPerSprite + 2; ++i)
        touch(SpriteCache::EntryName(kept, i * 10, 10), i);  // size 10 is the newest
    touch(SpriteCache::EntryName(gone, 10, 10), 0);
    touch(SpriteCache::EntryName(kept, 99, 99) + ".tmp", 0);  // left by a crash
    touch("notes.txt", 0);
    {
        SpriteCache cache(cacheDir.string(), true);
        cache.Prune({kept});
        cache.Flush();
    }
    std::vector<std::string> left;
    for (const fs::path& p : Entries()) left.push_back(p.filename().string());
    std::sort(left.begin(), left.end());
    std::vector<std::string> expected;
    for (int i = 1; i <= SpriteCache::kMaxSizesPerSprite; ++i)
        expected.push_back(SpriteCache::EntryName(kept, i * 10, 10));
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(left, expected);
}

}  // namespace

// The size a picture is rasterised at follows what is drawn, each axis on its own.
TEST(SpriteRaster, TexturesHoldThePixelsDrawnAndFlatTinyPicturesStayTiny) {
    struct Case {
        const char* what;
        std::string svg;
        Vec2 need;
        int w, h;
    };
    const Case cases[] = {
        {"uniform", TwoColourSvg(40, 20), {1.5f, 1.5f}, 60, 30},
        {"stretched", TwoColourSvg(40, 20), {2.0f, 0.5f}, 80, 10},
        {"a fraction of a pixel rounds up", TwoColourSvg(40, 20), {1.01f, 1.01f}, 41, 21},
        {"flat and tiny, stretched over a screen",
         "<svg width=\"4\" height=\"4\"><rect width=\"4\" "
         "height=\"4\" fill=\"#000\"/></svg>",
         {270, 480},
         4,
         4},
        {"tiny but not flat", TwoColourSvg(4, 4), {10, 10}, 40, 40},
    };
    test::SdlRender sdl(64, 64);
    ASSERT_TRUE(sdl.ok()) << sdl.error();
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto file = fs::temp_directory_path() / ("streetscribe-raster-" + std::to_string(::getpid()) + "-" +
                                                 std::to_string(n++) + ".svg");
        std::ofstream(file) << c.svg;
        Sprite s = sdl.render().assets().LoadSprite(file.string());
        ASSERT_NE(s.image->TextureFor(sdl.render().backend(), c.need, 1), nullptr);
        int w = 0, h = 0;
        SDL_QueryTexture(s.image->TextureFor(sdl.render().backend(), c.need, 1), nullptr, nullptr, &w, &h);
        EXPECT_EQ(w, c.w);
        EXPECT_EQ(h, c.h);
        fs::remove(file);
    }
}

TEST(SpriteRaster, AGrowingSizeRasterisesAFewTimesAndSettlesOnTheExactSize) {
    test::SdlRender sdl(64, 64);
    ASSERT_TRUE(sdl.ok()) << sdl.error();
    auto file = fs::temp_directory_path() / ("streetscribe-grow-" + std::to_string(::getpid()) + ".svg");
    std::ofstream(file) << TwoColourSvg(40, 40);
    Sprite s = sdl.render().assets().LoadSprite(file.string());
    int rasters = 0;
    float last = 0;
    long long frame = 0;
    auto draw = [&](float scale) {
        s.image->TextureFor(sdl.render().backend(), scale, ++frame);
        if (s.image->textureScale() != last) ++rasters;
        last = s.image->textureScale();
    };
    for (int i = 0; i <= 20; ++i) draw(0.2f + 1.8f * i / 20);  // a pop-in animation
    EXPECT_LE(rasters, 10);
    for (int i = 0; i < 40; ++i) draw(2.0f);  // at rest
    EXPECT_FLOAT_EQ(s.image->textureScale(), 2.0f);
    fs::remove(file);
}
