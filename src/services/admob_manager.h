#pragma once
// The ad layer: AdmobController wraps the mobile ads SDK (here its stand-in, services/mobile_ads.h) for the
// two formats the game shows, interstitial and rewarded; AdmobManager is the single instance through
// which the game reaches it. Both sit on one scene object that survives scene loads; the first manager
// created wins and later copies remove their object.
//
// The game calls in from the result popup: an interstitial on every third popup when one is loaded, and a
// rewarded ad behind the coin boost, whose close (or failure to show) runs the boost's continuation.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/core/component.h"
#include "platform/core/handle.h"
#include "services/mobile_ads.h"

class AdmobManager;

class AdmobController : public engine::Component {
  public:
    // Ad unit settings and the one keyword of every request.
    std::string interstitialAdUnit = "streetscribe-interstitial";
    std::string rewardedAdUnit = "streetscribe-rewarded";
    std::string adRequestKeyword = "game";

    // Initialises the SDK (the stand-in needs nothing) and has its events delivered on the main thread.
    void OnEnable() override {}

    MobileAds::AdRequest CreateAdRequest() const;

    void RequestAndLoadInterstitialAd();
    // Subscribes the held interstitial: opened logs "interstitial_ad"; closed and failed load the next one.
    void RegisterInterstitialAdEventHandler();
    void ShowInterstitialAd();
    void DestroyInterstitialAd();

    void RequestAndLoadRewardedAd();
    // Subscribes the held rewarded ad's opening to the "rewarded_ad" event.
    void RegisterRewardedAdEventHandler();
    // With a rewarded ad held, subscribes its close and its failure to show: each runs callback (for
    // rewardAdType 0) and then loads the next rewarded ad. With none held, callback never runs.
    void RegisterRewardedAdPreloadHandler(int32_t rewardAdType, std::function<void()> callback);
    // Shows the held rewarded ad, or logs "Cannot show Ad".
    void ShowRewardedAd();

    // For the result popup's recovery when the ad cannot play: a rewarded ad is held and can be shown.
    bool IsRewardedAdReady() const;
    // The held rewarded ad has opened full screen since it was last asked to show.
    bool RewardedAdOpened() const { return rewardedAdOpened_; }

  private:
    AdmobManager* Manager() const;

    std::shared_ptr<MobileAds::FullScreenAd> _interstitialAd;
    std::shared_ptr<MobileAds::FullScreenAd> _rewardedAd;
    bool rewardedAdOpened_ = false;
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
