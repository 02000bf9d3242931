// Repeatable headless runs, and recordings of windowed play that replay headless to the same end.
#include <gtest/gtest.h>
#include <unistd.h>

#include <SDL.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "content/content.h"
#include "content/headless_runner.h"
#include "content/touch_recorder.h"
#include "platform/app/app.h"
#include "platform/core/log.h"
#include "platform/input/input.h"
#include "platform/prefs/data_prefs.h"
#include "progress/database/record_holders.h"
#include "ui/screen_manager.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Plays levels from stroke scripts in a temporary folder and judges them by the JSON report each
// headless run leaves there. One test gives the runner the same command twice and compares the two
// report texts. The other feeds a script to a windowed app as SDL mouse events, saves what the
// touch recorder took down, then hands that file to the headless runner. Both go through the
// fixture's Run, which needs the folder made in SetUp, and both keep the game's saved data inside
// that folder.
std::string Slurp(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class RecordReplayTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               fmt::format("streetscribe_replay_{}_{}", ::getpid(),
                           testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override {
        // The debug flag is process-wide, so a test that switches it off must not leave it off for
        // the tests that follow.
        engine::Debug::SetDebugBuild(wasDebug_);
        fs::remove_all(dir_);
    }

    // One headless run from an empty data folder (always the same folder); returns the report's text.
    std::string Run(std::vector<std::string> extra, int frames, int windowWidth = 0, int windowHeight = 0) {
        // Saved progress from the run before would change the next one's starting point, and two
        // runs of one command could then differ.
        fs::remove_all(dir_ / "data");
        engine::AppOptions options;
        if (windowWidth > 0) {
            options.windowWidth = windowWidth;
            options.windowHeight = windowHeight;
            options.windowGiven = true;
        }
        options.headless = true;
        options.frames = frames;
        options.dataDir = (dir_ / "data").string();
        // extra is the method's own copy, so the caller can pass the same command again without a
        // second --report piling up in it.
        extra.push_back("--report");
        extra.push_back((dir_ / "report.json").string());
        options.extra = std::move(extra);
        // EXPECT rather than ASSERT, because ASSERT returns without a value and this method
        // returns a string.
        EXPECT_EQ(content::RunHeadless(options), 0);
        return Slurp(dir_ / "report.json");
    }

    fs::path dir_;
    bool wasDebug_ = engine::Debug::isDebugBuild();
};

std::string WinScript(int level) {
    return fmt::format("{}/scenarios/win_scripts/level_{:02}.json", STREETSCRIBE_TESTS_DIR, level);
}

// With analytics on (a release build's flag), so that the start-up check's timing would show.
TEST_F(RecordReplayTest, TheSameCommandGivesTheSameReportByteForByte) {
    engine::Debug::SetDebugBuild(false);
    struct Case {
        int level;
        std::vector<std::string> settings;
        const char* popup;  // the screen open at the end (level 1 opens its tutorial first)
    };
    // Level 7 has bots; level 10 with two saved keys ends on the bonus chests instead of the result.
    const Case cases[] = {
        {1, {}, "result"},
        {3, {}, "result"},
        {7, {}, "result"},
        {10, {"--pref", "key_storage_data=2"}, "bonus"},
    };
    bool sawBots = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(fmt::format("level {}", c.level));
        // Scripts are numbered from 1 but --level counts from 0: level 10 plays level_10.json with
        // --level 9.
        std::vector<std::string> command = {"--level", std::to_string(c.level - 1), "--script",
                                            WinScript(c.level)};
        command.insert(command.end(), c.settings.begin(), c.settings.end());
        const std::string first = Run(command, 1000);
        const std::string second = Run(command, 1000);
        // Raw text is compared, not parsed JSON, so key order and number formatting must match
        // too.
        EXPECT_EQ(first, second);
        const json report = json::parse(first, nullptr, false);
        ASSERT_FALSE(report.is_discarded());
        EXPECT_EQ(report["outcome"], "win");
        ASSERT_FALSE(report["analytics"].empty());
        EXPECT_EQ(report["analytics"][0]["name"], "level_start") << "the start-up check finished in time";
        EXPECT_EQ(report["analytics"][0]["frame"], 0);
        ASSERT_FALSE(report["screens"].empty());
        // The whole list of open screens has to match, so level 1 fails here if its tutorial is
        // still open.
        EXPECT_EQ(report["screens"].back()["open"], json::array({c.popup}));
        if (std::string(c.popup) == "result") {
            EXPECT_EQ(report["screens"].back()["kinds"]["result"], "win");
        }
        sawBots |= !report["bots"].empty();
    }
    EXPECT_TRUE(sawBots) << "one of the levels has bots";
}

// Pushes SDL mouse events for a script's strokes, as a player's mouse would send them to the window;
// each frame's events reach the game in the next frame's poll.
class SdlMouse : public engine::InputSource {
  public:
    // Members are initialised in the order they are declared, so strokes_ copies the parameter
    // before convert_ moves from it. Declaring convert_ first would leave strokes_ copying a
    // moved-from vector.
    SdlMouse(engine::Engine& engine, std::vector<content::ScriptStroke> strokes)
        : engine_(engine), strokes_(strokes), convert_(engine, std::move(strokes)) {}

    // A stroke sends at most one event a frame. With 3 points from frame 10 it presses on frame
    // 10, moves on 11 and 12, and releases on 13, still at the third point because the index is
    // capped at count - 1.
    void Feed(engine::Input& input, long long frame) override {
        for (const content::ScriptStroke& s : strokes_) {
            const long long step = frame - s.frame, count = static_cast<long long>(s.points.size());
            if (step < 0 || step > count) continue;
            const engine::Vec2 px = convert_.ToScreen(s, std::min(step, count - 1));
            SDL_Event ev{};
            // ToScreen gives pixels with y upwards, while SDL wants window units with y downwards.
            // At height 800 and scale 1, y = 100 becomes 700.
            const int x = static_cast<int>(std::lround(px.x / input.pixelScale().x));
            const int y =
                static_cast<int>(std::lround((engine_.screen().height - px.y) / input.pixelScale().y));
            if (step == 0 || step == count) {
                ev.type = step == 0 ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
                ev.button.button = SDL_BUTTON_LEFT;
                ev.button.x = x;
                ev.button.y = y;
            } else {
                ev.type = SDL_MOUSEMOTION;
                ev.motion.x = x;
                ev.motion.y = y;
            }
            SDL_PushEvent(&ev);
        }
    }

  private:
    engine::Engine& engine_;
    std::vector<content::ScriptStroke> strokes_;
    content::ScriptInput convert_;
};

TEST_F(RecordReplayTest, ARecordedWinReplaysHeadlessToTheSameFrame) {
    std::vector<content::ScriptStroke> solution;
    ASSERT_EQ(content::ParseStrokeScript(WinScript(1), solution), "");
    const fs::path recording = dir_ / "level1.rec.json";
    long long wonAt = 0;
    {
        Database::ForgetLiveRecords();
        // SDL's software renderer on the window's own pixels: no GL driver is loaded inside the test.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        // Both hints have to be set before App is built, since SDL looks at them when the window
        // and its renderer are created.
        SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
        engine::AppOptions options;
        options.fixedStep = true;
        options.frames = 700;
        options.seed = 99;
        options.dataDir = (dir_ / "window-data").string();
        engine::App app(options);
        ASSERT_TRUE(app.ready());
        engine::Engine& e = app.engine();
        content::RegisterGame(e);
        auto& results = e.AddModule<ResultJournal>();
        DataPrefs::SaveData("current_map_index", "0");
        e.module<engine::Input>()->AddSource(std::make_unique<SdlMouse>(e, solution));
        auto& recorder = e.AddModule<content::TouchRecorder>(e);
        // The replay command gives neither a level nor a seed, so both have to be written into the
        // recording.
        recorder.level = 0;
        recorder.seed = options.seed;
        e.LoadSceneNow(1);
        e.clock().SetTargetFrameRate(0);  // as fast as it goes (the scene asked for 60): the steps are fixed
        ASSERT_EQ(app.Run(), 0);
        ASSERT_EQ(results.entries.size(), 1u);
        ASSERT_TRUE(results.entries[0].isWin);
        wonAt = results.entries[0].frame;
        // The recorder is a module of the app's engine, so it must save before this block ends and
        // the app is destroyed.
        ASSERT_TRUE(recorder.Save(recording.string()));
    }
    const json rec = json::parse(Slurp(recording), nullptr, false);
    EXPECT_EQ(rec["level"], 0);
    EXPECT_EQ(rec["seed"], 99);
    EXPECT_EQ(rec["version"], STREETSCRIBE_VERSION);
    EXPECT_EQ(rec["window"], json::array({450, 800}));
    ASSERT_EQ(rec["strokes"].size(), 1u);
    EXPECT_EQ(rec["strokes"][0]["space"], "normalized");

    // Headless, at the recorded window size and at another one.
    for (int width : {0, 600}) {
        SCOPED_TRACE(width);
        const json report =
            json::parse(Run({"--script", recording.string()}, 700, width, 800), nullptr, false);
        ASSERT_FALSE(report.is_discarded());
        EXPECT_EQ(report["level"], 0);
        EXPECT_EQ(report["outcome"], "win");
        ASSERT_EQ(report["results"].size(), 1u);
        // Only the recorded size must win on the very same frame; at 600 wide a win is enough.
        if (width == 0) {
            EXPECT_EQ(report["results"][0]["frame"], wonAt);
        }
    }
}

}  // namespace
