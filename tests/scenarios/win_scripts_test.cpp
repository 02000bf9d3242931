// Every shipped level is won by its stroke script in tests/scenarios/win_scripts/, played through the
// headless runner; and each way of losing (a bot, water, an obstacle, a crash, a missing package, no star)
// is lost by a script of its own, with the sounds and the car states that show why.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "content/headless_runner.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr int kFrames = 1500;  // 25 s of game time: every scripted level is over well before

std::string ScriptPath(const std::string& name) {
    return fmt::format("{}/scenarios/win_scripts/{}.json", STREETSCRIBE_TESTS_DIR, name);
}

// Plays one level index with one script and returns the runner's report.
json Play(int levelIndex, const std::string& script, const std::string& tag) {
    const fs::path dir = fs::temp_directory_path() / fmt::format("streetscribe_win_{}_{}", ::getpid(), tag);
    fs::remove_all(dir);
    fs::create_directories(dir);
    engine::AppOptions options;
    options.headless = true;
    options.frames = kFrames;
    options.dataDir = (dir / "data").string();
    options.extra = {"--level",  std::to_string(levelIndex),    "--script", script,
                     "--report", (dir / "report.json").string()};
    const int code = content::RunHeadless(options);
    std::ifstream in((dir / "report.json").string());
    json report = code == 0 ? json::parse(in, nullptr, false) : json();
    fs::remove_all(dir);
    return report;
}

int Plays(const json& report, const std::string& clip) {
    int n = 0;
    for (const json& s : report["sounds"]) n += s["kind"] == "play" && s["clip"] == clip;
    return n;
}

// A level that loads and plays cleanly names no file, template or sprite in a warning or an error.
void ExpectCleanLog(const json& report, const std::string& context) {
    for (const json& line : report["log"]) {
        if (line["level"] == "message") continue;
        const std::string text = line["text"];
        EXPECT_EQ(text.find(".tmj"), std::string::npos) << context << ": " << text;
        EXPECT_EQ(text.find("emplate"), std::string::npos) << context << ": " << text;
        EXPECT_EQ(text.find("Sprites/"), std::string::npos) << context << ": " << text;
    }
}

class WinScript : public ::testing::TestWithParam<int> {};

TEST_P(WinScript, WinsTheLevel) {
    const int level = GetParam();
    const json report = Play(level - 1, ScriptPath(fmt::format("level_{:02}", level)), std::to_string(level));
    ASSERT_TRUE(report.is_object()) << "level " << level << ": the runner wrote no report";
    EXPECT_EQ(report["level"], level - 1);
    EXPECT_EQ(report["outcome"], "win");
    ASSERT_FALSE(report["results"].empty());
    const json& first = report["results"][0];
    EXPECT_GE(first["stars"], 1);
    EXPECT_GE(first["coins"], 10);  // the win bonus at least
    for (const json& car : report["cars"]) {
        EXPECT_TRUE(car["finished"]) << car["name"];
        EXPECT_FALSE(car["pathEnded"]) << car["name"] << " ran out of path";
    }
    ExpectCleanLog(report, fmt::format("level {}", level));
}

INSTANTIATE_TEST_SUITE_P(ShippedLevels, WinScript, ::testing::Range(1, 21),
                         [](const auto& info) { return fmt::format("level_{:02}", info.param); });

// Every report of the loss names the event that decided it.
void ExpectLossReports(const json& report, size_t atLeast, const std::string& cause,
                       const std::string& context) {
    EXPECT_EQ(report["outcome"], "loss") << context;
    EXPECT_GE(report["results"].size(), atLeast) << context;
    for (const json& r : report["results"]) {
        EXPECT_FALSE(r["isWin"]) << context;
        EXPECT_EQ(r["stars"], -1) << context;
        EXPECT_EQ(r["coins"], -1) << context;
        EXPECT_EQ(r["cause"], cause) << context;
    }
}

// The green car drives head-on into the bot car of the busy street, then along the pavement into a
// pedestrian: the second hit wrecks it. The blue car only draws a short line.
TEST(LossScripts, TwoBotHitsWreckTheCar) {
    const json report = Play(6, ScriptPath("losses/bot_level_07"), "bot");
    ASSERT_TRUE(report.is_object());
    ASSERT_GT(Plays(report, "carEngineSfx"), 0) << "no bot drove: the level's bot routes spawned no bots";
    ExpectLossReports(report, 1, "botHit", "bot");
    ASSERT_EQ(report["cars"].size(), 2u);
    EXPECT_EQ(report["cars"][0]["hitPoints"], 0);
    EXPECT_FALSE(report["cars"][0]["finished"]);
    EXPECT_EQ(report["cars"][1]["hitPoints"], 2);
    EXPECT_GE(Plays(report, "crashSfx"), 1);
    EXPECT_GE(Plays(report, "fireSfx"), 1);
    EXPECT_GE(Plays(report, "humanSfx"), 1);
    ExpectCleanLog(report, "bot");
}

// The green car runs its red light: a police car is sent down its road, meets it and costs it a hit point;
// the blue car, on a road without a light, is left alone.
TEST(LossScripts, RunningARedLightSendsThePoliceWhoCostTheCarAHitPoint) {
    const json report = Play(13, ScriptPath("losses/red_light_level_14"), "red_light");
    ASSERT_TRUE(report.is_object());
    EXPECT_GE(Plays(report, "policeSfx"), 1);
    EXPECT_GE(Plays(report, "crashSfx"), 1);
    ASSERT_EQ(report["cars"].size(), 2u);
    EXPECT_EQ(report["cars"][0]["hitPoints"], 1);
    EXPECT_EQ(report["cars"][1]["hitPoints"], 2);
    ExpectCleanLog(report, "red_light");
}

TEST(LossScripts, EachOtherWayOfLosingShowsWhy) {
    constexpr int kHurt = -1;  // fewer than the 2 it started with
    constexpr int kAny = -2;
    struct Car {
        int hitPoints;
        bool finished;
    };
    struct Case {
        const char* script;
        int level;
        std::vector<Car> cars;
        std::vector<std::pair<std::string, int>> atLeast;  // clip, plays
        std::vector<std::string> never;
        size_t minReports;
        const char* cause;
    };
    const Case cases[] = {
        // The car sinks: finished in the water, one heart lost, no crash.
        {"water_level_01", 1, {{1, true}}, {}, {"crashSfx", "humanSfx"}, 1, "water"},
        // The barrier wrecks the green car at once; a second later the level is torn down for the result
        // popup, before the unhurt blue car gets home.
        {"obstacle_level_08", 8, {{kHurt, false}, {2, false}}, {}, {"crashSfx"}, 1, "obstacle"},
        // Two player cars meet: both wrecked, both report the loss.
        {"crash_level_02",
         2,
         {{kHurt, false}, {kHurt, false}},
         {{"crashSfx", 2}, {"fireSfx", 2}},
         {},
         2,
         "playerCrash"},
        // The blue car skips its kiosk: both arrive, and the last arrival has no parcel.
        {"package_level_09", 9, {{kAny, true}, {kAny, true}}, {}, {"crashSfx"}, 1, "missingPackage"},
        // Two straight lines: the green car arrives first, and the blue car's arrival, without its parcel,
        // decides the level.
        {"package_level_04", 4, {{2, true}, {2, true}}, {}, {"crashSfx"}, 1, "missingPackage"},
        // The car drives through the zebra on red, into a walker, past the stop line and into the police car
        // that comes down the road to meet it: the second hit wrecks it.
        {"pedestrian_level_16",
         16,
         {{0, false}},
         {{"humanSfx", 1}, {"policeSfx", 1}, {"crashSfx", 1}},
         {},
         1,
         "botHit"},
        // Both cars arrive, but no star was picked up.
        {"star_level_05", 5, {{2, true}, {2, true}}, {}, {"getStarSfx"}, 1, "noStar"},
    };
    for (const Case& c : cases) {
        const json report = Play(c.level - 1, ScriptPath(std::string("losses/") + c.script), c.script);
        ASSERT_TRUE(report.is_object()) << c.script;
        ExpectLossReports(report, c.minReports, c.cause, c.script);
        ASSERT_EQ(report["cars"].size(), c.cars.size()) << c.script;
        for (size_t i = 0; i < c.cars.size(); ++i) {
            const json& car = report["cars"][i];
            if (c.cars[i].hitPoints >= 0) {
                EXPECT_EQ(car["hitPoints"], c.cars[i].hitPoints) << c.script << " car " << i;
            } else if (c.cars[i].hitPoints == kHurt) {
                EXPECT_LT(car["hitPoints"], 2) << c.script << " car " << i;
            }
            EXPECT_EQ(car["finished"], c.cars[i].finished) << c.script << " car " << i;
        }
        for (const auto& [clip, plays] : c.atLeast)
            EXPECT_GE(Plays(report, clip), plays) << c.script << " " << clip;
        for (const std::string& clip : c.never) EXPECT_EQ(Plays(report, clip), 0) << c.script << " " << clip;
        ExpectCleanLog(report, c.script);
    }
}

}  // namespace
