#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "content/headless_runner.h"

// Levels 10, 11 and 12 won in a row in one data folder, each by the headless runner as a player would
// start it: each brings a key, so the third win opens the bonus popup. Two chests are tapped, then
// continue: the won result follows, the three keys are gone and the coins are the levels' plus the chests'.
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

TEST(BonusScenario, ThreeWinsWithAKeyEachOpenTheChestsAndTakeTheKeys) {
    const fs::path dir = fs::temp_directory_path() / ("streetscribe_bonus_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    struct Play {
        int index;
        std::string script;
    };
    const std::vector<Play> plays = {{9, "win_scripts/level_10.json"},
                                     {10, "win_scripts/level_11.json"},
                                     {11, "bonus/level_12_two_chests.json"}};
    int32_t levelCoins = 0;
    json last;
    for (const Play& p : plays) {
        SCOPED_TRACE(p.script);
        const std::string report = (dir / fmt::format("report_{}.json", p.index)).string();
        engine::AppOptions options;
        options.headless = true;
        options.frames = 1200;
        options.dataDir = (dir / "data").string();
        options.extra = {"--level",  std::to_string(p.index),
                         "--script", fmt::format("{}/scenarios/{}", STREETSCRIBE_TESTS_DIR, p.script),
                         "--report", report};
        ASSERT_EQ(content::RunHeadless(options), 0);
        std::ifstream in(report);
        last = json::parse(in, nullptr, false);
        ASSERT_FALSE(last.is_discarded());
        ASSERT_EQ(last["outcome"], "win");
        levelCoins += last["results"][0]["coins"].get<int32_t>();
    }

    // The bonus popup opens, and after it the won result alone.
    const json& screens = last["screens"];
    size_t bonusAt = screens.size(), resultAt = screens.size();
    for (size_t i = 0; i < screens.size(); ++i) {
        const auto& open = screens[i]["open"];
        const bool bonus = std::find(open.begin(), open.end(), "bonus") != open.end();
        const bool result = std::find(open.begin(), open.end(), "result") != open.end();
        if (bonus && !result && bonusAt == screens.size()) bonusAt = i;
        if (result && !bonus && bonusAt < i && resultAt == screens.size()) resultAt = i;
    }
    EXPECT_LT(bonusAt, screens.size()) << screens.dump();
    EXPECT_LT(resultAt, screens.size()) << screens.dump();

    ASSERT_EQ(last["presses"].size(), 3u);
    for (const auto& press : last["presses"]) EXPECT_EQ(press["result"], "tapped") << press.dump();

    int32_t chestCoins = 0;
    int opened = 0;
    const std::regex chest(R"(Bonus chest "Chest_\d" opened: \+(\d+) coins)");
    for (const auto& line : last["log"]) {
        std::smatch m;
        const std::string text = line["text"];
        if (!std::regex_search(text, m, chest)) continue;
        ++opened;
        chestCoins += std::stoi(m[1]);
    }
    EXPECT_EQ(opened, 2);
    EXPECT_GE(chestCoins, 2 * 20);

    EXPECT_EQ(last["prefs"]["key_storage_data"], "0");
    const json coins = json::parse(last["prefs"]["currency_data"].get<std::string>(), nullptr, false);
    EXPECT_EQ(coins["coin"], levelCoins + chestCoins);
    fs::remove_all(dir);
}

}  // namespace
