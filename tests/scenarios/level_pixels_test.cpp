// The busiest level played in a window by its winning script: at the level's first look, while a path
// is drawn, while the cars drive and on the result popup, the frame drawn with fill saving (no clear under
// the ground, hidden draws left out, opaque draws without blending) has the same pixels as the frame drawn
// as submitted, and writes fewer of them.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "content/content.h"
#include "content/play_script.h"
#include "driving/follow_path.h"
#include "level/map_manager.h"
#include "outcome/player_info.h"
#include "platform/app/app.h"
#include "platform/render/render_backend.h"
#include "platform/render/render_module.h"
#include "progress/util/saved_entries.h"
#include "support/gl_driver.h"

namespace {

constexpr int kBusiestLevel = 11;  // level_12

struct Shot {
    std::vector<Uint8> pixels;
    int width = 0, height = 0;
    engine::FrameStats stats;
};

Shot Draw(engine::RenderModule& render, engine::SdlRenderBackend& backend, bool saving) {
    backend.SetFillSaving(saving);
    backend.SetCountFill(true);
    render.Render();
    Shot shot{{}, 0, 0, backend.stats()};
    backend.SetCountFill(false);
    backend.SetFillSaving(true);
    SDL_Surface* s = backend.ReadPixels();
    if (!s) return shot;
    shot.width = s->w;
    shot.height = s->h;
    for (int y = 0; y < s->h; ++y) {
        const Uint8* row = static_cast<const Uint8*>(s->pixels) + y * s->pitch;
        shot.pixels.insert(shot.pixels.end(), row, row + s->w * 4);
    }
    SDL_FreeSurface(s);
    return shot;
}

// Writes the shot as a PNG in the temporary folder, for a look at a failure; returns its path.
std::string Save(const Shot& shot, const std::string& name) {
    const std::string path = (std::filesystem::temp_directory_path() / name).string();
    SDL_Surface* s =
        SDL_CreateRGBSurfaceWithFormatFrom(const_cast<Uint8*>(shot.pixels.data()), shot.width, shot.height,
                                           32, shot.width * 4, SDL_PIXELFORMAT_RGBA32);
    if (s) IMG_SavePNG(s, path.c_str());
    SDL_FreeSurface(s);
    return path;
}

// How many pixels differ, and the first of them, for a readable failure.
std::string Difference(const std::vector<Uint8>& a, const std::vector<Uint8>& b, int width) {
    if (a.size() != b.size()) return fmt::format("sizes {} and {}", a.size(), b.size());
    long differing = 0, first = -1;
    for (size_t i = 0; i < a.size(); i += 4)
        if (std::memcmp(&a[i], &b[i], 3) != 0) {
            if (first < 0) first = static_cast<long>(i / 4);
            ++differing;
        }
    if (!differing) return "";
    return fmt::format("{} pixels differ, the first at ({}, {})", differing, first % width, first / width);
}

// The renderer the game picks (GL; software GL on the offscreen video driver), and SDL's software
// renderer, the game's fallback, on which little is saved but nothing may change.
class LevelPixels : public ::testing::TestWithParam<const char*> {};

TEST_P(LevelPixels, FillSavingKeepsEveryPixelOfTheBusiestLevel) {
    test::GlDriverLeaksIgnored glScope;
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, GetParam());
    engine::AppOptions options;
    options.windowWidth = 360;
    options.windowHeight = 640;
    options.windowGiven = true;
    options.memoryPrefs = true;
    engine::App app(options);
    ASSERT_TRUE(app.ready()) << "no window";
    engine::Engine& e = app.engine();
    auto& render = *e.module<engine::RenderModule>();
    auto* backend = dynamic_cast<engine::SdlRenderBackend*>(&render.backend());
    ASSERT_NE(backend, nullptr);
    render.SetPresentFrames(false);  // the back buffer is read after each frame
    SDL_RendererInfo info;
    SDL_GetRendererInfo(backend->sdlRenderer(), &info);
    const bool software = (info.flags & SDL_RENDERER_SOFTWARE) != 0;

    content::RegisterGame(e);
    Util::SavedEntries::SetCurrentMapIndex(kBusiestLevel);
    std::vector<content::ScriptStroke> strokes;
    const std::string script = std::string(STREETSCRIBE_TESTS_DIR) + "/scenarios/win_scripts/level_12.json";
    ASSERT_EQ(content::ParseStrokeScript(script, strokes), "");
    content::AddStrokeInput(e, std::move(strokes), script);
    e.LoadSceneNow(MapManager::kLevelScene);

    // Each look with the most of the frame's pixels it may still write and blend (GL): the level's
    // frames write little more than the screen once; the result popup blends over the whole level.
    struct Look {
        int frame;
        const char* what;
        double written, blended;
    } looks[] = {
        {60, "the level at rest", 0.7, 0.4},
        {170, "a path half drawn", 0.7, 0.4},
        {600, "the three cars driving", 0.7, 0.4},
        {1000, "the result popup", 0.9, 0.6},
    };
    int frame = 0;
    for (const Look& look : looks) {
        while (frame < look.frame) {
            e.Tick();
            ++frame;
        }
        if (look.frame == 600) {
            int driving = 0;
            for (auto* f : e.activeScene().FindObjectsOfType<FollowPath>())
                driving += f->GetComponent<PlayerInfo>()->Speed() > 0;
            EXPECT_EQ(driving, 3) << look.what;
        }
        const Shot plain = Draw(render, *backend, false);
        const Shot saved = Draw(render, *backend, true);
        ASSERT_FALSE(plain.pixels.empty()) << look.what << ": no pixels";
        const std::string difference = Difference(plain.pixels, saved.pixels, plain.width);
        EXPECT_EQ(difference, "") << look.what << ": see "
                                  << Save(plain, fmt::format("level_pixels_{}_plain.png", look.frame))
                                  << " and "
                                  << Save(saved, fmt::format("level_pixels_{}_saved.png", look.frame));
        EXPECT_EQ(plain.stats.clears, 1) << look.what;
        if (software) continue;  // there only the picture must stay the same
        EXPECT_EQ(saved.stats.clears, 0) << look.what << ": opaque draws cover most of the screen";
        EXPECT_LT(saved.stats.pixelsFilled, plain.stats.pixelsFilled * look.written) << look.what;
        EXPECT_LT(saved.stats.pixelsBlended, plain.stats.pixelsBlended * look.blended) << look.what;
    }
}

INSTANTIATE_TEST_SUITE_P(Renderers, LevelPixels, ::testing::Values("", "software"),
                         [](const auto& info) { return std::string(*info.param ? info.param : "picked"); });

}  // namespace
