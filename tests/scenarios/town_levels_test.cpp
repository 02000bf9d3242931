// Levels 21 to 40 (the town levels) are each won by their solution script, played through the headless
// runner exactly as a player's strokes would be. The level is found in the catalogue by its file name, so
// the scripts keep working when levels are inserted before them.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "content/headless_runner.h"
#include "platform/app/app.h"
#include "platform/assets/asset_paths.h"
#include "platform/core/log.h"

namespace {

namespace fs = std::filesystem;

int CatalogueIndex(const std::string& file) {
    std::ifstream in(engine::AssetsRoot() + "/data/maps.json");
    nlohmann::json maps = nlohmann::json::parse(in, nullptr, false);
    if (maps.is_discarded()) return -1;
    const auto& list = maps["maps"];
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i] == file) return static_cast<int>(i);
    return -1;
}

class TownLevel : public ::testing::TestWithParam<int> {};

TEST_P(TownLevel, IsWonByItsSolutionScript) {
    const int number = GetParam();
    const int index = CatalogueIndex(fmt::format("level_{:02}.tmj", number));
    ASSERT_GE(index, 0) << "level_" << number << ".tmj is not in the catalogue";
    const fs::path dir =
        fs::temp_directory_path() / fmt::format("streetscribe-town-{}-{}", number, ::getpid());
    fs::remove_all(dir);
    fs::create_directories(dir);
    engine::AppOptions options;
    options.headless = true;
    options.frames = 2000;
    options.dataDir = (dir / "data").string();
    const std::string report = (dir / "report.json").string();
    options.extra = {
        "--level",  std::to_string(index),
        "--script", fmt::format("{}/scenarios/solutions/level_{:02}.json", STREETSCRIBE_TESTS_DIR, number),
        "--report", report};
    engine::Debug::SetConsoleEnabled(false);
    ASSERT_EQ(content::RunHeadless(options), 0);
    std::ifstream in(report);
    nlohmann::json r = nlohmann::json::parse(in, nullptr, false);
    ASSERT_FALSE(r.is_discarded());
    EXPECT_EQ(r["outcome"], "win") << r["results"].dump();
    fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(Levels21To40, TownLevel, ::testing::Range(21, 41),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return fmt::format("level_{:02}", info.param);
                         });

}  // namespace
