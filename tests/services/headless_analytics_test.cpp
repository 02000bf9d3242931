#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "content/headless_runner.h"
#include "platform/app/app.h"
#include "platform/core/log.h"

namespace {

namespace fs = std::filesystem;

// Each run is a fresh app with its own data folder, as a fresh process would be; the analytics start-up
// must be complete before the level scene's start event, every time.
TEST(HeadlessAnalytics, EveryFreshRunOfTheFirstLevelCarriesItsStartEvent) {
    const bool wasDebug = engine::Debug::isDebugBuild();
    engine::Debug::SetDebugBuild(false);
    const fs::path dir = fs::temp_directory_path() / ("streetscribe_analytics_" + std::to_string(::getpid()));
    for (int run = 0; run < 20; ++run) {
        fs::remove_all(dir);
        fs::create_directories(dir);
        engine::AppOptions options;
        options.headless = true;
        options.frames = 3;
        options.dataDir = (dir / "data").string();
        options.extra = {"--level", "0", "--report", (dir / "report.json").string()};
        ASSERT_EQ(content::RunHeadless(options), 0);
        std::ifstream in((dir / "report.json").string());
        nlohmann::json report = nlohmann::json::parse(in, nullptr, false);
        ASSERT_TRUE(report.contains("analytics")) << "run " << run;
        ASSERT_FALSE(report["analytics"].empty()) << "run " << run;
        EXPECT_EQ(report["analytics"][0]["name"], "level_start") << "run " << run;
        EXPECT_EQ(report["analytics"][0]["parameters"]["total_start"], "level_1") << "run " << run;
    }
    fs::remove_all(dir);
    engine::Debug::SetDebugBuild(wasDebug);
}

// Play time is real time, and a headless app stands still on the wall clock: a won level that took seconds
// of game time reports 0 s, the same on every run, where counting frames would report the game seconds.
TEST(HeadlessAnalytics, AHeadlessWinReportsItsPlayTimeOnTheStillWallClock) {
    const bool wasDebug = engine::Debug::isDebugBuild();
    engine::Debug::SetDebugBuild(false);
    const fs::path dir = fs::temp_directory_path() / ("streetscribe_playtime_" + std::to_string(::getpid()));
    std::vector<nlohmann::json> analytics;
    for (int run = 0; run < 2; ++run) {
        fs::remove_all(dir);
        fs::create_directories(dir);
        engine::AppOptions options;
        options.headless = true;
        options.frames = 1500;
        options.dataDir = (dir / "data").string();
        options.extra = {
            "--level",  "0",
            "--script", std::string(STREETSCRIBE_TESTS_DIR) + "/scenarios/win_scripts/level_01.json",
            "--report", (dir / "report.json").string()};
        ASSERT_EQ(content::RunHeadless(options), 0);
        std::ifstream in((dir / "report.json").string());
        nlohmann::json report = nlohmann::json::parse(in, nullptr, false);
        ASSERT_EQ(report["outcome"], "win");
        ASSERT_FALSE(report["results"].empty());
        EXPECT_GT(report["results"][0]["frame"].get<int>(), 120) << "the level took seconds of game time";
        analytics.push_back(report["analytics"]);
    }
    nlohmann::json playTime;
    for (const nlohmann::json& e : analytics[0])
        if (e["parameters"].contains("level_success")) playTime = e;
    ASSERT_FALSE(playTime.is_null()) << analytics[0].dump();
    EXPECT_EQ(playTime["name"], "level_1");
    EXPECT_EQ(playTime["parameters"]["level_success"], 0);
    EXPECT_EQ(analytics[0], analytics[1]);
    fs::remove_all(dir);
    engine::Debug::SetDebugBuild(wasDebug);
}

}  // namespace
