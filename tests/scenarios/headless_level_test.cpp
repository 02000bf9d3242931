/*
 * Starts the headless runner with command-line options and judges each run by its return code and
 * the JSON report it writes. The fixture gives every test its own folder, named by process id and
 * test name, so tests do not share saved progress. Write puts input files there, Run plays a set
 * number of frames, and Report reads the outcome, so it needs an earlier Run that was given
 * report.json in that folder as its --report.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "content/headless_runner.h"
#include "platform/core/log.h"
#include "progress/util/data_utils.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

class HeadlessLevelTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("streetscribe_headless_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an interrupted run with the same process id may have left. The folder is
        // then created at once because Write opens files in it and an ofstream makes no
        // directories.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        // The runs play as a debug build does (no analytics sent), whatever this build's own flag.
        engine::Debug::SetDebugBuild(true);
    }
    void TearDown() override {
        // The debug flag belongs to the process, not the fixture, so it is put back for the tests
        // that follow.
        engine::Debug::SetDebugBuild(wasDebug_);
        fs::remove_all(dir_);
    }

    std::string Write(const std::string& name, const std::string& text) {
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before a run opens it.
        std::ofstream((dir_ / name).string()) << text;
        return (dir_ / name).string();
    }
    // Returns the runner's code: the tests here expect 0 for a run that was played and 2 for
    // refused arguments. Runs within one test share the same data folder.
    int Run(std::vector<std::string> extra, int frames) {
        engine::AppOptions options;
        options.headless = true;
        options.frames = frames;
        options.dataDir = (dir_ / "data").string();
        options.extra = std::move(extra);
        return content::RunHeadless(options);
    }
    // Parsing does not throw: a missing or malformed file gives a discarded value, which callers
    // can check with is_discarded.
    json Report() {
        std::ifstream in((dir_ / "report.json").string());
        return json::parse(in, nullptr, false);
    }

    fs::path dir_;
    // Read while the fixture is constructed, which comes before SetUp overwrites the flag, so it
    // holds the value to restore.
    bool wasDebug_ = engine::Debug::isDebugBuild();
};

// The first shipped level: the green car starts at (-2.5, -6.5) in the map's frame and its road runs up.
TEST_F(HeadlessLevelTest, AStrokeThatStopsShortOfTheDestinationLosesTheLevel) {
    // Six points half a unit apart take the car from y -6.5 to -4.0, 2.5 units up its road and
    // short of the destination.
    const std::string script = Write("short.json", R"({"strokes": [{"frame": 5, "finger": 0, "space": "map",
        "points": [[-2.5, -6.5], [-2.5, -6.0], [-2.5, -5.5], [-2.5, -5.0], [-2.5, -4.5], [-2.5, -4.0]]}]})");
    ASSERT_EQ(Run({"--level", "0", "--script", script, "--report", (dir_ / "report.json").string()}, 240), 0);
    json report = Report();
    ASSERT_FALSE(report.is_discarded());
    for (const char* key :
         {"level", "frames", "outcome", "results", "cars", "log", "sounds", "analytics", "prefs"})
        EXPECT_TRUE(report.contains(key)) << key;
    EXPECT_EQ(report["level"], 0);
    EXPECT_EQ(report["frames"], 240);
    EXPECT_EQ(report["outcome"], "loss");
    ASSERT_GE(report["results"].size(), 1u);
    EXPECT_EQ(report["results"][0]["isWin"], false);
    // A loss is recorded with -1 for both stars and coins, which keeps it apart from a result of
    // zero.
    EXPECT_EQ(report["results"][0]["stars"], -1);
    EXPECT_EQ(report["results"][0]["coins"], -1);
    EXPECT_EQ(report["results"][0]["cause"], "pathEnded");
    ASSERT_FALSE(report["screens"].empty());
    // Level 1 teaches first: its overlay is the first screen, the result the last.
    EXPECT_EQ(report["screens"][0]["open"], json::array({"tutorial"}));
    EXPECT_EQ(report["screens"].back()["open"], json::array({"result"}));
    EXPECT_EQ(report["screens"].back()["kinds"]["result"], "loss");
    EXPECT_EQ(report["ui"]["Popups/Result/Panel/Ribbon/Title"], "SORRY ...");
    ASSERT_EQ(report["cars"].size(), 1u);
    const json& car = report["cars"][0];
    EXPECT_EQ(car["name"], "Car_0");
    EXPECT_EQ(car["finished"], false);
    EXPECT_EQ(car["pathEnded"], true);
    EXPECT_EQ(car["hitPoints"], 2);
    int motorcycle = 0, stops = 0;
    for (const json& s : report["sounds"]) {
        motorcycle += s["clip"] == "motorcycleSfx" && s["kind"] == "play";
        stops += s["clip"] == "motorcycleSfx" && s["kind"] == "stop";
    }
    EXPECT_GE(motorcycle, 3);
    EXPECT_EQ(stops, 2);  // once as the last car finishes, once more when the level is torn down
    // The saved index is stored as text and does not move on after a loss.
    EXPECT_EQ(report["prefs"][Util::DataUtils::CurrentMapIndex], "0");
    EXPECT_TRUE(report["analytics"].empty());  // a debug build sends nothing
}

// Without a script the car gets no path, so 60 frames pass with no result, neither win nor loss,
// and pathEnded stays false.
TEST_F(HeadlessLevelTest, WithoutStrokesNothingHappens) {
    ASSERT_EQ(Run({"--level", "0", "--report", (dir_ / "report.json").string()}, 60), 0);
    json report = Report();
    EXPECT_EQ(report["outcome"], "none");
    EXPECT_TRUE(report["results"].empty());
    EXPECT_EQ(report["cars"][0]["pathEnded"], false);
}

// Bad input is met in two ways. An unreadable script or level number makes the run return 2 with
// no report, while a missing level file still plays its 10 frames, returns 0 and leaves an error
// in the log.
TEST_F(HeadlessLevelTest, BadInputIsReportedNotCrashedOn) {
    const std::string report = (dir_ / "report.json").string();
    // A bad script is refused before anything runs.
    EXPECT_EQ(
        Run({"--level", "0", "--script", Write("broken.json", "{\"strokes\": [ {"), "--report", report}, 10),
        2);
    // This script is well-formed JSON, but its stroke has no points, and that alone is enough for
    // refusal.
    EXPECT_EQ(Run({"--level", "0", "--script", Write("nopoints.json", R"({"strokes": [{"frame": 3}]})"),
                   "--report", report},
                  10),
              2);
    EXPECT_EQ(Run({"--level", "zero"}, 10), 2);
    // Has to be checked before the next run, which writes a report to this same path.
    EXPECT_FALSE(fs::exists(report));

    ASSERT_EQ(Run({"--level-file", (dir_ / "missing.tmj").string(), "--report", report}, 10), 0);
    json r = Report();
    EXPECT_EQ(r["outcome"], "none");
    bool named = false;
    // One error line naming the file is enough; only the file name is searched for, so the
    // message's wording is free to change.
    for (const json& line : r["log"])
        named |= line["level"] == "error" &&
                 line["text"].get<std::string>().find("missing.tmj") != std::string::npos;
    EXPECT_TRUE(named);
}

}  // namespace
