// The draw log and its bare replay: what the backend asks of SDL, written to a file and done again by
// plain SDL in another window, gives the same picture; a broken log is refused with where it broke.
#include <SDL.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/render/draw_log_replay.h"
#include "platform/render/render_backend.h"
#include "support/gl_driver.h"

using namespace engine;

namespace {

// Window size of the recording and of the replay; the panel fills the rows from 160 down to kH.
constexpr int kW = 160, kH = 240;

// The process id in the directory name keeps test runs side by side from overwriting each other's
// logs. The directory is made on each call, which does nothing when it exists.
std::string TempPath(const std::string& name) {
    auto dir =
        std::filesystem::temp_directory_path() / ("streetscribe-draw-log-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    return (dir / name).string();
}

// A hidden window with a renderer of the named driver.
struct Window {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    // The hint has to be set before the renderer is created, because SDL reads it then; index -1
    // leaves the choice of driver to it. On failure the pointers stay null, and the tests look at
    // renderer before they draw.
    explicit Window(const char* driver) {
        SDL_SetHint(SDL_HINT_RENDER_DRIVER, driver);
        window = SDL_CreateWindow("test", 0, 0, kW, kH, SDL_WINDOW_HIDDEN);
        if (window) renderer = SDL_CreateRenderer(window, -1, 0);
    }
    // The renderer goes first, as it draws into the window.
    ~Window() {
        if (renderer) SDL_DestroyRenderer(renderer);
        if (window) SDL_DestroyWindow(window);
    }
};

// A picture with a transparent margin, an alpha ramp and colours that change across it.
SDL_Surface* Pattern(int w, int h, Uint8 blue) {
    // RGBA32 fixes the byte order in memory as red, green, blue, alpha on any machine, so the
    // bytes can be written by index. The caller frees the surface.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            auto* p = static_cast<Uint8*>(s->pixels) + y * s->pitch + x * 4;
            const bool margin = x < 4 || y < 4 || x >= w - 4 || y >= h - 4;
            p[0] = static_cast<Uint8>(x * 255 / w);
            p[1] = static_cast<Uint8>(y * 255 / h);
            p[2] = blue;
            // Inside the margin alpha is never 0 or 255, so blending is exercised: at x = 16 of 32
            // it is 128 + 63 = 191.
            p[3] = margin ? 0 : static_cast<Uint8>(128 + x * 127 / w);
        }
    return s;
}

// Draws the whole texture into the rectangle, corners clockwise from the top left; the white
// vertices leave its colours as they are, and alpha fades it.
void Quad(RenderBackend& b, SDL_Texture* t, float x0, float y0, float x1, float y1, Uint8 alpha = 255) {
    const Vertex v[4] = {{x0, y0, 255, 255, 255, alpha, 0, 0},
                         {x1, y0, 255, 255, 255, alpha, 1, 0},
                         {x1, y1, 255, 255, 255, alpha, 1, 1},
                         {x0, y1, 255, 255, 255, alpha, 0, 1}};
    b.DrawQuad(t, v, {DrawKind::Image, nullptr, nullptr});
}

void SolidQuad(RenderBackend& b, float x0, float y0, float x1, float y1, Uint8 r, Uint8 g, Uint8 bl,
               Uint8 a) {
    const Vertex v[4] = {{x0, y0, r, g, bl, a, 0, 0},
                         {x1, y0, r, g, bl, a, 0, 0},
                         {x1, y1, r, g, bl, a, 0, 0},
                         {x0, y1, r, g, bl, a, 0, 0}};
    b.DrawQuad(nullptr, v, {DrawKind::Shape, nullptr, nullptr});
}

// Frames as the game draws them: a baked layer (a render target), sprites made and destroyed between
// frames, a panel that stays the same frame after frame, translucent draws; the last frame is read back.
SDL_Surface* DrawFramesLogged(SDL_Renderer* renderer, const std::string& log) {
    SdlRenderBackend b(renderer, false);
    // Logging starts before the first texture is made, so that the log also holds the creation of
    // the textures that later draws refer to.
    b.SetDrawLog(log);
    SDL_Surface* pattern = Pattern(32, 32, 40);
    SDL_Texture* sprite = b.CreateTexture(pattern);
    SDL_FreeSurface(pattern);
    SDL_Texture* layer = b.CreateTarget(80, 80);
    SDL_Surface* last = nullptr;
    for (int frame = 0; frame < 6; ++frame) {
        // The layer is filled once, outside the frame proper; the later frames draw what it
        // already holds.
        if (frame == 0) {
            b.BeginTarget(layer);
            SolidQuad(b, 0, 0, 80, 40, 200, 30, 30, 255);
            Quad(b, sprite, 10, 10, 70, 70);
            b.EndTarget();
        }
        SDL_Texture* passing = nullptr;
        // Frames 1, 3 and 5 have a passing sprite, destroyed at the end of its frame, so no two
        // exist at once. The frame read back, 5, is among them; its blue wraps to 300 - 256 = 44.
        if (frame % 2 == 1) {
            SDL_Surface* p = Pattern(24, 16, static_cast<Uint8>(60 * frame));
            passing = b.CreateTexture(p);
            SDL_FreeSurface(p);
        }
        b.BeginFrame(kW, kH, Color::FromBytes(20, 90, 160));
        Quad(b, layer, 0, 0, 80, 80);
        // The panel: an opaque strip with a sprite over it, the same every frame.
        SolidQuad(b, 0, 160, kW, kH, 240, 240, 200, 255);
        Quad(b, sprite, 20, 170, 140, 235);
        // Moves 7 px a frame at half-pixel edges; in frame 5 it spans 95.5 to 165.5 and is cut off
        // by the window's right side at 160.
        Quad(b, sprite, 60.5f + frame * 7, 40, 130.5f + frame * 7, 120, 180);
        if (passing) Quad(b, passing, 10, 100, 90, 150);
        SolidQuad(b, 30, 60, 150, 90, 0, 0, 0, 100);
        b.Flush();
        // Read before EndFrame, since SDL does not promise what the back buffer holds once it has
        // been presented. The surface is handed to the caller, who frees it.
        if (frame == 5) last = b.ReadPixels();
        b.EndFrame(true);
        if (passing) b.DestroyTexture(passing);
    }
    b.DestroyTexture(sprite);
    b.DestroyTexture(layer);
    return last;
}

// Walks the bytes of a, four to a pixel, so b must have the same format and be at least as large;
// the caller compares the sizes first.
int LargestChannelDifference(SDL_Surface* a, SDL_Surface* b) {
    int worst = 0;
    for (int y = 0; y < a->h; ++y)
        for (int x = 0; x < a->w * 4; ++x) {
            if (x % 4 == 3) continue;  // the window's alpha is not part of the picture
            const int pa = static_cast<Uint8*>(a->pixels)[y * a->pitch + x];
            const int pb = static_cast<Uint8*>(b->pixels)[y * b->pitch + x];
            worst = std::max(worst, std::abs(pa - pb));
        }
    return worst;
}

class DrawLogReplay : public ::testing::TestWithParam<const char*> {
  protected:
    void SetUp() override {
        // Keeps SDL from putting an accelerated renderer behind the window surface that the
        // software driver draws to; it must be set before a window exists.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    }
    // Runs after the test body, whose windows and renderers are destroyed by then.
    void TearDown() override { SDL_Quit(); }
};

}  // namespace

TEST_P(DrawLogReplay, ReplayedBareGivesTheGamesPicture) {
    test::GlDriverLeaksIgnored glLeaks;
    const std::string log = TempPath(std::string("frames-") + GetParam() + ".log");
    SDL_Surface* game = nullptr;
    {
        // The inner scope destroys the game's window and renderer before the replay opens its own,
        // so the replay can use nothing but the log.
        Window w(GetParam());
        if (!w.renderer) GTEST_SKIP() << GetParam() << " renderer: " << SDL_GetError();
        game = DrawFramesLogged(w.renderer, log);
    }
    ASSERT_NE(game, nullptr);

    Window w(GetParam());
    ASSERT_NE(w.renderer, nullptr) << SDL_GetError();
    FILE* in = std::fopen(log.c_str(), "rb");
    ASSERT_NE(in, nullptr);
    drawlog::Header header;
    ASSERT_EQ(drawlog::ReadHeader(in, header), "");
    EXPECT_EQ(header.windowWidth, kW);
    EXPECT_EQ(header.windowHeight, kH);
    {
        drawlog::Replay replay(w.renderer);
        // The replay reads on from where ReadHeader left the file. NextFrame returns false at the
        // end of the log and at a broken record alike; an empty error() tells the first from the
        // second.
        while (replay.NextFrame(in)) {
        }
        EXPECT_EQ(replay.error(), "");
        EXPECT_EQ(replay.frames(), 6);
        // The sprite, the layer and one passing sprite at once; on GL also the panel's kept picture,
        // filled by a read-back of the screen.
        const bool gl = std::string(GetParam()) == "opengl";
        EXPECT_EQ(replay.peakTextures(), gl ? 4 : 3);
        // In numbers 1024 + 6400 + 384 = 7808 pixels, and on GL another 160 × 80 = 12800 for the
        // panel.
        EXPECT_EQ(replay.peakPixels(), 32 * 32 + 80 * 80 + 24 * 16 + (gl ? kW * (kH - 160) : 0));
        ASSERT_NE(replay.screen(), nullptr);
        ASSERT_EQ(replay.screen()->w, game->w);
        ASSERT_EQ(replay.screen()->h, game->h);
        // One step per channel is allowed for rounding.
        EXPECT_LE(LargestChannelDifference(game, replay.screen()), 1);
    }
    std::fclose(in);
    SDL_FreeSurface(game);
}

INSTANTIATE_TEST_SUITE_P(Renderers, DrawLogReplay, ::testing::Values("software", "opengl"));

TEST_P(DrawLogReplay, BrokenLogIsRefusedWithWhereItBroke) {
    test::GlDriverLeaksIgnored glLeaks;
    Window w(GetParam());
    if (!w.renderer) GTEST_SKIP() << GetParam() << " renderer: " << SDL_GetError();
    const std::string good = TempPath(std::string("good-") + GetParam() + ".log");
    SDL_FreeSurface(DrawFramesLogged(w.renderer, good));
    std::ifstream file(good, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // Makes sure the offsets used below, up to byte 20 and half the file, lie inside the log.
    ASSERT_GT(bytes.size(), 200u);

    struct Case {
        const char* what;
        std::string bytes;
        const char* headerError;  // empty: the header reads, the records break
    };
    const size_t headerSize = 20;
    std::string unknown = bytes;
    // Byte 20 is the first after the header, so the header still reads and the very first record
    // is the one refused.
    unknown[headerSize] = 'x';
    // The first case swaps the eight opening bytes and keeps the length, so it is refused for its
    // start, not its size; the second keeps 12 of the header's 20 bytes. The cut at half the log
    // leaves the header whole.
    const Case cases[] = {
        {"not a log", "PNG....." + bytes.substr(8), "not a draw log"},
        {"no whole header", bytes.substr(0, 12), "the header ends early"},
        {"cut inside a record", bytes.substr(0, bytes.size() / 2 + 3), ""},
        {"unknown record", unknown, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = TempPath("broken.log");
        // The temporary stream is closed at the end of this statement, so the bytes are in the
        // file before it is opened for reading.
        std::ofstream(path, std::ios::binary) << c.bytes;
        FILE* in = std::fopen(path.c_str(), "rb");
        ASSERT_NE(in, nullptr);
        drawlog::Header header;
        const std::string headerError = drawlog::ReadHeader(in, header);
        if (*c.headerError) {
            EXPECT_NE(headerError.find(c.headerError), std::string::npos) << headerError;
        } else {
            ASSERT_EQ(headerError, "");
            drawlog::Replay replay(w.renderer);
            int frames = 0;
            while (replay.NextFrame(in)) ++frames;
            // Frames ahead of the break may still replay, but never all six, and the error must
            // give a byte position.
            EXPECT_LT(frames, 6);
            EXPECT_NE(replay.error().find("at byte"), std::string::npos) << replay.error();
        }
        std::fclose(in);
    }
}
