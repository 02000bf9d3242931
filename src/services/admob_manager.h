#pragma once
// The ad layer. AdmobController wraps the mobile ads SDK (platform/sdk/mobile_ads.h) for its five
// formats and the ad inspector; AdmobManager is the single instance through which the game reaches it.
// Both sit on one scene object that survives scene loads; the first manager created wins and later
// copies remove their object.
//
// The game calls in from the result popup: an interstitial on every third popup when one is loaded, and a
// rewarded ad behind the coin boost, whose close (or failure to show) runs the boost's continuation. The
// banner, rewarded interstitial, app-open ad and inspector are complete but wait for a control to bind.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/core/component.h"
#include "platform/core/handle.h"
#include "platform/sdk/mobile_ads.h"
#include "platform/ui/button.h"

namespace engine {
class Engine;
}

class AdmobManager;

// A list of authored listeners, raised by the banner.
using AdEvent = engine::ClickEvent;

class AdmobController : public engine::Component {
  public:
    // A loaded app-open ad stops counting as available this long after its load.
    static constexpr std::chrono::hours APPOPEN_TIMEOUT{4};

    // Ad unit settings and the one keyword of every request. The units the game does not call yet are the
    // ad network's public test units, as shipped.
    std::string bannerAdUnit = "ca-app-pub-3940256099942544/6300978111";
    std::string interstitialAdUnit = "streetscribe-interstitial";
    std::string rewardedAdUnit = "streetscribe-rewarded";
    std::string rewardedInterstitialAdUnit = "ca-app-pub-3940256099942544/5354046379";
    std::string appOpenAdUnit = "ca-app-pub-3940256099942544/9257395921";
    std::string adRequestKeyword = "game";

    // Raised by the held banner: loaded, failed to load, opened full screen, closed full screen.
    AdEvent OnAdLoadedEvent;
    AdEvent OnAdFailedToLoadEvent;
    AdEvent OnAdOpeningEvent;
    AdEvent OnAdClosedEvent;

    // Initialises the SDK and has its events delivered on the main thread.
    void OnEnable() override;

    sdk::AdRequest CreateAdRequest() const;

    // Destroys the held banner and docks a new one of the standard size at the top, then loads it.
    void RequestBannerAd();
    void DestroyBannerAd();

    void RequestAndLoadInterstitialAd();
    // Subscribes the held interstitial: opened logs "interstitial_ad"; closed and failed load the next one.
    void RegisterInterstitialAdEventHandler();
    void ShowInterstitialAd();
    // Destroys the held interstitial and lets go of it.
    void DestroyInterstitialAd();

    void RequestAndLoadRewardedAd();
    // Subscribes the held rewarded ad's opening to the "rewarded_ad" event.
    void RegisterRewardedAdEventHandler();
    // With a rewarded ad held, subscribes its close and its failure to show: each runs callback (for
    // rewardAdType 0) and then loads the next rewarded ad. With none held, callback never runs.
    void RegisterRewardedAdPreloadHandler(int32_t rewardAdType, std::function<void()> callback);
    // Shows the held rewarded ad, or logs "Cannot show Ad".
    void ShowRewardedAd();

    void RequestAndLoadRewardedInterstitialAd();
    // Shows the held rewarded interstitial when it can be shown.
    void ShowRewardedInterstitialAd();

    // An app-open ad is held, can be shown, and was loaded less than APPOPEN_TIMEOUT ago.
    bool IsAppOpenAdAvailable() const;
    // Logs the new state; on the main thread, a return to the foreground shows the app-open ad.
    void OnAppStateChanged(sdk::AppState state);
    void RequestAndLoadAppOpenAd();
    void DestroyAppOpenAd();
    void ShowAppOpenAd();

    void OpenAdInspector();

    // For the result popup's recovery when the ad cannot play: a rewarded ad is held and can be shown.
    bool IsRewardedAdReady() const;
    // The held rewarded ad has opened full screen since it was last asked to show.
    bool RewardedAdOpened() const { return rewardedAdOpened_; }

    // What is held, for tests and tools.
    const std::shared_ptr<sdk::BannerView>& bannerView() const { return _bannerView; }
    const std::shared_ptr<sdk::FullScreenAd>& interstitialAd() const { return _interstitialAd; }
    const std::shared_ptr<sdk::FullScreenAd>& rewardedInterstitialAd() const {
        return _rewardedInterstitialAd;
    }
    const std::shared_ptr<sdk::FullScreenAd>& heldAppOpenAd() const { return appOpenAd; }
    std::chrono::steady_clock::time_point AppOpenExpireTime() const { return appOpenExpireTime; }

  private:
    AdmobManager* Manager() const;
    // The engine's ads SDK; logs once when there is none.
    sdk::MobileAds* Ads();

    // On the steady clock, so that a change of the device's clock neither extends nor ends an ad early.
    std::chrono::steady_clock::time_point appOpenExpireTime{};
    std::shared_ptr<sdk::FullScreenAd> appOpenAd;
    std::shared_ptr<sdk::BannerView> _bannerView;
    std::shared_ptr<sdk::FullScreenAd> _interstitialAd;
    std::shared_ptr<sdk::FullScreenAd> _rewardedAd;
    std::shared_ptr<sdk::FullScreenAd> _rewardedInterstitialAd;
    bool rewardedAdOpened_ = false;
    bool missingSdkLogged_ = false;
};

class AdmobManager : public engine::Component {
  public:
    static AdmobManager* Instance() { return instance_.get(); }

    engine::Handle<AdmobController> admobController;
    // Authored start values; each load's completion sets or clears its flag.
    bool isRewardedAdShow = false;
    bool isInterstitialAdShow = false;

    bool IsRewardedAdShow() const { return isRewardedAdShow; }
    void SetIsRewardedAdShow(bool value) { isRewardedAdShow = value; }
    bool IsInterstitialAdShow() const { return isInterstitialAdShow; }
    void SetIsInterstitialAdShow(bool value) { isInterstitialAdShow = value; }

    void Awake() override;
    // Starts the first interstitial and rewarded loads.
    void OnEnable() override;

    // callback runs once, when the rewarded ad shown just before closes or fails to show.
    void GetMoreCoinAfterWatchingAds(std::function<void()> callback);
    void CallbackAfterClosingInsterstitialAd();
    void ShowIntersitialAd();
    void ShowRewardedAd();

  private:
    static engine::Handle<AdmobManager> instance_;
};
