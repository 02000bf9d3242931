/*
 * Ticks a hand-assembled engine through two wins, with preferences in memory and a journal
 * collecting each level's result. Solution supplies the strokes, shifted to the engine's running
 * clock; PopupShown tells the loop when a level has ended; Plays counts sounds from the calls the
 * audio backend recorded. The store is installed before the engine exists and uninstalled only
 * after the inner block has destroyed the engine.
 */
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <string>
#include <vector>

#include "content/headless_runner.h"
#include "content/level_scene.h"
#include "content/ui_templates.h"
#include "level/map_manager.h"
#include "platform/audio/audio.h"
#include "platform/core/engine.h"
#include "platform/input/input.h"
#include "platform/physics/physics2d.h"
#include "platform/prefs/data_prefs.h"
#include "platform/prefs/prefs_store.h"
#include "platform/render/render_module.h"
#include "platform/sdk/local_ads.h"
#include "platform/sdk/sdk_services.h"
#include "platform/tween/tweens.h"
#include "progress/database/record_holders.h"
#include "progress/util/saved_entries.h"
#include "ui/popup_controller.h"
#include "ui/screen_manager.h"

// Plays the first two shipped levels in a row, as the headless runner plays a level: the scripted
// solution of level 1 wins, the result popup shows, its load button switches to the pre-loaded copy of
// the level scene, which starts level 2, whose solution wins too.
namespace {

// Frames in a solution file count from the level's start, but the clock runs on across levels, so
// firstFrame is added: a stroke at frame 5 with firstFrame 400 plays at 405. A parse error fails
// the test here without stopping it.
std::vector<content::ScriptStroke> Solution(int level, long long firstFrame) {
    std::vector<content::ScriptStroke> strokes;
    const std::string file =
        fmt::format("{}/scenarios/solutions/level_{:02}.json", STREETSCRIBE_TESTS_DIR, level);
    EXPECT_EQ(content::ParseStrokeScript(file, strokes), "");
    for (auto& s : strokes) s.frame += firstFrame;
    return strokes;
}

// Looks the controller up anew on each call, since a scene switch replaces it. A scene without a
// controller or result popup counts as not shown.
bool PopupShown(engine::Engine& e) {
    PopupController* popups = e.FindObjectOfType<PopupController>();
    return popups && popups->result && popups->result->activeInHierarchy();
}

// Matches clipName anywhere in the clip's path and leaves out calls of other kinds, such as stops.
int Plays(engine::Audio& audio, const std::string& clipName) {
    int n = 0;
    for (const engine::AudioCall& c : audio.nullBackend()->calls())
        n += c.kind == engine::AudioCall::Kind::Play && c.clipPath.find(clipName) != std::string::npos;
    return n;
}

TEST(FlowScenario, LevelOneWonThenLevelTwoWonThroughTheLoadButton) {
    engine::PrefsStore store;
    store.OpenInMemory();
    engine::PrefsStore::Install(&store);
    Database::ForgetLiveRecords();
    {
        engine::Engine e;
        e.AddModule<engine::Input>(e);
        e.AddModule<engine::Physics2D>(e);
        auto& audio = e.AddModule<engine::Audio>(e);
        e.AddModule<engine::Tweens>(e);
        e.AddModule<engine::RenderModule>(e);
        sdk::InstallLocalAds(e);
        auto& results = e.AddModule<ResultJournal>();
        content::GameData data = content::LoadGameData(e);
        ASSERT_GE(data.maps->maps.size(), 2u);
        content::RegisterLevelSceneWithFlow(e, data);
        Util::SavedEntries::SetCurrentMapIndex(0);
        content::AddStrokeInput(e, Solution(1, 0));
        e.LoadSceneNow(1);

        int32_t coinsOfLevels = 0;
        for (int level = 0; level < 2; ++level) {
            SCOPED_TRACE(fmt::format("level {}", level + 1));
            ASSERT_EQ(e.FindObjectOfType<MapManager>()->currentMapIndex, level);
            // The cap of 1500 frames turns a level that never ends into a failed assertion below
            // instead of an endless loop.
            for (int frame = 0; frame < 1500 && !PopupShown(e); ++frame) e.Tick();
            ASSERT_TRUE(PopupShown(e));
            ASSERT_EQ(results.entries.size(), static_cast<size_t>(level + 1));
            ASSERT_TRUE(results.entries.back().isWin);
            coinsOfLevels += results.entries.back().coins;
            EXPECT_EQ(Util::SavedEntries::CurrentMapIndexText(), std::to_string(level + 1))
                << "saved before the button";
            EXPECT_EQ(Database::CurrencyData::GetCurrencyData().coin, coinsOfLevels);
            // The audio module outlives the scene switch, so the count runs on: 1 after the first
            // win, 2 after the second.
            EXPECT_EQ(Plays(audio, "winSfx"), level + 1);

            // The player reads the popup for half a second, then taps the load button; in the frame the
            // finger lifts the pre-loaded copy of the level scene replaces this one.
            const long long tap = e.clock().frameCount() + 30;
            // With the popup up at frame 400, tap is 430: the press is scripted for 429 and the
            // loop below runs until the clock reads 430, when the switch is done.
            content::ScriptStroke press;
            press.frame = tap - 1;
            press.press = "Result/LoadButton";
            content::AddStrokeInput(e, {press});
            while (e.clock().frameCount() < tap) e.Tick();
            EXPECT_FALSE(PopupShown(e));
            // The clock now stands at the switch, which is the zero point of the second level's
            // script. No strokes follow the second win.
            if (level == 0) content::AddStrokeInput(e, Solution(2, e.clock().frameCount()));
        }
        // The second tap leads on to map index 2, which is loaded but not played.
        EXPECT_EQ(e.FindObjectOfType<MapManager>()->currentMapIndex, 2);
        EXPECT_EQ(Plays(audio, "loseSfx"), 0);
    }
    engine::PrefsStore::Install(nullptr);
}

}  // namespace
