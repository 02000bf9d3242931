// What the runner makes of unusual input: saved texts that are not UTF-8, a relative level file, a key
// counter at its limit, and command lines with unknown flags or numbers out of range.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "content/content.h"
#include "content/headless_runner.h"
#include "level/map_manager.h"
#include "outcome/map_result.h"
#include "platform/app/app.h"
#include "platform/audio/audio.h"
#include "platform/core/engine.h"
#include "platform/core/scene.h"
#include "platform/input/input.h"
#include "platform/physics/physics2d.h"
#include "platform/prefs/prefs_store.h"
#include "platform/render/render_module.h"
#include "progress/database/record_holders.h"
#include "progress/util/saved_entries.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Feeds awkward input to the headless runner, the command-line parsers and the game's own modules,
// and checks what comes out. The fixture's tests go from Run, which writes report.json, to Report,
// which reads it back, so Run has to come first. The key counter and level file tests build an
// engine by hand on an in-memory prefs store, which is installed process-wide before the engine
// exists and taken out after the engine is gone. The command-line test runs no game at all: it
// sends each argument list through two parsers and compares the message.
class RunnerInputTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               fmt::format("streetscribe_input_{}_{}", ::getpid(),
                           testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // The data folder is kept between calls, so a test that runs more than once must clear it
    // itself if each run needs a fresh start.
    int Run(std::vector<std::string> extra, int frames = 30) {
        engine::AppOptions options;
        options.headless = true;
        options.frames = frames;
        options.dataDir = (dir_ / "data").string();
        extra.push_back("--report");
        extra.push_back((dir_ / "report.json").string());
        options.extra = std::move(extra);
        return content::RunHeadless(options);
    }
    json Report() {
        std::ifstream in(dir_ / "report.json");
        // With exceptions off, a missing or broken report comes back as a discarded value, which
        // callers check before reading from it.
        return json::parse(in, nullptr, false);
    }

    fs::path dir_;
};

TEST_F(RunnerInputTest, ASavedTextThatIsNotUtf8IsWrittenReplacedNotAborted) {
    // 0xE9 opens a three-byte sequence that 0xFF cannot continue, so each byte is replaced on its
    // own. By default nlohmann's dump throws on such text.
    ASSERT_EQ(Run({"--level", "0", "--pref", std::string("player_name=caf\xe9\xff")}), 0);
    const json report = Report();
    ASSERT_FALSE(report.is_discarded());
    EXPECT_EQ(report["prefs"]["player_name"], "caf\xef\xbf\xbd\xef\xbf\xbd");  // two U+FFFD
}

TEST_F(RunnerInputTest, ARelativeLevelFileFindsItsSprites) {
    const fs::path level = fs::path(STREETSCRIBE_TESTS_DIR).parent_path() / "assets/levels/level_01.tmj";
    ASSERT_TRUE(fs::exists(level));
    ASSERT_EQ(Run({"--level-file", fs::relative(level, fs::current_path()).string()}), 0);
    const json report = Report();
    ASSERT_EQ(report["cars"].size(), 1u);
    EXPECT_EQ(report["cars"][0]["sprite"], "Sprites/Cars/car_red_vertical");
    for (const json& line : report["log"]) EXPECT_NE(line["level"], "error") << line["text"];
}

// The ad button after a win on level 1, pressed by name, under each network and ad setting.
TEST_F(RunnerInputTest, OfflineAndAdSettingsDecideWhatTheAdButtonDoes) {
    const std::string win = fmt::format("{}/scenarios/win_scripts/level_01.json", STREETSCRIBE_TESTS_DIR);
    json script = json::parse(std::ifstream(win), nullptr, false);
    ASSERT_FALSE(script.is_discarded());
    // The press waits until frame 650 so that the win popup is up, and the 900-frame run leaves
    // 250 frames for the ad and its time-out.
    script["strokes"].push_back({{"frame", 650}, {"press", "Result/ButtonADS"}});
    const std::string boost = (dir_ / "boost.json").string();
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // first run reads it.
    std::ofstream(boost) << script.dump();
    struct Case {
        std::vector<std::string> settings;
        const char* press;  // what became of the press
        int coins;          // saved at the end: the level's 10, or the boosted 20
    };
    const Case cases[] = {
        {{}, "tapped", 20},
        {{"--ads", "ok"}, "tapped", 20},
        {{"--offline"}, "no shown button", 10},  // no ad loads, so the popup offers none
        {{"--ads", "no-fill"}, "no shown button", 10},
        {{"--ads", "never-opens"}, "tapped", 10},  // the boost is withdrawn after its time-out
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(fmt::format("{}", fmt::join(c.settings, " ")));
        // Totals are checked, not gains: with the first case's 20 coins still saved, the next
        // would end above 20.
        fs::remove_all(dir_ / "data");
        std::vector<std::string> command = {"--level", "0", "--script", boost};
        command.insert(command.end(), c.settings.begin(), c.settings.end());
        ASSERT_EQ(Run(command, 900), 0);
        const json report = Report();
        // A press that finds no button is still listed, so one entry is expected in each case.
        ASSERT_EQ(report["presses"].size(), 1u);
        EXPECT_EQ(report["presses"][0]["result"], c.press);
        // The coins are saved as JSON text and compared as text. Doubled braces are fmt's escape,
        // so 20 gives {"coin":20,"ruby":0}.
        EXPECT_EQ(report["prefs"]["currency_data"], fmt::format("{{\"coin\":{},\"ruby\":0}}", c.coins));
    }
}

TEST(KeyCounterTest, KeysStopAtTheLargestCountTheStoreHolds) {
    engine::PrefsStore store;
    store.OpenInMemory();
    engine::PrefsStore::Install(&store);
    {
        engine::Engine e;
        auto& result = e.activeScene().CreateObject("Result").AddComponent<MapResult>();
        // One short of the limit: the first key reaches 2147483647 and the second has to be
        // dropped, where a plain 32-bit sum would overflow.
        Util::SavedEntries::SetKeyCounter(std::numeric_limits<int32_t>::max() - 1);
        result.CollectKey();
        result.CollectKey();
        result.EndLevel(true);
        EXPECT_EQ(Util::SavedEntries::KeyCounter(), std::numeric_limits<int32_t>::max());
    }
    // The store is a local of this test, so the process-wide pointer must be cleared before it
    // goes away. The block above ends first, so the engine does not outlive its prefs.
    engine::PrefsStore::Install(nullptr);
}

// Every mode reads the same flags: anything unknown, a flag without its value or a number out of the
// range it is used in is refused with a message that says what is allowed.
TEST(CommandLineTest, UnknownFlagsMissingValuesAndNumbersOutOfRangeAreRefused) {
    struct Case {
        std::vector<std::string> args;
        const char* error;  // "" when the command line is good
    };
    // Some numbers would look valid if cut to 32 bits: 4294967416 is 2^32 + 120 and would pass as
    // 120, and 4294967296 would pass as level 0. 18446744073709551616 is one past the largest
    // 64-bit seed.
    const Case cases[] = {
        {{"--headless", "--frames", "120"}, ""},
        {{"--level", "3", "--pref", "player_selected:int=2", "--pref", "key_storage_data=2", "--offline",
          "--ads", "no-fill", "--start-scene", "level"},
         ""},
        {{"--check-levels", "a.tmj", "b.tmj"}, ""},
        {{"--bogus"}, "unknown flag --bogus"},
        {{"--windw", "600x800"}, "unknown flag --windw"},
        {{"--headless", "stray"}, "unexpected argument stray"},
        {{"--frames", "99999999999"}, "--frames needs a whole number of frames from 0 to 2147483647"},
        {{"--frames", "4294967416"}, "--frames needs a whole number of frames from 0 to 2147483647"},
        {{"--frames", "-1"}, "--frames needs a whole number of frames from 0 to 2147483647"},
        {{"--frames"}, "--frames needs a whole number of frames from 0 to 2147483647"},
        {{"--seed", "-5"}, "--seed needs a whole number from 0 to 18446744073709551615"},
        {{"--seed", "18446744073709551616"}, "--seed needs a whole number from 0 to 18446744073709551615"},
        {{"--window", "600x80000"}, "--window needs WxH in pixels, each from 64 to 16384"},
        {{"--window", "600x800junk"}, "--window needs WxH in pixels, each from 64 to 16384"},
        {{"--level", "4294967296"}, "--level needs a level index from 0 to 2147483647"},
        {{"--level-file"}, "--level-file needs a level file"},
        {{"--ads", "sometimes"}, "--ads needs ok, no-fill or never-opens"},
        {{"--start-scene", "garage"}, "--start-scene needs menu or level"},
        {{"--pref", "novalue"}, "--pref needs KEY=VALUE or KEY:TYPE=VALUE (TYPE int, float or string)"},
        {{"--pref", "coins:int=3000000000"},
         "--pref coins: an int value must be a whole number from -2147483648 to 2147483647"},
        {{"--pref", "volume:float=nan"}, "--pref volume: a float value must be a finite number"},
        {{"--pref", "x:bool=1"}, "--pref x: the type \"bool\" is not int, float or string"},
        {{"--script", "a.json", "--replay", "b.json"}, "--script and --replay cannot be used together"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"streetscribe"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        std::vector<char*> argv;
        // argv points into the strings of args, so args has to be complete first: adding to it
        // later could move the strings and leave dangling pointers.
        for (std::string& a : args) argv.push_back(a.data());
        engine::AppOptions options;
        std::string error = engine::ParseAppOptions(static_cast<int>(argv.size()), argv.data(), options);
        content::HeadlessOptions game;
        // The second parser takes the arguments the first left in options.extra. It runs only if
        // the first had no complaint, so the first error is the one compared.
        if (error.empty()) error = content::ParseHeadlessOptions(options.extra, game);
        EXPECT_EQ(error, c.error) << fmt::format("{}", fmt::join(c.args, " "));
    }
}

}  // namespace

namespace {

// A level designer's look at a file: the level scene plays that file, not the catalogue's level 1.
TEST(LevelFileTest, TheGameCanPlayALevelFileInsteadOfTheCatalogue) {
    engine::PrefsStore store;
    store.OpenInMemory();
    engine::PrefsStore::Install(&store);
    Database::ForgetLiveRecords();
    {
        engine::Engine e;
        // There is no App or runner here to add modules, so the test does it before registering
        // the game and loading the scene.
        e.AddModule<engine::Input>(e);
        e.AddModule<engine::Physics2D>(e);
        e.AddModule<engine::Audio>(e);
        e.AddModule<engine::RenderModule>(e);
        const fs::path level = fs::path(STREETSCRIBE_TESTS_DIR).parent_path() / "assets/levels/level_13.tmj";
        content::RegisterGame(e, level.string());
        // The file is the only map, so index 0 selects it.
        Util::SavedEntries::SetCurrentMapIndex(0);
        e.LoadSceneNow(MapManager::kLevelScene);
        e.Tick();
        MapManager* map = e.FindObjectOfType<MapManager>();
        ASSERT_NE(map, nullptr);
        // A size of 1 shows that the file replaced the catalogue instead of being added to it.
        ASSERT_EQ(map->mapInfoSO->maps.size(), 1u);
        ASSERT_TRUE(map->mapInfoSO->maps[0].mapObject);
        EXPECT_NE(map->mapInfoSO->maps[0].mapObject->name.find("level_13"), std::string::npos)
            << map->mapInfoSO->maps[0].mapObject->name;
        EXPECT_NE(map->CurrentMapInstance(), nullptr);
    }
    engine::PrefsStore::Install(nullptr);
}

}  // namespace
