#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/scene.h"
#include "platform/core/wall_clock.h"
#include "platform/prefs/data_prefs.h"
#include "platform/prefs/prefs_store.h"
#include "platform/sdk/local_ads.h"
#include "platform/sdk/local_analytics.h"
#include "platform/sdk/sdk_services.h"
#include "progress/util/saved_entries.h"
#include "services/admob_manager.h"
#include "services/analytics.h"
#include "services/firebase_init.h"
#include "services/play_count.h"
#include "services/play_duration.h"

namespace {

// One app run with the analytics journal, the ad stand-in and a fresh store; scene 0 holds whatever the
// test puts there on each load.
class ServicesTest : public ::testing::Test {
  protected:
    ServicesTest() {
        store_.OpenInMemory();
        engine::PrefsStore::Install(&store_);
        engine_.RegisterScene(0, {"Services", nullptr, [this](engine::Scene& s) {
                                      if (build_) build_(s);
                                  }});
    }
    ~ServicesTest() override {
        engine::Debug::SetDebugBuild(wasDebug_);
        engine::PrefsStore::Install(nullptr);
    }

    void Load(std::function<void(engine::Scene&)> build) {
        build_ = std::move(build);
        engine_.LoadSceneNow(0);
    }
    // A release build; the analytics check passes unless a test says otherwise.
    void Release() { engine::Debug::SetDebugBuild(false); }
    const std::vector<sdk::LocalAnalytics::Event>& events() const { return journal_.events; }

    engine::PrefsStore store_;
    engine::Engine engine_;
    sdk::LocalAnalytics& journal_ = sdk::InstallLocalAnalytics(engine_);
    sdk::LocalAds& ads_ = sdk::InstallLocalAds(engine_);
    std::function<void(engine::Scene&)> build_;
    bool wasDebug_ = engine::Debug::isDebugBuild();
};

TEST(PlayDurationRounding, HalvesGoToTheEvenSecond) {
    struct Case {
        double seconds;
        int32_t whole;
    };
    for (Case c : {Case{37.5, 38}, Case{42.5, 42}, Case{2.5, 2}, Case{3.5, 4}, Case{0.49, 0}, Case{61.51, 62},
                   Case{-0.5, 0}, Case{1e12, INT32_MAX}})
        EXPECT_EQ(PlayDuration::RoundSeconds(c.seconds), c.whole) << c.seconds;
}

TEST_F(ServicesTest, ThePlayTimeEventNamesTheLevelStartedAndItsOutcome) {
    Release();
    Util::SavedEntries::SetCurrentMapIndex(4);
    Load([](engine::Scene& s) {
        s.CreateObject("FirebaseInit").AddComponent<FirebaseInit>();
        s.CreateObject("PlayDuration").AddComponent<PlayDuration>();
    });
    engine_.Tick();
    engine_.AddModule<engine::WallClock>().Stop();
    Util::SavedEntries::SetCurrentMapIndex(5);  // a won level moves the index on before the event
    PlayDuration& duration = *PlayDuration::Instance();
    struct Case {
        bool isWin;
        std::chrono::milliseconds played;
        const char* parameter;
        long long seconds;
    };
    for (Case c : {Case{true, std::chrono::milliseconds(37500), "level_success", 38},
                   Case{false, std::chrono::milliseconds(42500), "level_fail", 42}}) {
        journal_.events.clear();
        duration.startTime = PlayDuration::UtcNow(engine_) - c.played;
        duration.EndPlayingTime(c.isWin);
        ASSERT_EQ(events().size(), 1u);
        EXPECT_EQ(events()[0].name, "level_5");
        EXPECT_EQ(events()[0].integerParameters,
                  (std::vector<std::pair<std::string, long long>>{{c.parameter, c.seconds}}));
    }
    engine::Debug::SetDebugBuild(true);
    duration.EndPlayingTime(true);
    EXPECT_EQ(events().size(), 1u) << "a debug build sends nothing";
}

TEST_F(ServicesTest, TheAnalyticsCheckInitialisesOnlyWhenEveryDependencyIsThere) {
    struct Case {
        bool sdk;
        int32_t status;
        bool initialised;
        int errors;
    };
    for (Case c : {Case{true, 0, true, 0}, Case{true, 2, false, 1}, Case{false, 0, false, 0}}) {
        engine::Engine e;
        if (c.sdk) {
            auto& analytics = sdk::InstallLocalAnalytics(e);
            analytics.dependencyStatus = c.status;
            analytics.dependencyStatusName = "UnavailableMissing";
        }
        engine::LogCapture log;
        FirebaseInit& init = e.activeScene().CreateObject("FirebaseInit").AddComponent<FirebaseInit>();
        e.Tick();
        EXPECT_EQ(FirebaseInit::Instance(), &init);
        EXPECT_EQ(init.isInitialized.load(), c.initialised) << c.status;
        EXPECT_EQ(log.Count(engine::LogLevel::Error,
                            "Could not resolve all Firebase dependencies: UnavailableMissing"),
                  c.errors);
    }
}

TEST_F(ServicesTest, PersistentCountersAndAdManagersKeepTheFirstInstance) {
    auto build = [](engine::Scene& s) {
        engine::SceneObject& ads = s.CreateObject("AdmobManager");
        ads.AddComponent<AdmobController>();
        ads.AddComponent<AdmobManager>();
        s.CreateObject("PlayCount").AddComponent<PlayCount>();
    };
    Load(build);
    AdmobManager* firstAds = AdmobManager::Instance();
    PlayCount* firstCount = PlayCount::Instance();
    ASSERT_NE(firstAds, nullptr);
    ASSERT_NE(firstCount, nullptr);
    firstCount->count = 2;
    Load(build);
    engine_.Tick();
    EXPECT_EQ(AdmobManager::Instance(), firstAds);
    EXPECT_EQ(PlayCount::Instance(), firstCount);
    EXPECT_EQ(PlayCount::Instance()->count, 2);
    EXPECT_EQ(engine_.activeScene().Find("AdmobManager"), nullptr)
        << "the second ad manager removed its object";
    EXPECT_EQ(ads_.interstitial.loads, 1) << "only the first manager loads";
}

TEST_F(ServicesTest, OneGuardDropsEveryEventOfADebugBuildAndEveryEventBeforeTheStartUp) {
    enum class StartUp { None, Failed, Passed };
    struct Case {
        bool debug;
        StartUp startUp;
        Analytics::Guard guard;
        bool sent;
    };
    using G = Analytics::Guard;
    // One app run: a failed check comes before the first that passes, since later checks pass at once.
    for (Case c :
         {Case{false, StartUp::None, G::ReleaseAndStarted, false},
          Case{false, StartUp::None, G::ReleaseOnly, true}, Case{true, StartUp::None, G::ReleaseOnly, false},
          Case{false, StartUp::Failed, G::ReleaseAndStarted, false},
          Case{false, StartUp::Passed, G::ReleaseAndStarted, true},
          Case{true, StartUp::Passed, G::ReleaseAndStarted, false},
          Case{true, StartUp::Passed, G::ReleaseOnly, false}}) {
        engine::Debug::SetDebugBuild(c.debug);
        journal_.dependencyStatus = c.startUp == StartUp::Failed ? 1 : 0;
        Load([&c](engine::Scene& s) {
            if (c.startUp != StartUp::None) s.CreateObject("FirebaseInit").AddComponent<FirebaseInit>();
        });
        journal_.events.clear();
        const bool sent = Analytics::Send(engine_, "level_start", "total_start", "level_1", c.guard);
        EXPECT_EQ(sent, c.sent) << "debug " << c.debug << " start-up " << static_cast<int>(c.startUp);
        EXPECT_EQ(events().size(), c.sent ? 1u : 0u);
    }
}

class AdLayerTest : public ServicesTest {
  protected:
    void LoadAds() {
        Load([](engine::Scene& s) {
            s.CreateObject("FirebaseInit").AddComponent<FirebaseInit>();
            engine::SceneObject& ads = s.CreateObject("AdmobManager");
            ads.AddComponent<AdmobController>();
            ads.AddComponent<AdmobManager>();
        });
        engine_.Tick();  // the first loads complete
    }
    AdmobManager& manager() { return *AdmobManager::Instance(); }
    AdmobController& controller() { return *manager().admobController; }
};

TEST_F(AdLayerTest, AFailedRewardedLoadIsReportedOutsideDebugBuildsEvenBeforeAnalyticsIsReady) {
    engine::Debug::SetDebugBuild(false);
    journal_.dependencyStatus = 1;  // the analytics start-up never completes
    ads_.rewarded.fills = false;
    ads_.interstitial.fills = false;
    LoadAds();
    ASSERT_EQ(events().size(), 1u) << "the interstitial error waits for analytics, the rewarded one does not";
    EXPECT_EQ(events()[0].name, "rewarded_ad_error");
    EXPECT_EQ(events()[0].parameters,
              (std::vector<std::pair<std::string, std::string>>{{"admob", "3: No fill"}}));
    EXPECT_FALSE(manager().IsRewardedAdShow());

    journal_.events.clear();
    ads_.loadError.reset();
    controller().RequestAndLoadRewardedAd();
    engine_.Tick();
    ASSERT_EQ(events().size(), 1u);
    EXPECT_EQ(events()[0].parameters,
              (std::vector<std::pair<std::string, std::string>>{{"admob", "Rewarded Ad is null"}}));
}

TEST_F(AdLayerTest, TheRewardedCallbackRunsOnceWhenTheAdClosesAndTheNextAdLoads) {
    Release();
    LoadAds();
    ASSERT_TRUE(manager().IsRewardedAdShow());
    int calls = 0;
    manager().ShowRewardedAd();
    manager().GetMoreCoinAfterWatchingAds([&calls] { ++calls; });
    EXPECT_EQ(calls, 0) << "the ad is still playing";
    engine_.TickFrames(3);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(ads_.rewarded.loads, 2);
    EXPECT_TRUE(controller().IsRewardedAdReady()) << "the replacement has loaded";
    std::vector<std::string> names;
    for (const auto& e : events()) names.push_back(e.name);
    EXPECT_EQ(names, (std::vector<std::string>{"rewarded_ad"}));

    engine::LogCapture log;
    ads_.canShow = false;
    manager().ShowRewardedAd();
    manager().GetMoreCoinAfterWatchingAds([&calls] { ++calls; });
    engine_.TickFrames(3);
    EXPECT_EQ(log.Count(engine::LogLevel::Error, "Cannot show Ad"), 1);
    EXPECT_EQ(calls, 1) << "an ad that never showed never closes";
}

TEST_F(AdLayerTest, AClosedInterstitialIsReportedAndReplaced) {
    Release();
    LoadAds();
    ASSERT_TRUE(manager().IsInterstitialAdShow());
    manager().ShowIntersitialAd();
    manager().CallbackAfterClosingInsterstitialAd();
    engine_.TickFrames(3);
    EXPECT_EQ(ads_.interstitial.shows, 1);
    EXPECT_EQ(ads_.interstitial.loads, 2);
    ASSERT_EQ(events().size(), 1u);
    EXPECT_EQ(events()[0].name, "interstitial_ad");
    EXPECT_EQ(events()[0].parameters,
              (std::vector<std::pair<std::string, std::string>>{{"total_open", "success_times"}}));
}

TEST_F(AdLayerTest, StartUpInitialisesTheSdkWithMainThreadDelivery) {
    LoadAds();
    EXPECT_TRUE(ads_.initialized);
    EXPECT_TRUE(ads_.deliversOnMainThread);
    EXPECT_EQ(ads_.lastRequest.keywords, std::vector<std::string>{"game"});
}

TEST_F(AdLayerTest, AnAppOpenAdCountsAsAvailableForFourHoursAfterItsLoad) {
    engine::WallClock& clock = engine_.AddModule<engine::WallClock>();
    clock.Stop();
    LoadAds();
    engine::LogCapture log;
    controller().RequestAndLoadAppOpenAd();
    EXPECT_FALSE(controller().IsAppOpenAdAvailable()) << "the load completes in the next frame";
    engine_.Tick();
    EXPECT_EQ(log.Count(engine::LogLevel::Message, "Requesting App Open ad."), 1);
    EXPECT_EQ(
        log.Count(engine::LogLevel::Message, "App Open ad loaded. Please background the app and return."), 1);
    EXPECT_EQ(ads_.lastAppOpenOrientation, sdk::ScreenOrientation::Portrait);
    EXPECT_TRUE(controller().IsAppOpenAdAvailable());

    clock.Advance(std::chrono::hours(4) - std::chrono::seconds(1));
    EXPECT_TRUE(controller().IsAppOpenAdAvailable());
    clock.Advance(std::chrono::seconds(1));
    EXPECT_FALSE(controller().IsAppOpenAdAvailable()) << "four hours after the load it has expired";
    controller().ShowAppOpenAd();
    engine_.Tick();
    EXPECT_EQ(ads_.appOpen.shows + ads_.appOpen.refusedShows, 0) << "an expired ad is not even offered";

    // A fresh one shows on the return to the foreground, through the main-thread queue.
    controller().RequestAndLoadAppOpenAd();
    engine_.Tick();
    controller().OnAppStateChanged(sdk::AppState::Background);
    engine_.Tick();
    EXPECT_EQ(ads_.appOpen.shows, 0);
    controller().OnAppStateChanged(sdk::AppState::Foreground);
    EXPECT_EQ(ads_.appOpen.shows, 0) << "not from inside the notification";
    engine_.Tick();
    EXPECT_EQ(ads_.appOpen.shows, 1);
    EXPECT_EQ(log.Count(engine::LogLevel::Message, "App State is Background"), 1);
    EXPECT_EQ(log.Count(engine::LogLevel::Message, "App State is Foreground"), 1);
    EXPECT_FALSE(controller().IsAppOpenAdAvailable()) << "a shown ad is used up";
}

TEST_F(AdLayerTest, AFailedAppOpenLoadIsLoggedAndHoldsNothing) {
    LoadAds();
    struct Case {
        std::optional<sdk::AdError> error;
        const char* line;
    };
    for (const Case& c : {Case{sdk::AdError{3, "No fill"}, "App open ad failed to load with error: No fill"},
                          Case{std::nullopt, "App open ad failed to load."}}) {
        engine::LogCapture log;
        ads_.appOpen.fills = false;
        ads_.loadError = c.error;
        controller().RequestAndLoadAppOpenAd();
        engine_.Tick();
        EXPECT_EQ(log.Count(engine::LogLevel::Error, c.line), 1) << c.line;
        EXPECT_EQ(controller().heldAppOpenAd(), nullptr);
        EXPECT_FALSE(controller().IsAppOpenAdAvailable());
    }
}

TEST_F(AdLayerTest, TheBannerRaisesItsFourEvents) {
    LoadAds();
    std::vector<std::string> raised;
    controller().OnAdLoadedEvent.AddListener([&] { raised.push_back("loaded"); });
    controller().OnAdFailedToLoadEvent.AddListener([&] { raised.push_back("failed"); });
    controller().OnAdOpeningEvent.AddListener([&] { raised.push_back("opening"); });
    controller().OnAdClosedEvent.AddListener([&] { raised.push_back("closed"); });

    controller().RequestBannerAd();
    engine_.Tick();
    std::shared_ptr<sdk::LocalBanner> banner = ads_.lastBanner();
    ASSERT_NE(banner, nullptr);
    EXPECT_EQ(ads_.banner.lastAdUnit, controller().bannerAdUnit);
    EXPECT_EQ(banner->position(), sdk::AdPosition::Top);
    EXPECT_EQ(banner->size().width, 320);
    EXPECT_EQ(banner->size().height, 50);
    banner->Tap();  // impression, click and paid are ignored; the full-screen page opens and closes
    engine_.Tick();
    EXPECT_EQ(raised, (std::vector<std::string>{"loaded", "opening", "closed"}));

    raised.clear();
    ads_.banner.fills = false;
    controller().RequestBannerAd();
    EXPECT_TRUE(banner->destroyed()) << "a new request replaces the held banner";
    engine_.Tick();
    EXPECT_EQ(raised, (std::vector<std::string>{"failed"}));
    controller().DestroyBannerAd();
    EXPECT_EQ(controller().bannerView(), nullptr);
}

TEST_F(AdLayerTest, TheInspectorLogsWhetherItOpened) {
    LoadAds();
    struct Case {
        std::optional<sdk::AdError> error;
        engine::LogLevel level;
        const char* line;
    };
    for (const Case& c : {Case{std::nullopt, engine::LogLevel::Message, "Ad inspector opened successfully."},
                          Case{sdk::AdError{1, "Internal error"}, engine::LogLevel::Error,
                               "Ad inspector failed to open with error: 1: Internal error"}}) {
        engine::LogCapture log;
        ads_.inspectorError = c.error;
        controller().OpenAdInspector();
        EXPECT_EQ(log.Count(engine::LogLevel::Message, "Opening Ad inspector."), 1);
        engine_.Tick();
        EXPECT_EQ(log.Count(c.level, c.line), 1) << c.line;
    }
}

TEST_F(AdLayerTest, DestroyedAndUsedAdsAreNeverShown) {
    Release();
    LoadAds();
    ASSERT_NE(controller().interstitialAd(), nullptr);
    std::shared_ptr<sdk::FullScreenAd> held = controller().interstitialAd();
    controller().DestroyInterstitialAd();
    EXPECT_TRUE(held->destroyed());
    EXPECT_EQ(controller().interstitialAd(), nullptr) << "no reference to a destroyed ad stays";
    controller().ShowInterstitialAd();
    EXPECT_EQ(ads_.interstitial.shows + ads_.interstitial.refusedShows, 0);

    controller().RequestAndLoadRewardedInterstitialAd();
    engine_.Tick();
    ASSERT_NE(controller().rewardedInterstitialAd(), nullptr);
    controller().ShowRewardedInterstitialAd();
    engine_.Tick();
    controller().ShowRewardedInterstitialAd();  // already shown
    engine_.Tick();
    EXPECT_EQ(ads_.rewardedInterstitial.shows, 1);
    EXPECT_EQ(ads_.rewardedInterstitial.refusedShows, 0) << "the controller asks before it shows";

    ads_.rewardedInterstitial.fills = false;
    controller().RequestAndLoadRewardedInterstitialAd();
    engine_.Tick();
    EXPECT_EQ(controller().rewardedInterstitialAd(), nullptr) << "a failed load holds nothing";
    EXPECT_TRUE(events().empty()) << "the rewarded interstitial reports nothing to analytics";
}

}  // namespace
