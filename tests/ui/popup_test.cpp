/*
 * Exercises the result popup, its reward wheel, the coin count-up and the header labels on a scene
 * that FlowFixture has loaded. A test fills the popup directly through ActiveResult or opens it
 * through ShowPopupResult, then reads back labels, sprites and active flags. Stars, the wheel
 * arrow and arriving coins are advanced with Tick and timed on the engine's unscaled clock. Coins
 * are saved state, so the count-up is checked in the store as well as on the label.
 */
#include <gtest/gtest.h>

#include <set>

#include "flow_fixture.h"
#include "platform/prefs/prefs_store.h"
#include "progress/util/data_utils.h"
#include "progress/util/saved_entries.h"
#include "ui/active_manager.h"

namespace {

using testing_support::FlowFixture;

class PopupTest : public ::testing::Test {
  protected:
    void SetUp() override { f.Load(); }

    std::string Offer() const { return f.ui().textCollectionCoin->text(); }
    // A star counts as lit when its slot holds the very sprite kept for that slot in starActives,
    // so slot must be a valid index in both lists.
    bool Lit(int slot) const {
        return f.ui().listStarUIResult[static_cast<size_t>(slot)]->sprite() ==
               f.ui().starActives[static_cast<size_t>(slot)];
    }
    // Holds the swing before setting the angle, so that the ticks that follow read the given angle
    // and not a swinging one.
    void HoldArrowAt(float degrees) {
        engine::SceneObject& arrow = *f.ui().ArrowTransform;
        arrow.GetComponent<WheelArrowSwing>()->Hold();
        arrow.transform().SetLocalRotation(degrees);
    }

    FlowFixture f;
};

TEST_F(PopupTest, TextsAndLayoutFollowTheResult) {
    struct Case {
        bool isWin;
        int32_t star, coin;
        const char *title, *caption, *coinLine, *offer;
        bool coinGroup, booster, loseArt;
    };
    // The offer is twice the coins at this point: 25 gives 50 and 0 gives 0. A loss reports -1 for
    // stars and coins, and its offer reads 0, not -2. A null coinLine marks a label that is not
    // compared, because a loss hides the coin group.
    const Case cases[] = {
        {true, 3, 25, "YOU WON", "Next Level", "+25 <sprite name=coin>", "50 <sprite name=coin>", true, true,
         false},
        {true, 1, 0, "YOU WON", "Next Level", "+0 <sprite name=coin>", "0 <sprite name=coin>", true, true,
         false},
        {false, -1, -1, "SORRY ...", "Retry", nullptr, "0 <sprite name=coin>", false, false, true},
    };
    // One popup for every case: a loss hides what no later win shows again, so it comes last.
    ASSERT_TRUE(AdmobManager::Instance()->IsRewardedAdShow());
    UIResult& ui = f.ui();
    for (const Case& c : cases) {
        ui.ActiveResult(c.isWin, c.star, c.coin);
        // Both wins carry the same title, so the coin count is added to tell a failing case apart.
        SCOPED_TRACE(c.title + std::string(" ") + std::to_string(c.coin));
        EXPECT_EQ(ui.titleResult->text(), c.title);
        EXPECT_EQ(ui.textActionLoadLevel->text(), c.caption);
        EXPECT_EQ(ui.textCollectionCoin->text(), c.offer);  // before any late tick: coin x 2
        EXPECT_EQ(ui.groupCoin->activeSelf(), c.coinGroup);
        if (c.coinLine) {
            EXPECT_EQ(ui.coinText->text(), c.coinLine);
        }
        EXPECT_EQ(ui.BoosterGroup->activeSelf(), c.booster);
        EXPECT_EQ(ui.buttonADS->activeSelf(), c.booster);
        EXPECT_EQ(ui.imageCharacterLose->activeSelf(), c.loseArt);
    }
}

TEST_F(PopupTest, AWinWithoutARewardedAdShowsNoWheelAndNoAdButton) {
    // The flag is cleared before ActiveResult, which decides from it whether the wheel and the ad
    // button appear. The plain load button has to stay, as the player still needs a way on.
    AdmobManager::Instance()->SetIsRewardedAdShow(false);
    f.ui().ActiveResult(true, 3, 25);
    EXPECT_FALSE(f.ui().wheelRewardedBoost->activeSelf());
    EXPECT_FALSE(f.ui().buttonADS->activeSelf());
    EXPECT_TRUE(f.ui().actionLoadGame->gameObject().activeSelf());
}

TEST_F(PopupTest, StarsLightOneAfterAnotherEvery300Milliseconds) {
    f.popups().ShowPopupResult(true, 2, 25);
    const double opened = f.engine.clock().unscaledTime();
    // -1 means not lit yet. The first tick that finds a slot lit records its time, and later ticks
    // leave it alone.
    double litAt[3] = {-1, -1, -1};
    // 1.5 seconds is long enough to catch a wrong third star, which at this pace would light at
    // 0.9.
    while (f.engine.clock().unscaledTime() - opened < 1.5) {
        f.engine.Tick();
        for (int i = 0; i < 3; ++i)
            if (litAt[i] < 0 && Lit(i)) litAt[i] = f.engine.clock().unscaledTime() - opened;
    }
    // A star is only looked at after a whole tick, so it may be noticed up to one frame off its
    // time.
    const double frame = 1.0 / 60;
    EXPECT_NEAR(litAt[0], 0.3, frame);
    EXPECT_NEAR(litAt[1], 0.6, frame);
    EXPECT_LT(litAt[2], 0) << "a third star was lit for a two-star win";
}

// Angles count by their distance from upright, whatever the sign or full turns: 350 is 10 degrees
// away and pays 5x, -315 is the same as 45 and pays 3x.
TEST_F(PopupTest, TheArrowAnglePicksTheMultiplier) {
    struct Case {
        float degrees;
        int32_t multiplier;
    };
    // 25 coins earned: 5x within 31 degrees of upright, 3x up to 60 degrees, 2x beyond.
    const Case cases[] = {{0, 5},     {-20, 5}, {30.5f, 5}, {31.5f, 3}, {45, 3},  {-60, 3},
                          {60.5f, 2}, {90, 2},  {-78, 2},   {350, 5},   {-315, 3}};
    f.popups().ShowPopupResult(true, 3, 25);
    for (const Case& c : cases) {
        HoldArrowAt(c.degrees);
        // The popup picks up the held angle during the tick. Multiplier, sum and label must then
        // agree: 45 degrees gives 3 and 75 coins.
        f.engine.Tick();
        EXPECT_EQ(f.ui().currentBoosterValue, c.multiplier) << c.degrees;
        EXPECT_EQ(f.ui().CurrentBoosterCoin(), 25 * c.multiplier) << c.degrees;
        EXPECT_EQ(Offer(), std::to_string(25 * c.multiplier) + " <sprite name=coin>") << c.degrees;
    }
    // Exactly on the boundary the multiplier stays what it was.
    EXPECT_EQ(UIResult::MultiplierForAngle(31, 2), 2);
    // The second argument is the multiplier so far, which is why 31 degrees gives 2 in one call
    // and 5 in the other.
    EXPECT_EQ(UIResult::MultiplierForAngle(31, 5), 5);
}

TEST_F(PopupTest, TheSwingingArrowOffersEveryMultiplierInTurn) {
    f.popups().ShowPopupResult(true, 3, 25);
    std::set<int32_t> offered;
    std::set<std::string> texts;
    // 180 frames of 1/60 s are three seconds of swinging. With 25 coins earned, the exact sets
    // show that 50, 75 and 125 are all offered and that no other text appears in between.
    for (int i = 0; i < 180; ++i) {
        f.engine.Tick();
        offered.insert(f.ui().currentBoosterValue);
        texts.insert(Offer());
    }
    EXPECT_EQ(offered, (std::set<int32_t>{2, 3, 5}));
    EXPECT_EQ(texts, (std::set<std::string>{"50 <sprite name=coin>", "75 <sprite name=coin>",
                                            "125 <sprite name=coin>"}));
}

TEST_F(PopupTest, TheCountUpAddsExactlyTenCoinsOnePerArrival) {
    Database::CurrencyData::SetCurrencyCoin(100);
    RewardManager& reward = *f.popups().rewardManager;
    ASSERT_EQ(reward.pileOfCoins->ChildCount(), 10u);
    reward.CountCoins();
    const double start = f.engine.clock().unscaledTime();
    // Starts with the stored 100, so that the first arrival is compared as 101 against 100.
    std::vector<int32_t> totals{100};
    double firstArrival = -1, lastArrival = -1;
    while (f.engine.clock().unscaledTime() - start < 3.0) {
        f.engine.Tick();
        const int32_t now = f.SavedCoins();
        // Frames without a change are skipped, so the checks below run once per arrival. Two coins
        // landing in one frame would break the step of one.
        if (now == totals.back()) continue;
        EXPECT_EQ(now, totals.back() + 1) << "coins arrive one at a time";
        totals.push_back(now);
        const double t = f.engine.clock().unscaledTime() - start;
        if (firstArrival < 0) firstArrival = t;
        lastArrival = t;
        // Each arrival is written to the store and shown in the HUD.
        EXPECT_EQ(engine::PrefsStore::Current().GetString(Util::DataUtils::CurrencyData),
                  "{\"coin\":" + std::to_string(now) + ",\"ruby\":0}");
        EXPECT_EQ(CurrencyView::Instance()->CoinNumber()->text(), std::to_string(now));
    }
    EXPECT_EQ(f.SavedCoins(), 110);
    EXPECT_EQ(reward.arrivedCoins(), 10);
    EXPECT_TRUE(reward.pileOfCoins->activeSelf());
    EXPECT_NEAR(firstArrival, 1.0, 0.05);
    EXPECT_NEAR(lastArrival, 1.9 + 10.0 / 60, 0.1);  // 0.1 s apart, plus one frame per coin
}

TEST_F(PopupTest, TheHudShowsCoinsKeysAndLevel) {
    CurrencyView& coins = *CurrencyView::Instance();
    // getCoinUI sets the label while SetCoinUI adds to it: 40 and then 37 read 77, and the later
    // 12 replaces that sum.
    coins.getCoinUI(40);
    coins.SetCoinUI(37);  // a chest adds to what the label shows
    EXPECT_EQ(coins.CoinNumber()->text(), "77");
    coins.getCoinUI(12);
    EXPECT_EQ(coins.CoinNumber()->text(), "12");

    MainScreenManager& keys = *f.engine.FindObjectOfType<MainScreenManager>();
    struct Case {
        const char *saved, *shown;
    };
    // The shown count is not capped at three, so 4 reads 4/3, and text that is no number counts as
    // 0.
    for (Case c : {Case{"2", "2/3"}, Case{"4", "4/3"}, Case{"abc", "0/3"}, Case{"", "0/3"}}) {
        DataPrefs::SaveData(Util::DataUtils::KeyStorageData, c.saved);
        keys.getCurrentKey();
        EXPECT_EQ(keys.keyText->text(), c.shown) << c.saved;
    }
}

TEST(HudTest, TheLevelLabelNamesTheLevelPlayed) {
    FlowFixture f(6);
    // The index counts from zero and the label from one, so 4 reads Level 5. It is stored before
    // Load, so the scene comes up with that level.
    Util::SavedEntries::SetCurrentMapIndex(4);
    f.Load();
    EXPECT_EQ(f.engine.FindObjectOfType<GamePlayUI>()->gameLevelText->text(), "Level 5");
}

TEST_F(PopupTest, TheHeaderIconsFollowTheOpenPopup) {
    engine::Scene& scene = f.engine.activeScene();
    auto icon = [&](const char* name) { return &scene.CreateObject(name); };
    ActiveManager& manager = scene.CreateObject("Header").AddComponent<ActiveManager>();
    manager.HomeIcon = icon("Home");
    manager.ReplayIcon = icon("Replay");
    manager.KeyIcon = icon("Key");
    manager.CoinIcon = icon("Coin");
    manager.ShowLevelIngame = icon("Level");
    struct Case {
        const char* popup;
        bool home, replay, key, coin, level;
    };
    for (Case c :
         {Case{"Result", true, false, true, true, false}, Case{"Bonus", false, false, true, true, false},
          Case{"Shop", true, true, false, true, true}}) {
        for (auto* o : {manager.HomeIcon.get(), manager.ReplayIcon.get(), manager.ShowLevelIngame.get()})
            o->SetActive(true);
        // The key icon starts hidden and the others shown, so both switching on and switching off
        // can be seen.
        manager.KeyIcon->SetActive(false);
        // These objects differ only in their name, so the name alone decides which icons the
        // manager switches.
        engine::SceneObject& popup = scene.CreateObject(c.popup);
        manager.activeScreens = {&popup};
        manager.UpdateActiveState();
        EXPECT_EQ(manager.HomeIcon->activeSelf(), c.home) << c.popup;
        EXPECT_EQ(manager.ReplayIcon->activeSelf(), c.replay) << c.popup;
        EXPECT_EQ(manager.KeyIcon->activeSelf(), c.key) << c.popup;
        EXPECT_EQ(manager.ShowLevelIngame->activeSelf(), c.level) << c.popup;
        popup.SetActive(false);
        // Result and Bonus have just switched the key icon on, so it is hidden again before
        // checking that an inactive popup leaves it alone.
        manager.KeyIcon->SetActive(false);
        manager.UpdateActiveState();  // an inactive popup switches nothing
        EXPECT_FALSE(manager.KeyIcon->activeSelf()) << c.popup;
    }
}

}  // namespace
