// The level after Next Level is readied while the result popup shows (its textures uploaded, its ground
// baked ahead). Played with a real renderer (SDL's software renderer in a hidden window), level 2 reached
// from level 1's popup must play and look as level 2 started directly: the same result on the same frame
// of the level, the same pixels over the map, and the ground taken from the bake made ahead, whether the
// tap came when everything was ready or at once, with most of the work still queued.
#include <gtest/gtest.h>

#include <SDL.h>

#include <fmt/format.h>

#include <memory>
#include <string>
#include <vector>

#include "content/content.h"
#include "content/level_scene.h"
#include "content/menu_scene.h"
#include "content/play_script.h"
#include "level/map_manager.h"
#include "platform/audio/audio.h"
#include "platform/input/input.h"
#include "platform/physics/physics2d.h"
#include "platform/prefs/prefs_store.h"
#include "platform/render/render_support.h"
#include "platform/render/static_layer.h"
#include "platform/sdk/local_ads.h"
#include "platform/sdk/local_analytics.h"
#include "platform/sdk/sdk_services.h"
#include "platform/tween/tweens.h"
#include "progress/database/record_holders.h"
#include "progress/util/saved_entries.h"
#include "ui/popup_controller.h"
#include "ui/screen_manager.h"

namespace {

constexpr int kWidth = 270, kHeight = 480;
constexpr long long kFirstLookFrame = 1, kLaterLookFrame = 45;  // frames of the level compared
constexpr int kLevelFrames = 1500;                              // level 2 is won well before

std::vector<content::ScriptStroke> WinScript(int levelNumber, long long offsetFrames) {
    std::vector<content::ScriptStroke> strokes;
    const std::string path =
        fmt::format("{}/scenarios/win_scripts/level_{:02d}.json", STREETSCRIBE_TESTS_DIR, levelNumber);
    EXPECT_EQ(content::ParseStrokeScript(path, strokes), "");
    for (auto& s : strokes) s.frame += offsetFrames;
    return strokes;
}

// The game on a video backend, from a fresh in-memory store, at a level index.
class VideoGame {
  public:
    // With startAfterFrames, the level scene switches in at the end of that frame, as after a tap.
    explicit VideoGame(int levelIndex, int startAfterFrames = 0) {
        if (!sdl.ok()) return;
        prefs_.OpenInMemory();
        engine::PrefsStore::Install(&prefs_);
        Database::ForgetLiveRecords();
        engine::Engine& e = sdl.engine();
        e.AddModule<engine::Input>(e);
        e.AddModule<engine::Physics2D>(e);
        e.AddModule<engine::Audio>(e);
        e.AddModule<engine::Tweens>(e);
        journal = &e.AddModule<ResultJournal>();
        sdk::InstallLocalAnalytics(e);
        sdk::InstallLocalAds(e);
        content::RegisterGame(e);
        Util::SavedEntries::SetCurrentMapIndex(levelIndex);
        if (startAfterFrames == 0) {
            e.LoadSceneNow(MapManager::kLevelScene);
            return;
        }
        e.TickFrames(startAfterFrames - 1);
        e.LoadScene(MapManager::kLevelScene);
        e.Tick();
    }
    ~VideoGame() { engine::PrefsStore::Install(nullptr); }

    engine::Engine& engine() { return sdl.engine(); }
    long long frame() { return engine().clock().frameCount(); }
    void Feed(std::vector<content::ScriptStroke> strokes) {
        content::AddStrokeInput(engine(), std::move(strokes));
    }
    // The map's pixels (the band between the HUD strips, which show coin totals that differ by run).
    std::vector<uint8_t> MapPixels() {
        std::vector<uint8_t> out;
        SDL_Surface* s = sdl.render().backend().ReadPixels();
        if (!s) return out;
        for (int y = s->h / 4; y < s->h * 3 / 4; ++y) {
            const auto* row = static_cast<const uint8_t*>(s->pixels) + y * s->pitch;
            out.insert(out.end(), row, row + s->w * 4);
        }
        SDL_FreeSurface(s);
        return out;
    }

    test::SdlRender sdl{kWidth, kHeight};
    ResultJournal* journal = nullptr;

  private:
    engine::PrefsStore prefs_;
};

// What a play of level 2 shows and how it ends, counted from the level's first frame.
struct LevelPlay {
    std::vector<uint8_t> firstLook, laterLook;
    bool won = false;
    int32_t stars = -1, coins = -1;
    long long resultFrame = -1;
};

// Plays the level from its first frame, which is engine frame start + 1.
LevelPlay PlayLevel2(VideoGame& g, long long start) {
    LevelPlay play;
    const size_t before = g.journal->entries.size();
    g.Feed(WinScript(2, start));
    for (int i = 0; i < kLevelFrames && g.journal->entries.size() == before; ++i) {
        g.engine().Tick();
        if (g.frame() == start + kFirstLookFrame) play.firstLook = g.MapPixels();
        if (g.frame() == start + kLaterLookFrame) play.laterLook = g.MapPixels();
    }
    if (g.journal->entries.size() > before) {
        const ResultJournal::Entry& r = g.journal->entries[before];
        play.won = r.isWin;
        play.stars = r.stars;
        play.coins = r.coins;
        play.resultFrame = r.frame - start;
    }
    return play;
}

// Level 2 started directly, its scene switching in at the end of frame `start` of the run.
LevelPlay DirectLevel2(long long start) {
    VideoGame direct(1, static_cast<int>(start));
    EXPECT_TRUE(direct.sdl.ok()) << direct.sdl.error();
    if (!direct.sdl.ok()) return {};
    LevelPlay play = PlayLevel2(direct, start);
    EXPECT_EQ(direct.sdl.render().preparedBakes().taken(), 0);
    return play;
}

TEST(NextLevel, PlaysAndLooksAsWhenStartedDirectlyWhetherTappedEarlyOrLate) {
    struct Case {
        const char* what;
        int popupFrames;  // frames the popup shows before the tap on its button
        bool stepsLeftAtTap;
    };
    for (const Case& c : {Case{"tapped two seconds in", 120, false}, Case{"tapped at once", 1, true}}) {
        SCOPED_TRACE(c.what);
        LevelPlay got;
        long long start = 0;
        {
            VideoGame g(0);  // one game, and one video system, at a time
            ASSERT_TRUE(g.sdl.ok()) << g.sdl.error();
            g.Feed(WinScript(1, 0));
            PopupController* popups = nullptr;
            for (int i = 0; i < kLevelFrames; ++i) {
                g.engine().Tick();
                popups = g.engine().FindObjectOfType<PopupController>();
                if (popups && ((popups->result && popups->result->activeInHierarchy()) ||
                               (popups->bonus && popups->bonus->activeInHierarchy())))
                    break;
            }
            ASSERT_EQ(g.journal->entries.size(), 1u);
            ASSERT_TRUE(g.journal->entries[0].isWin);
            ASSERT_TRUE(popups);
            const bool bonus = popups->bonus && popups->bonus->activeInHierarchy();
            for (int i = 1; i < c.popupFrames; ++i) g.engine().Tick();
            MapManager* map = g.engine().FindObjectOfType<MapManager>();
            ASSERT_TRUE(map && map->async);
            EXPECT_EQ(map->async->pendingMainThreadSteps() > 0, c.stepsLeftAtTap);

            // The finger goes down on the next frame and lifts on the one after; the scene switches at
            // the end of that one.
            const int switches = g.engine().sceneSwitchCount();
            content::ScriptStroke tap;
            tap.frame = g.frame() + 1;
            tap.press = bonus ? "ButtonContinute" : "Result/LoadButton";
            g.Feed({tap});
            for (int i = 0; i < 3 && g.engine().sceneSwitchCount() == switches; ++i) g.engine().Tick();
            ASSERT_EQ(g.engine().sceneSwitchCount(), switches + 1);
            MapManager* next = g.engine().FindObjectOfType<MapManager>();
            ASSERT_TRUE(next);
            EXPECT_EQ(next->currentMapIndex, 1);
            start = g.frame();
            got = PlayLevel2(g, start);
            EXPECT_EQ(g.sdl.render().preparedBakes().taken(), 1);
        }
        // Physics steps every 0.02 s of a 1/60 s frame: a direct start six frames later or earlier meets
        // the fixed steps as the switch did, so the one compared with starts on the same phase.
        const LevelPlay expected = DirectLevel2((start - 1) % 6 + 1);
        ASSERT_TRUE(expected.won);
        ASSERT_FALSE(expected.firstLook.empty());
        EXPECT_TRUE(got.won);
        EXPECT_EQ(got.stars, expected.stars);
        EXPECT_EQ(got.coins, expected.coins);
        EXPECT_EQ(got.resultFrame, expected.resultFrame);
        EXPECT_TRUE(got.firstLook == expected.firstLook) << "the level's first frame differs";
        EXPECT_TRUE(got.laterLook == expected.laterLook)
            << "the level's frame " << kLaterLookFrame << " differs";
    }
}

}  // namespace
