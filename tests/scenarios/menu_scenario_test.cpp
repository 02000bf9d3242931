#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include <nlohmann/json.hpp>

#include "content/headless_runner.h"
#include "progress/util/data_utils.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// The open screens of the report at a frame: the last change at or before it.
std::set<std::string> OpenAt(const json& report, long long frame) {
    std::set<std::string> open;
    for (const json& change : report["screens"])
        if (change["frame"].get<long long>() <= frame) open = change["open"].get<std::set<std::string>>();
    return open;
}

class MenuScenarioTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("streetscribe_menu_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Runs the game from the menu with one of the scripts beside this test; the report, or null.
    json Run(const std::string& script, int frames) {
        engine::AppOptions options;
        options.headless = true;
        options.frames = frames;
        options.dataDir = (dir_ / "data").string();
        options.extra = {"--start-scene", "menu",
                         "--script",      std::string(STREETSCRIBE_TESTS_DIR) + "/scenarios/" + script,
                         "--report",      (dir_ / "report.json").string()};
        if (content::RunHeadless(options) != 0) return nullptr;
        std::ifstream in((dir_ / "report.json").string());
        json report = json::parse(in, nullptr, false);
        for (const json& press : report["presses"]) EXPECT_EQ(press["result"], "tapped") << press.dump();
        return report;
    }

    fs::path dir_;
};

const std::set<std::string> kMenu{"garage", "menu"};

// Two steps right in the garage pick the third kind; play stores it and the level drives it.
TEST_F(MenuScenarioTest, NextNextPlayDrivesTheThirdKind) {
    const json report = Run("menu_to_level.json", 60);
    ASSERT_TRUE(report.is_object());
    EXPECT_EQ(report["prefs"][Util::DataUtils::playerSelected], 2);
    EXPECT_EQ(OpenAt(report, 5), kMenu);
    EXPECT_EQ(OpenAt(report, 60), std::set<std::string>{"tutorial"});  // the first level teaches
    ASSERT_EQ(report["cars"].size(), 1u);
    EXPECT_EQ(report["cars"][0]["sprite"], "Sprites/Cars/car_van_vertical");
    EXPECT_EQ(report["cars"][0]["hitPoints"], 3);  // the van's health
}

// The round trip: the level's home icon leads back to the menu, whose garage starts from the stored kind.
TEST_F(MenuScenarioTest, HomeFromTheLevelComesBackToTheMenu) {
    const json report = Run("menu_round_trip.json", 90);
    ASSERT_TRUE(report.is_object());
    EXPECT_EQ(OpenAt(report, 29), kMenu);
    EXPECT_EQ(OpenAt(report, 45), std::set<std::string>{"tutorial"});  // the first level teaches
    EXPECT_EQ(OpenAt(report, 90), kMenu);
    EXPECT_EQ(report["ui"]["MenuCanvas/Garage/Stats/SpeedRow/Current"], "1.9%");
}

}  // namespace
