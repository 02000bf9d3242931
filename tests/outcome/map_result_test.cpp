/*
 * Checks the level's tally, the saving of its keys and the parsing of saved counts. The fixture
 * installs an in-memory store as the current preferences, so the tally's save and the helpers that
 * read it back meet in that store without being handed it. Pickups only change the tally; the
 * saved counter moves when the level ends as a win.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "outcome/map_result.h"
#include "platform/core/engine.h"
#include "platform/core/scene.h"
#include "platform/prefs/data_prefs.h"
#include "platform/prefs/prefs_store.h"
#include "progress/util/data_utils.h"
#include "progress/util/saved_entries.h"

namespace {

// Member order matters: result_ is created inside engine_, so it must be declared after it. The
// members are built before SetUp runs, so the tally already exists when the store is installed.
class MapResultTest : public ::testing::Test {
  protected:
    void SetUp() override {
        store_.OpenInMemory();
        engine::PrefsStore::Install(&store_);
    }
    // Runs before the members are destroyed, so the installed pointer is dropped while the store
    // still exists.
    void TearDown() override { engine::PrefsStore::Install(nullptr); }

    MapResult& result() { return *result_; }

    engine::PrefsStore store_;
    engine::Engine engine_;
    MapResult* result_ = &engine_.activeScene().CreateObject("Tally").AddComponent<MapResult>();
};

TEST_F(MapResultTest, CoinsStarsAndKeysAddUp) {
    // Each coin is worth 5, so three make 15; the default award below then adds 10.
    for (int i = 0; i < 3; ++i) result().CollectCoin();
    EXPECT_EQ(result().Coins(), 15);
    result().DefaultCollectCoin();
    EXPECT_EQ(result().Coins(), 25);

    EXPECT_FALSE(result().CheckWinCondition());
    result().CollectStar();
    EXPECT_TRUE(result().CheckWinCondition());
    result().CollectStar();
    EXPECT_TRUE(result().CheckWinCondition());
    EXPECT_EQ(result().Stars(), 2);
}

TEST_F(MapResultTest, ResetClearsPickupsButNotDeliveries) {
    result().SetPoint(2);
    result().SetTotalPointTarget(3);
    result().CollectCoin();
    result().CollectStar();
    result().CollectKey();
    result().ResetAllCollection();
    EXPECT_EQ(result().Coins(), 0);
    EXPECT_EQ(result().Stars(), 0);
    EXPECT_EQ(result().Keys(), 0);
    EXPECT_EQ(result().Point(), 2);
    EXPECT_EQ(result().TotalPointTarget(), 3);
    EXPECT_FALSE(result().isEndGame());
    // The points are measured against the target that survived the reset: 2 of 3 left the game
    // running, 3 of 3 ends it.
    result().SetPoint(3);
    EXPECT_TRUE(result().isEndGame());
}

struct EndLevelCase {
    const char* name;
    bool isWin;
    int keys;
    std::optional<std::string> saved;     // nullopt: no entry
    std::optional<std::string> expected;  // nullopt: still no entry
};

TEST_F(MapResultTest, EndLevelAddsTheKeysOfAWonLevel) {
    const EndLevelCase cases[] = {
        {"win with two keys adds them", true, 2, "1", "3"},
        {"missing count reads as zero", true, 2, std::nullopt, "2"},
        {"unreadable count reads as zero", true, 2, "lots", "2"},
        {"no keys leaves a missing entry missing", true, 0, std::nullopt, std::nullopt},
        {"no keys leaves the count alone", true, 0, "4", "4"},
        {"a loss saves nothing", false, 3, "1", "1"},
    };
    for (const EndLevelCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The rows share one store. Without this, the 3 saved by the first row would turn the
        // missing count of the second into 3 + 2 = 5.
        store_.DeleteAll();
        if (c.saved) DataPrefs::SaveData(Util::DataUtils::KeyStorageData, *c.saved);
        // A new tally starts with no keys, whereas a shared one would add up those of earlier
        // rows.
        MapResult& tally = engine_.activeScene().CreateObject("Tally").AddComponent<MapResult>();
        for (int i = 0; i < c.keys; ++i) tally.CollectKey();
        tally.EndLevel(c.isWin);
        // Asked separately because the text alone cannot tell a missing entry from an empty one.
        EXPECT_EQ(store_.HasKey(Util::DataUtils::KeyStorageData), c.expected.has_value());
        if (c.expected) {
            EXPECT_EQ(Util::SavedEntries::KeyCounterText(), *c.expected);
        }
    }
}

TEST(DecimalTextTest, ReadsSignedThirtyTwoBitDecimals) {
    // Outer spaces and a plus sign are accepted, but an inner space or a trailing letter rejects
    // the whole text instead of giving its leading number. One past the maximum gives nothing
    // rather than wrapping. The minimum is written as a subtraction because 2147483648 does not
    // fit a 32-bit int.
    const std::pair<const char*, std::optional<int32_t>> cases[] = {
        {"3", 3},
        {"-12", -12},
        {" 7 ", 7},
        {"+4", 4},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"2147483648", std::nullopt},
        {"", std::nullopt},
        {"abc", std::nullopt},
        {"3x", std::nullopt},
        {"-", std::nullopt},
        {"1 2", std::nullopt},
        {"99999999999999999999", std::nullopt},
    };
    for (auto& [text, expected] : cases) EXPECT_EQ(Util::ParseDecimal(text), expected) << '"' << text << '"';
}

}  // namespace
