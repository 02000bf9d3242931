/*
 * These tests write small JSON catalogues and empty level files into a temporary folder, load
 * them, and compare both the resulting lists and the captured log lines. Bad entries are expected
 * to cost only themselves: the loader drops them, logs their position and keeps the rest. Level
 * catalogues get their levels through a callback that the tests use to record which files were
 * asked for, while vehicle catalogues look templates up in a registry that must be filled first.
 * The last test leaves catalogues aside and follows vehicle stats through the preference store and
 * its file on disk.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "level/catalogues.h"
#include "platform/core/log.h"
#include "platform/prefs/prefs_store.h"
#include "support/prefs_on_disk.h"

namespace {

namespace fs = std::filesystem;

class CatalogueTest : public ::testing::Test {
  protected:
    // The process id keeps test processes running side by side out of each other's folders.
    // "levels" and "data" are siblings because the catalogues reach their levels through
    // "../levels".
    CatalogueTest()
        : dir_(fs::temp_directory_path() / ("streetscribe_catalogue_" + std::to_string(::getpid()))) {
        fs::create_directories(dir_ / "levels");
        fs::create_directories(dir_ / "data");
    }
    ~CatalogueTest() override { fs::remove_all(dir_); }

    std::string Write(const std::string& relative, const std::string& text) {
        fs::path path = dir_ / relative;
        // The stream is a temporary, so it is closed at the end of the statement and the text is
        // on disk before a loader opens the file. It creates no folders: the parent must already
        // exist.
        std::ofstream(path) << text;
        return path.string();
    }

    fs::path dir_;
};

TEST_F(CatalogueTest, LevelEntriesThatAreMissingOrBrokenAreLoggedAndSkipped) {
    Write("levels/good.tmj", "{}");
    Write("levels/broken.tmj", "{}");
    // One usable entry and three kinds of failure: a file that was never written, a file the
    // callback refuses, and a number where a name belongs.
    std::string catalog = Write("data/maps.json", R"({"levelsFolder": "../levels",
        "maps": ["good.tmj", "missing.tmj", "broken.tmj", 7]})");
    auto good = std::make_shared<engine::Template>(engine::Template{"good", nullptr});
    std::vector<std::string> asked;
    engine::LogCapture log;
    // A null result stands for a level that exists but cannot be loaded, which is how "broken.tmj"
    // fails although its file is there.
    MapInfoSO maps = LoadMapInfoSO(catalog, [&](const std::string& path) {
        asked.push_back(fs::path(path).filename().string());
        return fs::path(path).filename() == "good.tmj" ? good : nullptr;
    });

    ASSERT_EQ(maps.maps.size(), 1u);
    EXPECT_EQ(maps.maps[0].mapObject, good);
    EXPECT_EQ(asked, (std::vector<std::string>{"good.tmj", "broken.tmj"}));  // a missing file is not loaded
    // The logged positions count from zero in the catalogue's own array, not in the shortened
    // result.
    EXPECT_TRUE(log.Contains(catalog + ": maps entry 1 \"missing.tmj\": no such level file"));
    EXPECT_TRUE(log.Contains(catalog + ": maps entry 2 \"broken.tmj\": the level cannot be loaded"));
    EXPECT_TRUE(log.Contains(catalog + ": maps entry 3 is not a file name"));
}

TEST_F(CatalogueTest, ACatalogueReadOnFirstUseReadsNoLevelBeforeThenAndSkipsTheSameEntries) {
    Write("levels/good.tmj", "{}");
    Write("levels/broken.tmj", "{}");
    std::string catalog = Write("data/maps.json", R"({"levelsFolder": "../levels",
        "maps": ["good.tmj", "missing.tmj", "broken.tmj"]})");
    auto good = std::make_shared<engine::Template>(engine::Template{"good", nullptr});
    std::vector<std::string> asked;
    engine::LogCapture log;
    MapInfoSO maps = LoadMapInfoSOOnFirstUse(catalog, [&](const std::string& path) {
        asked.push_back(fs::path(path).filename().string());
        return fs::path(path).filename() == "good.tmj" ? good : nullptr;
    });
    // This has to come before any access to the list, because asking for its size is what triggers
    // the reading.
    EXPECT_FALSE(maps.maps.resolved());
    EXPECT_TRUE(asked.empty());
    EXPECT_FALSE(log.Contains("maps entry"));

    const MapInfoSO copy = maps;  // a copy reads the levels, once, for both
    ASSERT_EQ(copy.maps.size(), 1u);
    // Checked before the size of the original is asked for, since that call would resolve the list
    // by itself and hide whether the copy had done it.
    EXPECT_TRUE(maps.maps.resolved());
    ASSERT_EQ(maps.maps.size(), 1u);
    EXPECT_EQ(maps.maps[0].mapObject, good);
    // Two names, not four: the second object reused what the first one read.
    EXPECT_EQ(asked, (std::vector<std::string>{"good.tmj", "broken.tmj"}));
    EXPECT_TRUE(log.Contains(catalog + ": maps entry 1 \"missing.tmj\": no such level file"));
    EXPECT_TRUE(log.Contains(catalog + ": maps entry 2 \"broken.tmj\": the level cannot be loaded"));
}

TEST_F(CatalogueTest, VehicleKindsResolveTheirTemplatesAndSkipWhatCannotBeUsed) {
    engine::TemplateRegistry templates;
    auto red = templates.Register("car_red", nullptr);
    auto red2 = templates.Register("car_red_2", nullptr);
    // The entries cover a full match, a partly known template list, a list with nothing known, and
    // a health given as text instead of a number.
    std::string catalog = Write("data/players.json", R"({"players": [
        {"name": "red", "playerTemplates": ["car_red", "car_red_2"], "health": 2, "speed": 2.2, "earning": 10, "isUnlocked": true},
        {"name": "half", "playerTemplates": ["car_ghost", "car_red"], "health": 3, "speed": 2, "earning": 5, "isUnlocked": false},
        {"name": "ghost", "playerTemplates": ["car_ghost"], "health": 2, "speed": 2.0, "earning": 1, "isUnlocked": false},
        {"name": "typo", "playerTemplates": ["car_red"], "health": "2", "speed": 2.0, "earning": 1, "isUnlocked": false}
    ]})");
    engine::LogCapture log;
    PlayerSO players = LoadPlayerSO(catalog, templates);

    ASSERT_EQ(players.players.size(), 2u);
    const InfoPlayerSO& first = players.players[0];
    // The order of the template list is part of the result, and it matters because cars are handed
    // templates by position.
    EXPECT_EQ(first.PlayerTemplates(), (std::vector<engine::TemplateRef>{red, red2}));
    EXPECT_EQ(first.Health(), 2);
    EXPECT_FLOAT_EQ(first.Speed(), 2.2f);
    EXPECT_EQ(first.Earning(), 10);
    EXPECT_TRUE(first.IsUnlocked());
    // "half" loses only "car_ghost" and stays in the list. Its whole-number speed of 2 does not
    // disqualify it either.
    EXPECT_EQ(players.players[1].PlayerTemplates(), (std::vector<engine::TemplateRef>{red}));
    EXPECT_EQ(players.players[1].Health(), 3);
    EXPECT_TRUE(
        log.Contains(catalog + ": players entry 1 \"half\": unknown template \"car_ghost\", dropped"));
    EXPECT_TRUE(log.Contains(catalog + ": players entry 2 \"ghost\": no usable car template, skipped"));
    EXPECT_TRUE(log.Contains(catalog + ": players entry 3 \"typo\""));
}

TEST_F(CatalogueTest, AnUnreadableCatalogueGivesAnEmptyOneAndAnError) {
    engine::TemplateRegistry templates;
    // The text stops inside the array, so the file opens but cannot be parsed; the next case
    // covers a file that does not exist.
    std::string broken = Write("data/players.json", "{\"players\": [");
    engine::LogCapture log;
    EXPECT_TRUE(LoadPlayerSO(broken, templates).players.empty());
    // No callback is needed here, as no entry is ever reached.
    EXPECT_TRUE(LoadMapInfoSO((dir_ / "data/none.json").string(), nullptr).maps.empty());
    EXPECT_TRUE(log.Contains(broken + ": not valid JSON"));
    EXPECT_TRUE(log.Contains("none.json: cannot open the catalogue file"));
}

TEST(ShippedCatalogues, TheVehicleCatalogueReadsWhenItsTemplatesExist) {
    engine::TemplateRegistry templates;
    // These names must cover every template the shipped catalogue refers to; an unknown one would
    // be logged and so fail the test below. A new vehicle kind also changes the expected count.
    for (const char* name : {"car_red", "car_taxi", "car_van"}) templates.Register(name, nullptr);
    engine::LogCapture log;
    PlayerSO players =
        LoadPlayerSO(std::string(STREETSCRIBE_SOURCE_ASSETS) + "/data/players.json", templates);
    EXPECT_EQ(players.players.size(), 3u);
    // Even a harmless log line counts as a failure, and its text becomes the failure message.
    for (const engine::LogLine& line : log.Lines()) ADD_FAILURE() << line.text;
}

}  // namespace

namespace {

// A vehicle kind's stats in the preference store: an upgrade stores the raised value (written out by
// the next flush), SaveData flushes all three, LoadData reads them back and leaves a stat without an
// entry at its authored value.
TEST(VehicleStatsTest, UpgradesAndSavesAreStoredAndLoadBack) {
    const fs::path dir = fs::temp_directory_path() / ("streetscribe_stats_" + std::to_string(::getpid()));
    // Clears entries a previous run with the same process id may have left, which would upset the
    // checks for absent keys.
    fs::remove_all(dir);
    engine::PrefsStore store;
    ASSERT_TRUE(store.Open(dir.string()));
    // The vehicle kinds are given no store, only a key prefix, so the store has to be installed
    // before their first upgrade, save or load.
    engine::PrefsStore::Install(&store);

    InfoPlayerSO kind;
    kind.SetHealth(3);
    kind.SetSpeed(2.5f);
    kind.SetEarning(10);
    // 3 + 2 = 5, stored under the prefix "0" joined to the stat's name. The new value is visible
    // in the store at once but not yet in a second view opened from disk.
    kind.UpgradeHealth(2, "0");
    EXPECT_EQ(kind.Health(), 5);
    EXPECT_EQ(store.GetInt("0_Health"), 5);
    EXPECT_FALSE(prefs_on_disk::Open(dir.string())->HasKey("0_Health"));  // no flush yet
    kind.UpgradeSpeed(0.5f, "0");
    // A negative step is taken as it is: 10 - 4 = 6.
    kind.UpgradeEarning(-4, "0");
    EXPECT_EQ(store.GetFloat("0_Speed"), 3.f);
    EXPECT_EQ(store.GetInt("0_Earning"), 6);

    InfoPlayerSO other;
    other.SetHealth(7);
    other.SetSpeed(1.5f);
    other.SetEarning(2);
    // The value is read back from disk rather than from the open store, which proves the flush.
    other.SaveData("1");
    EXPECT_EQ(prefs_on_disk::Open(dir.string())->GetFloat("1_Speed"), 1.5f);

    // Starts from the authored values, so 5, 3 and 6 can only have come from the entries stored
    // above.
    InfoPlayerSO later;
    later.SetHealth(3);
    later.SetSpeed(2.5f);
    later.SetEarning(10);
    later.LoadData("0");
    EXPECT_EQ(later.Health(), 5);
    EXPECT_EQ(later.Speed(), 3.f);
    EXPECT_EQ(later.Earning(), 6);

    InfoPlayerSO unsaved;
    unsaved.SetSpeed(2.25f);
    unsaved.SetHealth(4);
    unsaved.LoadData("2");
    EXPECT_EQ(unsaved.Speed(), 2.25f);
    EXPECT_EQ(unsaved.Health(), 4);

    // The store is a local object, so the installed pointer is cleared before the store closes and
    // goes out of scope.
    engine::PrefsStore::Install(nullptr);
    store.Close();
    fs::remove_all(dir);
}

}  // namespace
