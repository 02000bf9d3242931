/*
 * Follows a finished level from its report to the next scene, through the delay, popup, payment,
 * ads and buttons. Tests report through ShowUIResult or ShowUIBonus, tick until the popup is
 * active, and then press its buttons. A win is paid and the next index saved as the result popup
 * opens, so pressing load only moves on. The boost adds its coins on top of that payment, part of
 * them at once and the last ten by the count-up. Handles to level objects turn false once the
 * object is destroyed, which is how the tests see a scene being replaced.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "flow_fixture.h"
#include "progress/util/data_utils.h"
#include "progress/util/saved_entries.h"
#include "support/faulty_vfs.h"
#include "support/prefs_on_disk.h"
#include "ui/ui_bonus.h"

namespace {

using testing_support::FlowFixture;

class ScreenFlowTest : public ::testing::Test {
  protected:
    void SetUp() override { f.Load(); }

    // The game time at which the result popup first shows after a report.
    double PopupDelay(bool isWin) {
        const double reported = f.engine.clock().time();
        // A loss is reported with -1 for both stars and coins, a win with three stars and 25
        // coins.
        f.screen().ShowUIResult(isWin, isWin ? 3 : -1, isWin ? 25 : -1);
        // The cap of 200 frames is about 3.3 seconds, so a popup that stays away ends the loop and
        // gives a delay far from the expected second.
        for (int i = 0; i < 200 && !f.resultPopup().activeInHierarchy(); ++i) f.engine.Tick();
        return f.engine.clock().time() - reported;
    }
    void HoldArrowAt(float degrees) {
        engine::SceneObject& arrow = *f.ui().ArrowTransform;
        arrow.GetComponent<WheelArrowSwing>()->Hold();
        arrow.transform().SetLocalRotation(degrees);
    }

    FlowFixture f;
};

TEST_F(ScreenFlowTest, TheResultShowsOneSecondAfterTheReportAndTearsTheLevelDown) {
    // Taken before the report, so that the same level object can be checked while the delay runs
    // and once the popup is up.
    engine::Handle<engine::SceneObject> level = f.map().CurrentMapInstance();
    ASSERT_TRUE(level);
    f.screen().ShowUIResult(true, 3, 25);
    for (int frame = 1; frame < 60; ++frame) {  // 60 frames of 1/60 s make the second
        f.engine.Tick();
        ASSERT_FALSE(f.resultPopup().activeInHierarchy()) << "shown at frame " << frame;
        ASSERT_TRUE(level) << "torn down before the popup";
    }
    // The loop above ran 59 frames. This is the sixtieth, in which the popup shows and the level
    // goes.
    f.engine.Tick();
    EXPECT_TRUE(f.resultPopup().activeInHierarchy());
    EXPECT_FALSE(level);
    EXPECT_EQ(f.popups().bgImg->color().a, 1.0f);
    EXPECT_EQ(f.Played("winSfx"), 1);
    EXPECT_EQ(f.Played("loseSfx"), 0);
}

TEST_F(ScreenFlowTest, AWinPaysAndSavesTheNextLevelBeforeTheButton) {
    // Called before the report, so that the events of the report itself end up in the list.
    f.SendEvents();
    EXPECT_NEAR(PopupDelay(true), 1.0, 1.0 / 60);
    EXPECT_EQ(f.Saved(Util::DataUtils::CurrentMapIndex), "1");
    EXPECT_EQ(f.SavedCoins(), 25);
    EXPECT_EQ(engine::PrefsStore::Current().GetString(Util::DataUtils::CurrencyData),
              "{\"coin\":25,\"ruby\":0}");
    // One win sends two events under the level's name: the first carries a text parameter, the
    // second an integer one.
    ASSERT_EQ(f.EventNames(), (std::vector<std::string>{"level_1", "level_1"}));
    EXPECT_EQ(f.level.analytics.events[0].parameters,
              (std::vector<std::pair<std::string, std::string>>{{"total_success", "success"}}));
    ASSERT_EQ(f.level.analytics.events[1].integerParameters.size(), 1u);
    EXPECT_EQ(f.level.analytics.events[1].integerParameters[0].first, "level_success");

    // Remembers where the list ended at the popup, so that the loop after the press looks only at
    // events sent since.
    const size_t eventsAtPopup = f.level.analytics.events.size();
    engine::Handle<MapManager> before = &f.map();
    ASSERT_TRUE(f.Press("load"));
    EXPECT_FALSE(before) << "the pre-loaded copy of the level scene replaced this one";
    EXPECT_EQ(f.map().currentMapIndex, 1);
    EXPECT_FALSE(f.resultPopup().activeInHierarchy());
    // Nothing more of the level just played; the next level sends its own start.
    for (size_t i = eventsAtPopup; i < f.level.analytics.events.size(); ++i)
        EXPECT_EQ(f.level.analytics.events[i].name, "level_start");
    // The total is still 25 after the load: the button does not pay the win a second time.
    EXPECT_EQ(f.SavedCoins(), 25);
}

TEST_F(ScreenFlowTest, ALossReplaysTheSameLevelAndReportsTheReload) {
    f.SendEvents();
    EXPECT_NEAR(PopupDelay(false), 1.0, 1.0 / 60);
    EXPECT_EQ(f.Played("loseSfx"), 1);
    EXPECT_EQ(f.Saved(Util::DataUtils::CurrentMapIndex), "");
    EXPECT_EQ(f.SavedCoins(), 0);
    ASSERT_TRUE(f.Press("load"));
    // The loss stored no index, so the load comes back to level 0, and the reload is the third
    // event, after the two of the loss.
    EXPECT_EQ(f.map().currentMapIndex, 0);
    ASSERT_GE(f.level.analytics.events.size(), 3u);
    const auto& events = f.level.analytics.events;
    EXPECT_EQ(events[0].parameters,
              (std::vector<std::pair<std::string, std::string>>{{"total_fail", "failure"}}));
    EXPECT_EQ(events[1].integerParameters[0].first, "level_fail");
    EXPECT_EQ(events[2].name, "level_reload");
    EXPECT_EQ(events[2].parameters,
              (std::vector<std::pair<std::string, std::string>>{{"total_reload", "level_1"}}));
}

TEST_F(ScreenFlowTest, EveryThirdResultPopupOffersAnInterstitial) {
    struct Case {
        bool loaded;
        int shows;
    };
    for (Case c : {Case{true, 2}, Case{false, 0}}) {
        AdmobManager::Instance()->SetIsInterstitialAdShow(c.loaded);
        // Both the counter and the ad counts outlive a pass of the outer loop, so each case starts
        // them from zero.
        PlayCount::Instance()->count = 0;
        f.ads.interstitial.shows = 0;
        std::vector<int> shownAfter;
        for (int popup = 1; popup <= 6; ++popup) {
            const int before = f.ads.interstitial.shows;
            // Opens the popup directly, without the one-second delay of a report.
            f.popups().ShowPopupResult(false, -1, -1);
            f.engine.TickFrames(2);  // the shown ad closes and the next one loads
            if (f.ads.interstitial.shows > before) shownAfter.push_back(popup);
            // The counter runs 1, 2, 0 and wraps on the third popup even when no interstitial is
            // loaded, so a missed ad is not made up for on the fourth.
            EXPECT_EQ(PlayCount::Instance()->count, popup % 3) << "popup " << popup;
        }
        EXPECT_EQ(f.ads.interstitial.shows, c.shows);
        if (c.loaded) {
            EXPECT_EQ(shownAfter, (std::vector<int>{3, 6}));
        }
    }
}

TEST_F(ScreenFlowTest, ABoostedWinAddsTheBoosterCoinInAll) {
    ASSERT_NEAR(PopupDelay(true), 1.0, 1.0 / 60);
    EXPECT_EQ(f.SavedCoins(), 25);
    HoldArrowAt(45);  // 3x
    f.engine.Tick();
    EXPECT_EQ(f.ui().CurrentBoosterCoin(), 75);

    ASSERT_TRUE(PressResultPopupButton(f.engine, "boost"));
    EXPECT_FALSE(f.resultPopup().GetComponent<engine::Canvas>()->enabled()) << "hidden while the ad plays";
    // The load button is locked during the ad, so that the level cannot be left while its reward
    // is still open.
    EXPECT_FALSE(f.ui().ActionLoadGame()->interactable());
    f.engine.Tick();  // the ad opens and closes
    EXPECT_EQ(f.ads.rewarded.shows, 1);
    // The offer of 75 is the whole sum, not an extra. 25 are already paid and the count-up brings
    // 10, which leaves 75 - 25 - 10 = 40 to add at once, making 65.
    EXPECT_EQ(f.popups().totalCoinsCollect, 40);
    EXPECT_EQ(f.SavedCoins(), 65);
    EXPECT_TRUE(f.resultPopup().GetComponent<engine::Canvas>()->enabled());

    engine::Handle<MapManager> before = &f.map();
    // 2.95 seconds leaves time for the last coin but stays short of the three-second wait. The
    // further 0.1 second crosses it.
    f.Seconds(2.95);
    EXPECT_EQ(f.SavedCoins(), 75) << "the ten count-up coins have arrived";
    EXPECT_TRUE(before) << "the next level waits 3 s after the ad";
    f.Seconds(0.1);
    EXPECT_FALSE(before);
    EXPECT_EQ(f.map().currentMapIndex, 1);
    EXPECT_EQ(f.SavedCoins(), 75);
}

TEST_F(ScreenFlowTest, WithoutANetworkTheBoostShowsTheOfflineNotice) {
    NetworkReachability::SetReachable(false);
    PopupDelay(true);
    ASSERT_TRUE(PressResultPopupButton(f.engine, "boost"));
    EXPECT_TRUE(f.popups().informAd->activeSelf());
    EXPECT_EQ(f.ads.rewarded.shows, 0);
    EXPECT_TRUE(f.resultPopup().GetComponent<engine::Canvas>()->enabled());
    EXPECT_TRUE(f.ui().ActionCollectionCoinAndLoadGame()->interactable());
    f.popups().informAd->FindChild("Panel/OkButton")->GetComponent<engine::Button>()->Click();
    EXPECT_FALSE(f.popups().informAd->activeSelf());
    // Closing the notice pays nothing: only the 25 coins of the win are there.
    EXPECT_EQ(f.SavedCoins(), 25);
}

// Each case needs its own app run: the ad manager and the sound manager are single instances.
TEST(RewardedBoostTest, ARewardedAdThatCannotPlayWithdrawsTheBoost) {
    struct Case {
        const char* name;
        sdk::LocalAds::ShowOutcome outcome;
        bool adLoaded;
        double withdrawnWithinSeconds;  // < 0: the ad pays instead
    };
    const Case cases[] = {
        {"the ad layer never answers", sdk::LocalAds::ShowOutcome::NoReport, true,
         PopupController::kAdOpenTimeoutSeconds + 0.05},
        {"no ad was loaded", sdk::LocalAds::ShowOutcome::Close, false, 0},
        {"the ad fails to show", sdk::LocalAds::ShowOutcome::FailToShow, true, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FlowFixture g;
        // The ad's behaviour is set before Load, so that an ad requested while the scene loads
        // already follows it.
        g.ads.rewarded.show = c.outcome;
        g.ads.rewarded.fills = c.adLoaded;
        g.Load();
        AdmobManager::Instance()->SetIsRewardedAdShow(true);  // the flag promised an ad
        g.screen().ShowUIResult(true, 3, 25);
        ASSERT_TRUE(g.RunUntilPopup());
        // No tick runs between this reading and the press, so the swinging arrow cannot change the
        // offer in the meantime.
        const int32_t offered = g.ui().CurrentBoosterCoin();
        ASSERT_TRUE(PressResultPopupButton(g.engine, "boost"));
        const double pressed = g.engine.clock().unscaledTime();
        while (g.popups().boostPending() && g.engine.clock().unscaledTime() - pressed < 10) g.engine.Tick();
        // The loop gives up after 10 seconds, so a boost that stays pending fails the comparisons
        // below instead of hanging the test.
        const double waited = g.engine.clock().unscaledTime() - pressed;
        if (c.withdrawnWithinSeconds < 0) {
            EXPECT_LT(waited, 0.1);
            // 2.5 seconds covers the count-up and ends before the next level loads, three seconds
            // after an ad.
            g.Seconds(2.5);
            EXPECT_EQ(g.SavedCoins(), offered) << "a failed show still pays the boost";
            continue;
        }
        // A limit of 0 means that the boost was already withdrawn when the press returned, without
        // a single tick.
        EXPECT_LE(waited, c.withdrawnWithinSeconds);
        EXPECT_TRUE(g.resultPopup().GetComponent<engine::Canvas>()->enabled());
        EXPECT_FALSE(g.ui().buttonADS->activeSelf());
        EXPECT_FALSE(g.ui().wheelRewardedBoost->activeSelf());
        EXPECT_EQ(g.SavedCoins(), 25);
        // After the withdrawal the plain button must work again and lead to the next level with
        // just the 25 coins.
        ASSERT_TRUE(g.Press("load"));
        EXPECT_EQ(g.map().currentMapIndex, 1);
    }
}

TEST_F(ScreenFlowTest, TheBonusPathWaitsLongerAndSendsNoLevelEvent) {
    f.SendEvents();
    const double reported = f.engine.clock().time();
    f.screen().ShowUIBonus(2, 30);
    engine::SceneObject& bonus = *f.popups().bonus;
    for (int i = 0; i < 200 && !bonus.activeInHierarchy(); ++i) f.engine.Tick();
    ASSERT_TRUE(bonus.activeInHierarchy());
    EXPECT_NEAR(f.engine.clock().time() - reported, 1.5, 1.0 / 60);
    EXPECT_FALSE(f.resultPopup().activeInHierarchy());
    EXPECT_EQ(f.Played("winSfx"), 1);
    EXPECT_EQ(f.Saved(Util::DataUtils::CurrentMapIndex), "1");
    EXPECT_EQ(f.SavedCoins(), 0) << "the level's coins come with the result popup";
    // Continuing from the bonus opens the result popup in the same call, and that is the moment
    // the 30 coins are paid.
    bonus.GetComponent<UIBonus>()->ActionContinute();
    EXPECT_TRUE(f.resultPopup().activeInHierarchy());
    EXPECT_EQ(f.SavedCoins(), 30);
    EXPECT_TRUE(f.EventNames().empty());
    ASSERT_TRUE(f.Press("load"));
    EXPECT_EQ(f.map().currentMapIndex, 1);
}

TEST_F(ScreenFlowTest, AWinSavesItsCoinsNextLevelAndKeysInOneCommit) {
    // The process id keeps test runs that happen side by side out of each other's directory.
    const auto dir = std::filesystem::temp_directory_path() / ("win_commit_" + std::to_string(::getpid()));
    // Installed before Open, so that the store's files are opened through the layer that counts
    // syncs.
    faulty_vfs::Install();
    ASSERT_TRUE(f.level.store.Open(dir.string()));
    // The store has just been switched, so records kept live from the earlier one are dropped.
    Database::ForgetLiveRecords();
    f.level.store.SetString("warm", "the log exists");
    // A first save sets up the log on disk. Doing it here keeps that work out of the count, which
    // restarts at zero below.
    ASSERT_TRUE(f.level.store.Save());
    f.screen().CountKeysOfWin(2);  // the keys the won level brought

    faulty_vfs::syncs = 0;
    f.screen().ShowUIResult(true, 3, 25);
    ASSERT_TRUE(f.RunUntilPopup());
    EXPECT_EQ(faulty_vfs::syncs, 1) << "one commit for the whole win";
    // Opened separately from the live store, so the values compared are those that reached the
    // disk.
    auto disk = prefs_on_disk::Open(dir.string());
    EXPECT_EQ(disk->GetString(Util::DataUtils::CurrencyData), "{\"coin\":25,\"ruby\":0}");
    EXPECT_EQ(disk->GetString(Util::DataUtils::CurrentMapIndex), "1");
    EXPECT_EQ(disk->GetString(Util::DataUtils::KeyStorageData), "2");

    // The store lets go of its files first, before the counting layer is removed and the directory
    // deleted.
    f.level.store.OpenInMemory();
    faulty_vfs::Remove();
    std::filesystem::remove_all(dir);
}

}  // namespace
