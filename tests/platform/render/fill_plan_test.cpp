// Writing fewer pixels for the same picture: which screen pixels an opaque draw surely writes, whether
// boxes cover an area, which texels of an image are opaque, and the SDL backend leaving out the clear and
// the draws that opaque draws above hide, and drawing an unchanging panel from a kept picture, without
// changing a pixel.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "platform/render/fill_plan.h"
#include "platform/render/render_backend.h"
#include "support/gl_driver.h"

using namespace engine;

namespace {

TEST(FillPlan, PixelsSurelyInsideKeepsOnlyPixelsWhoseCentresAreInside) {
    struct Case {
        float x0, y0, x1, y1;
        PixelBox want;
    } cases[] = {
        {0, 0, 10, 20, {0, 0, 10, 20}},
        {0.5f, 0.5f, 9.5f, 9.5f, {1, 1, 9, 9}},  // centres on the edges are not sure
        {0.49f, 0, 9.51f, 1, {0, 0, 10, 1}},     // just beyond them they are
        {-5, -5, 3.2f, 2.7f, {-5, -5, 3, 3}},    // off-screen parts stay; callers clip
        {2.6f, 0, 3.4f, 4, {3, 0, 3, 4}},        // narrower than a pixel's centre spacing: empty
    };
    for (const Case& c : cases) {
        PixelBox got = PixelsSurelyInside(c.x0, c.y0, c.x1, c.y1);
        if (c.want.empty())
            EXPECT_TRUE(got.empty()) << c.x0 << "," << c.x1;
        else
            EXPECT_EQ(got, c.want) << c.x0 << "," << c.y0 << " " << c.x1 << "," << c.y1;
    }
}

TEST(FillPlan, CoversNeedsEveryPixelOfTheArea) {
    const PixelBox area{0, 0, 100, 200};
    struct Case {
        const char* what;
        std::vector<PixelBox> boxes;
        bool covers;
    } cases[] = {
        {"nothing", {}, false},
        {"one box larger than the area", {{-5, -5, 120, 250}}, true},
        {"top and bottom halves", {{0, 0, 100, 100}, {0, 100, 100, 200}}, true},
        {"halves with a row between them", {{0, 0, 100, 99}, {0, 100, 100, 200}}, false},
        {"left and right overlapping, staggered", {{0, 0, 60, 200}, {40, -10, 100, 210}}, true},
        {"a column missing at the right", {{0, 0, 99, 200}}, false},
        {"three strips and a patch over the hole",
         {{0, 0, 100, 50}, {0, 60, 100, 200}, {0, 40, 30, 70}, {30, 45, 100, 65}},
         true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Covers(c.boxes, area), c.covers) << c.what;
        // What is left uncovered: boxes inside the area, none overlapping a box or another, which
        // together with the boxes make up the whole area.
        const std::vector<PixelBox> gaps = Uncovered(c.boxes, area);
        EXPECT_EQ(gaps.empty(), c.covers) << c.what;
        std::vector<PixelBox> all = c.boxes;
        all.insert(all.end(), gaps.begin(), gaps.end());
        EXPECT_TRUE(Covers(all, area)) << c.what;
        for (size_t i = 0; i < gaps.size(); ++i) {
            EXPECT_TRUE(area.contains(gaps[i])) << c.what;
            for (const PixelBox& b : c.boxes) EXPECT_TRUE(gaps[i].clippedTo(b).empty()) << c.what;
            for (size_t j = i + 1; j < gaps.size(); ++j)
                EXPECT_TRUE(gaps[i].clippedTo(gaps[j]).empty()) << c.what;
        }
    }
    // A gap across strips of different edges stays one box.
    EXPECT_EQ(Uncovered({{0, 0, 60, 50}, {40, 0, 100, 50}, {0, 60, 100, 200}}, area),
              (std::vector<PixelBox>{{0, 50, 100, 60}}));
}

// An RGBA image: rows [opaqueFrom, opaqueTo) opaque, the rest half transparent; one transparent texel
// at (hole, holeRow) when hole >= 0.
SDL_Surface* BandImage(int w, int h, int opaqueFrom, int opaqueTo, int hole = -1, int holeRow = 0,
                       Uint8 shade = 40) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + y * s->pitch);
        for (int x = 0; x < w; ++x) {
            const Uint8 a = (y >= opaqueFrom && y < opaqueTo && !(x == hole && y == holeRow)) ? 255 : 128;
            row[x] = SDL_MapRGBA(s->format, 200, shade, shade, a);
        }
    }
    return s;
}

TEST(FillPlan, OpaqueTexelsFindTheOpaqueBandOfTheColumnsAsked) {
    SDL_Surface* s = BandImage(8, 10, 2, 8, /*hole*/ 6, /*holeRow*/ 4);
    OpaqueTexels t = OpaqueTexels::FromSurface(s);
    SDL_FreeSurface(s);
    EXPECT_FALSE(t.full());
    EXPECT_FALSE(t.none());
    auto band = [&](int x0, int x1, int y0, int y1) {
        OpaqueTexels::Band b = t.OpaqueRows(x0, x1, y0, y1);
        return std::vector<int>{b.first, b.last};
    };
    EXPECT_EQ(band(0, 6, 0, 10), (std::vector<int>{2, 8}));  // left of the hole: the whole band
    EXPECT_EQ(band(0, 8, 0, 10), (std::vector<int>{5, 8}));  // across it: the longer part below
    EXPECT_EQ(band(0, 4, 3, 6), (std::vector<int>{3, 6}));   // only the rows asked
    EXPECT_EQ(band(0, 4, 8, 10)[1] - band(0, 4, 8, 10)[0], 0);

    // What opaque draws covered in a render target: a row band, and a column left out below it.
    OpaqueTexels boxes = OpaqueTexels::FromBoxes(10, 10, {{0, 0, 10, 4}, {0, 4, 6, 10}, {6, 4, 9, 10}});
    EXPECT_FALSE(boxes.full());
    EXPECT_EQ(boxes.OpaqueRows(0, 10, 0, 10).last, 4);
    EXPECT_EQ(boxes.OpaqueRows(0, 9, 0, 10).last, 10);
    EXPECT_TRUE(OpaqueTexels::FromBoxes(10, 10, {{0, 0, 10, 5}, {-3, 5, 12, 12}}).full());

    SDL_Surface* opaque = BandImage(4, 4, 0, 4);
    EXPECT_TRUE(OpaqueTexels::FromSurface(opaque).full());
    SDL_FreeSurface(opaque);
    SDL_Surface* rgb = SDL_CreateRGBSurfaceWithFormat(0, 4, 4, 24, SDL_PIXELFORMAT_RGB24);
    EXPECT_TRUE(OpaqueTexels::FromSurface(rgb).full());  // no alpha channel at all
    SDL_FreeSurface(rgb);
}

// A GL renderer (software GL on the offscreen video driver) on a hidden 256 x 256 window: the same frame
// drawn with fill saving on and off. (SDL's own software renderer saves only blending; see the level test.)
class FillBackend : public ::testing::Test {
  protected:
    void SetUp() override {
        glScope_ = std::make_unique<test::GlDriverLeaksIgnored>();
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        window_ = SDL_CreateWindow("fill", 0, 0, kSide, kSide, SDL_WINDOW_HIDDEN);
        ASSERT_NE(window_, nullptr) << SDL_GetError();
        SDL_Renderer* r =
            SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE);
        if (!r) GTEST_SKIP() << "no GL renderer: " << SDL_GetError();
        backend_ = std::make_unique<SdlRenderBackend>(r, true);
        backend_->SetCountFill(true);
        SDL_Surface* opaque = BandImage(16, 16, 0, 16);
        SDL_Surface* halfOpaque = BandImage(16, 16, 0, 8);
        SDL_Surface* light = BandImage(16, 16, 0, 16, -1, 0, 255);
        opaque_ = backend_->CreateTexture(opaque);
        halfOpaque_ = backend_->CreateTexture(halfOpaque);
        light_ = backend_->CreateTexture(light);
        SDL_FreeSurface(opaque);
        SDL_FreeSurface(halfOpaque);
        SDL_FreeSurface(light);
    }
    void TearDown() override {
        backend_.reset();
        if (window_) SDL_DestroyWindow(window_);
        SDL_Quit();
        glScope_.reset();
    }

    static void Quad(Vertex v[4], float x0, float y0, float x1, float y1, Uint8 alpha = 255) {
        v[0] = {x0, y0, 255, 255, 255, alpha, 0, 0};
        v[1] = {x1, y0, 255, 255, 255, alpha, 1, 0};
        v[2] = {x1, y1, 255, 255, 255, alpha, 1, 1};
        v[3] = {x0, y1, 255, 255, 255, alpha, 0, 1};
    }
    void Draw(SDL_Texture* t, float x0, float y0, float x1, float y1, Uint8 alpha = 255) {
        Vertex v[4];
        Quad(v, x0, y0, x1, y1, alpha);
        backend_->DrawQuad(t, v, {});
    }
    // Runs the frame and returns its pixels.
    template <typename F>
    std::vector<Uint8> Frame(bool saving, F&& draws) {
        backend_->SetFillSaving(saving);
        backend_->BeginFrame(kSide, kSide, Color::FromBytes(0, 0, 255));
        draws();
        backend_->Flush();
        stats_ = backend_->stats();
        SDL_Surface* s = backend_->ReadPixels();
        std::vector<Uint8> px;
        if (s) {
            for (int y = 0; y < s->h; ++y) {
                const Uint8* row = static_cast<const Uint8*>(s->pixels) + y * s->pitch;
                px.insert(px.end(), row, row + s->w * 4);
            }
            SDL_FreeSurface(s);
        }
        backend_->EndFrame(false);
        return px;
    }

    static constexpr int kSide = 256;
    std::unique_ptr<test::GlDriverLeaksIgnored> glScope_;
    SDL_Window* window_ = nullptr;
    std::unique_ptr<SdlRenderBackend> backend_;
    SDL_Texture* opaque_ = nullptr;
    SDL_Texture* halfOpaque_ = nullptr;
    SDL_Texture* light_ = nullptr;
    FrameStats stats_;
};

TEST_F(FillBackend, OpaqueCoverDropsTheClearAndHiddenDrawsButKeepsWhatShowsThrough) {
    auto scene = [&] {
        Draw(halfOpaque_, 40, 40, 120, 120);   // hidden below the ground
        Draw(opaque_, 0, 0, kSide, kSide);     // the ground: the whole screen
        Draw(opaque_, 24, 24, 120, 64);        // hidden below the opaque top half drawn next
        Draw(halfOpaque_, 16, 16, 144, 144);   // top half opaque, bottom half blended over the ground
        Draw(light_, 32, 160, 240, 240, 100);  // a translucent panel
        Draw(opaque_, 80, 160, 200, 240);      // over the translucent panel: drawn
    };
    const std::vector<Uint8> before = Frame(false, scene);
    const FrameStats all = stats_;
    const std::vector<Uint8> after = Frame(true, scene);
    ASSERT_FALSE(before.empty());
    EXPECT_TRUE(before == after) << "the saved frame must look the same";

    EXPECT_EQ(all.clears, 1);
    EXPECT_EQ(all.hidden, 0);
    EXPECT_EQ(stats_.clears, 0) << "the ground covers the screen";
    EXPECT_EQ(stats_.hidden, 2) << "the draws below the ground and below the opaque half";
    EXPECT_EQ(stats_.opaqueDraws, 2) << "the ground and the top box; the half-opaque image blends";
    EXPECT_LT(stats_.pixelsFilled, all.pixelsFilled - kSide * kSide);
    EXPECT_LT(stats_.pixelsBlended, all.pixelsBlended / 2);

    // The translucent panel still shows the ground through it: green and blue between the ground's
    // and its own.
    const auto green = [&](int x, int y) { return after[(y * kSide + x) * 4 + 1]; };
    EXPECT_EQ(green(4, 250), 40);
    EXPECT_GT(green(40, 200), 40);
    EXPECT_LT(green(40, 200), 255);
}

TEST_F(FillBackend, OnlyWhatNoOpaqueDrawCoversIsCleared) {
    auto scene = [&] {
        Draw(opaque_, 0, 0, kSide, kSide - 1);  // one row short
        Draw(halfOpaque_, 0, 0, kSide, kSide);  // its bottom half blends over that row
    };
    const std::vector<Uint8> before = Frame(false, scene);
    const double plainFill = stats_.pixelsFilled;
    const std::vector<Uint8> after = Frame(true, scene);
    EXPECT_TRUE(before == after);
    EXPECT_EQ(stats_.clears, 0);
    EXPECT_EQ(stats_.clearBoxes, 1);
    EXPECT_DOUBLE_EQ(plainFill - stats_.pixelsFilled, kSide * (kSide - 1)) << "the clear of all but a row";
}

TEST_F(FillBackend, RenderTargetCoveredByOpaqueDrawsCountsAsOpaque) {
    SDL_Texture* layer = backend_->CreateTarget(128, 128);
    ASSERT_NE(layer, nullptr);
    auto bake = [&](bool cover) {
        ASSERT_TRUE(backend_->BeginTarget(layer));
        Draw(opaque_, 0, 0, 128, cover ? 128 : 127);
        backend_->EndTarget();
    };
    bake(true);
    EXPECT_TRUE(backend_->IsOpaque(layer));
    bake(false);
    EXPECT_FALSE(backend_->IsOpaque(layer)) << "a row left transparent";
    bake(true);
    auto scene = [&] {
        Draw(halfOpaque_, 0, 0, 120, 120);
        Draw(layer, 0, 0, kSide, kSide);
    };
    std::vector<Uint8> before = Frame(false, scene);
    std::vector<Uint8> after = Frame(true, scene);
    EXPECT_TRUE(before == after);
    EXPECT_EQ(stats_.clears, 0);
    EXPECT_EQ(stats_.clearBoxes, 0);
    EXPECT_EQ(stats_.hidden, 1);

    // A transparent row at the layer's bottom that falls off the screen hides nothing on it.
    bake(false);
    auto overhanging = [&] {
        Draw(halfOpaque_, 0, 0, 120, 120);
        Draw(layer, 0, 0, kSide, kSide + 8);
    };
    before = Frame(false, overhanging);
    after = Frame(true, overhanging);
    EXPECT_TRUE(before == after);
    EXPECT_EQ(stats_.clears + stats_.clearBoxes, 0);
    EXPECT_EQ(stats_.hidden, 1);
    backend_->DestroyTexture(layer);
}

// A texture shrunk four times across: the first pixel column inside the draw filters the texture's
// transparent first column, so the draw is blended, not written over what is below it.
TEST_F(FillBackend, AnEdgeTexelThatTheFilterReadsKeepsTheDrawBlended) {
    SDL_Surface* s = BandImage(160, 16, 0, 16, -1, 0, 255);
    for (int y = 0; y < s->h; ++y)
        *reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + y * s->pitch) =
            SDL_MapRGBA(s->format, 200, 255, 255, 128);
    SDL_Texture* edged = backend_->CreateTexture(s);
    SDL_FreeSurface(s);
    auto scene = [&] {
        Draw(opaque_, 0, 0, kSide, kSide);
        Draw(edged, 8.2f, 8, 48.2f, 248);
    };
    const std::vector<Uint8> before = Frame(false, scene);
    const std::vector<Uint8> after = Frame(true, scene);
    EXPECT_TRUE(before == after);
    EXPECT_EQ(stats_.opaqueDraws, 1) << "only the ground";
    backend_->DestroyTexture(edged);
}

// A translucent panel with two buttons over the clear, below a ground on which a car moves every frame:
// once the panel's draws have come the same for a few frames, its box is drawn from the picture kept of
// it, and any change inside it (a button moved) draws it as usual again at once. A car reaching in
// under the panel leaves the picture good around it: only the part of the box the car reaches is drawn
// as usual (with the panel and the button there), even when the car was there as the picture was
// kept; once the car has gone, one frame drawn as usual keeps a clean picture. A panel kept for a
// second whose draws change once is kept again after one frame of the same draws. Every frame has the
// pixels of the same frame drawn as submitted.
TEST_F(FillBackend, AStillPanelIsDrawnFromItsPictureAroundWhatReachesIntoIt) {
    struct Step {
        const char* what;
        int frames;
        float buttonX, carY;
        int stilled;  // draws the picture stood in for in the step's last frame (0: drawn as usual)
    } steps[] = {
        {"the first frames of the panel, the car half under it", 4, 16, 176, 0},
        {"kept with the car under it: the picture around where it is and was", 1, 16, 164, 1},
        {"the car gone: a clean picture kept", 1, 16, 40, 0},
        {"the clean picture", 1, 16, 40, 3},
        {"a button moved", 1, 24, 40, 0},
        {"unchanged again for a while", 6, 24, 40, 3},
        {"the car half under the panel", 1, 24, 176, 1},
        {"the car back on the ground for a while", 6, 24, 40, 3},
        {"kept for a second", 30, 24, 40, 3},
        {"a button moved back", 1, 16, 40, 0},
        {"the same draws once: kept again at once", 1, 16, 40, 0},
        {"drawn from the new picture", 1, 16, 40, 3},
        {"a button moved soon after", 1, 24, 40, 0},
        {"kept again only after a few frames", 3, 24, 40, 0},
        {"drawn from the picture after those", 1, 24, 40, 3},
    };
    int frame = 0;
    for (const Step& step : steps)
        for (int i = 0; i < step.frames; ++i, ++frame) {
            const float carY = step.carY + static_cast<float>(frame % 8);
            auto scene = [&] {
                Draw(opaque_, 0, 0, kSide, 192);
                Draw(halfOpaque_, 100, carY, 132, carY + 32);
                Draw(light_, 0, 192, kSide, kSide, 100);
                Draw(halfOpaque_, step.buttonX, 200, step.buttonX + 96, 240);
                Draw(halfOpaque_, 144, 200, 240, 240);
            };
            const std::vector<Uint8> after = Frame(true, scene);
            const FrameStats saved = stats_;
            if (i + 1 < step.frames) continue;
            const std::vector<Uint8> before = Frame(false, scene);
            ASSERT_FALSE(before.empty());
            EXPECT_TRUE(before == after) << step.what << ": the frame must look the same";
            EXPECT_EQ(saved.stillBoxes, step.stilled > 0 ? 1 : 0) << step.what;
            EXPECT_EQ(saved.stillDraws, step.stilled) << step.what;
            if (step.stilled == 3) {
                EXPECT_EQ(saved.clears + saved.clearBoxes, 0)
                    << step.what << ": the ground and the picture cover all";
                EXPECT_LT(saved.pixelsFilled, kSide * kSide + 32 * 32 + 1) << step.what;
            } else if (step.stilled > 0) {
                // Beyond the screen's pixels and the car's, only the part of the box the car reaches
                // (with a pixel to spare around it) is written again.
                EXPECT_LT(saved.pixelsFilled, kSide * kSide + 32 * 32 + 3 * 36 * 20) << step.what;
            }
        }
}

// A sprite whose picture is a small mark in a wide transparent margin, over the ground: drawn upright,
// turned a quarter and stretched, each is limited to the pixels its visible texels fall on, with the
// same pixels as drawn whole.
TEST_F(FillBackend, ASpriteWritesOnlyWhereItsVisibleTexelsFall) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 32, 32, 32, SDL_PIXELFORMAT_RGBA32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            const bool mark = x >= 10 && x < 22 && y >= 12 && y < 20;
            reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + y * s->pitch)[x] =
                SDL_MapRGBA(s->format, 250, 20, 90, mark ? 200 : 0);
        }
    SDL_Texture* mark = backend_->CreateTexture(s);
    SDL_FreeSurface(s);
    auto scene = [&] {
        Draw(opaque_, 0, 0, kSide, kSide);
        Draw(mark, 10.3f, 12.6f, 74.3f, 76.6f);  // twice its size
        Vertex turned[4];
        Quad(turned, 120, 20, 184, 84);
        std::swap(turned[1].u, turned[3].u);  // a quarter turn: texture columns run down the screen
        std::swap(turned[1].v, turned[3].v);
        backend_->DrawQuad(mark, turned, {});
        Draw(mark, 20, 120, 236, 150.5f);  // stretched across
    };
    const std::vector<Uint8> before = Frame(false, scene);
    const double plainFill = stats_.pixelsFilled;
    const std::vector<Uint8> after = Frame(true, scene);
    ASSERT_FALSE(before.empty());
    EXPECT_TRUE(before == after) << "the margins write nothing that shows";
    EXPECT_EQ(stats_.trimmed, 3);
    // Each keeps about the mark and a texel of filter reach around it: 14 x 10 of 32 x 32 texels.
    const double whole = 64 * 64 * 2 + 216 * 30.5;
    EXPECT_LT(stats_.pixelsFilled - kSide * kSide, whole * 0.25);
    EXPECT_GT(stats_.pixelsFilled - kSide * kSide, whole * 0.08);
    EXPECT_LT(stats_.pixelsFilled, plainFill);
    backend_->DestroyTexture(mark);
}

}  // namespace
