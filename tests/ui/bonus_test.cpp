/*
 * Plays the bonus popup that follows a won level, from the first chest tap to the result popup.
 * BonusPlay brings a FlowFixture scene to the open popup, and the tests then tap its buttons or
 * deactivate it. Chest coins appear in the HUD at once, but coins and keys are saved only when the
 * popup is left. Two tests open a second store on the same directory to see what has reached the
 * disk.
 */
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "flow_fixture.h"
#include "ui/image_click_handler.h"
#include "ui/ui_bonus.h"

namespace {

using testing_support::FlowFixture;

constexpr int32_t kStars = 2;
// The result text is compared with a literal "+30", so a new value here needs a matching change
// there.
constexpr int32_t kCoins = 30;

// A level scene whose won level (kStars, kCoins) has brought up the bonus popup.
struct BonusPlay {
    // The keys are saved before ShowUIBonus, so the popup opens with them already in place. The
    // wait stops after 200 frames, so a popup that never shows leads to a failed check instead of
    // a hang.
    explicit BonusPlay(const std::string& keys, const std::string& dataDir = "") {
        if (!dataDir.empty()) f.level.store.Open(dataDir);
        f.Load();
        DataPrefs::SaveData("key_storage_data", keys);
        f.screen().ShowUIBonus(kStars, kCoins);
        for (int i = 0; i < 200 && !popup().activeInHierarchy(); ++i) f.engine.Tick();
        f.engine.Tick();
    }
    engine::SceneObject& popup() const { return *f.popups().bonus; }
    UIBonus& ui() const { return *popup().GetComponent<UIBonus>(); }
    ImageClickHandler& chest(int i) const {
        return *f.engine.Find("Chest_" + std::to_string(i))
                    ->FindChild("Closed")
                    ->GetComponent<ImageClickHandler>();
    }
    // A tap's effect on a button: its listeners run.
    static bool Tap(engine::Button* button) {
        // Click() is called directly, so this guard has to turn away the taps that a missing,
        // disabled or non-interactable button would not receive.
        if (!button || !button->isActiveAndEnabled() || !button->interactable()) return false;
        button->Click();
        return true;
    }
    bool TapChest(int i) { return Tap(chest(i).GetComponent<engine::Button>()); }
    // Reads the label the player sees, not the saved value. The text must begin with a plain
    // number: stoi throws on other text and would read "1,200" as 1.
    int32_t HudCoins() const { return std::stoi(CurrencyView::Instance()->coinNumber->text()); }
    bool Shown(const engine::Handle<engine::SceneObject>& group) const {
        return group && group->activeInHierarchy();
    }

    FlowFixture f;
};

TEST(BonusTest, ChestPicksPayAndLeavingShowsTheResultAndTakesThreeKeys) {
    enum Kind { Chest, More, Continue, Close };
    struct Step {
        Kind kind;
        int chest = 0;
    };
    struct Case {
        const char* name;
        const char* keysBefore;
        std::vector<Step> steps;  // the last one leaves
        std::vector<int> paid;    // the chests whose amounts count, in tap order
        const char* keysAfter;
    };
    // Three picks are allowed at first and five after More, so the sixth chest tap of the second
    // case pays nothing. Leaving costs three keys: 3 becomes 0 and 4 becomes 1.
    const std::vector<Case> cases = {
        {"a fourth tap with three picks is ignored",
         "3",
         {{Chest, 0}, {Chest, 1}, {Chest, 2}, {Chest, 0}, {Continue}},
         {0, 1, 2},
         "0"},
        {"more chests adds two picks",
         "3",
         {{Chest, 0}, {Chest, 1}, {Chest, 2}, {More}, {Chest, 0}, {Chest, 1}, {Chest, 2}, {Continue}},
         {0, 1, 2, 0, 1},
         "0"},
        {"close leaves as continue does; four keys leave one", "4", {{Chest, 1}, {Close}}, {1}, "1"},
        {"one chest tapped twice pays twice", "3", {{Chest, 2}, {Chest, 2}, {Close}}, {2, 2}, "0"},
        {"no chest opened still shows the result", "3", {{Continue}}, {}, "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BonusPlay p(c.keysBefore);
        ASSERT_TRUE(p.popup().activeInHierarchy());
        ASSERT_FALSE(p.f.resultPopup().activeInHierarchy());
        for (int i = 0; i < 3; ++i) {
            EXPECT_GE(p.chest(i).randomCoin, 20);
            EXPECT_LT(p.chest(i).randomCoin, 100);
        }
        int32_t expectedBonus = 0;
        // The amounts are read before any tap and must stay fixed while the popup is open. A chest
        // listed twice counts twice: 45 coins would give 90.
        for (int chest : c.paid) expectedBonus += p.chest(chest).randomCoin;
        const int32_t hudBefore = p.HudCoins();

        // Stops short of the last step, which leaves the popup and is played further down; every
        // case therefore needs at least one step.
        for (size_t i = 0; i + 1 < c.steps.size(); ++i) {
            const Step& s = c.steps[i];
            if (s.kind == Chest) {
                // The result is ignored because some taps are meant to have no effect; the totals
                // below show which ones paid.
                p.TapChest(s.chest);
            } else {
                ASSERT_FALSE(p.Shown(p.ui().selectCheses)) << "more chests comes once the picks are used";
                ASSERT_TRUE(p.Tap(p.ui().buttonMoreCheses.get()));
                EXPECT_TRUE(p.Shown(p.ui().selectCheses));
                EXPECT_FALSE(p.Tap(p.ui().buttonMoreCheses.get())) << "more chests works once";
            }
        }
        const int32_t picks =
            std::min<int32_t>(static_cast<int32_t>(c.paid.size()), p.ui().TotalBonusChest());
        EXPECT_EQ(p.ui().CountClick(), picks);
        EXPECT_EQ(p.ui().TotalCoinBonus(), expectedBonus);
        // This group is shown exactly when the picks are used up, so it stays hidden after one
        // pick of three.
        EXPECT_EQ(p.Shown(p.ui().selectedCheses), picks == p.ui().TotalBonusChest());
        EXPECT_EQ(p.HudCoins(), hudBefore + expectedBonus) << "the HUD shows chest coins as they are won";
        EXPECT_EQ(p.f.SavedCoins(), 0) << "nothing is saved before the popup is left";
        EXPECT_EQ(p.f.Saved("key_storage_data"), c.keysBefore);

        const Kind leave = c.steps.back().kind;
        ASSERT_TRUE(p.Tap(leave == Close ? p.ui().buttonCloseBonus.get() : p.ui().buttonContinute.get()));
        EXPECT_FALSE(p.popup().activeInHierarchy());
        EXPECT_TRUE(p.f.resultPopup().activeInHierarchy());
        // The text names the level's coins alone. With 45 from chests it still reads +30, while 75
        // are saved.
        EXPECT_EQ(p.f.ui().coinText->text(), "+30 <sprite name=coin>");
        EXPECT_EQ(p.f.SavedCoins(), kCoins + expectedBonus);
        EXPECT_EQ(p.f.Saved("key_storage_data"), c.keysAfter);
    }
}

TEST(BonusTest, LeavingFlushesOncePaysOnceAndGoesOnToTheNextLevel) {
    // A writable array, because mkdtemp replaces the six X characters in place.
    char pattern[] = "/tmp/bonus_test_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string dir = pattern;
    {
        // The inner block destroys the scene and its store before the directory is removed.
        BonusPlay p("3", dir);
        p.TapChest(0);
        const int32_t chestCoins = p.chest(0).randomCoin;
        ASSERT_TRUE(p.Tap(p.ui().buttonContinute.get()));
        // A second connection sees what a kill right now would leave on disk.
        engine::PrefsStore disk;
        ASSERT_TRUE(disk.Open(dir));
        EXPECT_EQ(disk.GetString("key_storage_data"), "0");
        // Doubled braces are fmt's escape for single ones: with 45 chest coins the text is
        // {"coin":75,"ruby":0}.
        EXPECT_EQ(disk.GetString("currency_data"),
                  fmt::format("{{\"coin\":{},\"ruby\":0}}", kCoins + chestCoins));
        disk.Close();

        // Shown and hidden again, the popup does not pay its chests a second time.
        p.popup().SetActive(true);
        p.popup().SetActive(false);
        EXPECT_EQ(p.f.SavedCoins(), kCoins + chestCoins);

        // Index 1 is the second of the three levels that the fixture adds by default.
        ASSERT_TRUE(p.f.Press("load"));
        EXPECT_EQ(p.f.map().currentMapIndex, 1) << "the bonus path goes on to the next level";
    }
    std::filesystem::remove_all(dir);
}

// The game quitting while the popup is open tears it down: what reaches the disk is what continue would
// have left, never the chests paid with the three keys kept for another bonus.
TEST(BonusTest, ATearDownWhileOpenLeavesAsContinueWouldInOneCommit) {
    char pattern[] = "/tmp/bonus_test_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string dir = pattern;
    {
        BonusPlay p("4", dir);
        p.TapChest(0);
        const int32_t chestCoins = p.chest(0).randomCoin;
        p.popup().SetActive(false);  // what the scene's tear-down does to it
        // No frame runs after the popup is hidden, so the save must already have happened inside
        // SetActive(false).
        engine::PrefsStore disk;
        ASSERT_TRUE(disk.Open(dir));
        EXPECT_EQ(disk.GetString("key_storage_data"), "1");
        EXPECT_EQ(disk.GetString("currency_data"),
                  fmt::format("{{\"coin\":{},\"ruby\":0}}", kCoins + chestCoins));
        disk.Close();
        // A second hide must neither pay the chests again nor touch the one remaining key.
        p.popup().SetActive(true);
        p.popup().SetActive(false);
        EXPECT_EQ(p.f.SavedCoins(), kCoins + chestCoins) << "paid once";
        EXPECT_EQ(p.f.Saved("key_storage_data"), "1");
    }
    std::filesystem::remove_all(dir);
}

TEST(BonusTest, AKeyCounterThatIsNotANumberIsLoggedAndLeftAlone) {
    BonusPlay p("3");
    // Replaced only after the popup is up, so that leaving is the step that meets the bad value.
    DataPrefs::SaveData("key_storage_data", "three");
    engine::LogCapture log;
    ASSERT_TRUE(p.Tap(p.ui().buttonContinute.get()));
    EXPECT_EQ(p.f.Saved("key_storage_data"), "three");
    EXPECT_TRUE(p.f.resultPopup().activeInHierarchy());
    // No chest was opened, so the level's own coins are the whole sum; the unreadable counter does
    // not hold them back.
    EXPECT_EQ(p.f.SavedCoins(), kCoins);
    // Other log lines are allowed, but a single warning must contain both the key and its value.
    bool named = false;
    for (const engine::LogLine& line : log.Lines())
        named = named || (line.level == engine::LogLevel::Warning &&
                          line.text.find("key_storage_data") != std::string::npos &&
                          line.text.find("three") != std::string::npos);
    EXPECT_TRUE(named) << "a warning names the key and what it held";
}

}  // namespace
