#include "services/admob_manager.h"

#include <fmt/format.h>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/scene_object.h"
#include "services/analytics.h"
#include "services/firebase_init.h"

engine::Handle<AdmobManager> AdmobManager::instance_;

namespace {

std::string ErrorText(const std::optional<MobileAds::AdError>& error, const char* none) {
    return error ? fmt::format("{}: {}", error->code, error->message) : std::string(none);
}

}  // namespace

// ---- AdmobController ----

MobileAds::AdRequest AdmobController::CreateAdRequest() const {
    return {{adRequestKeyword}};
}

AdmobManager* AdmobController::Manager() const {
    return gameObject().GetComponent<AdmobManager>();
}

void AdmobController::RequestAndLoadInterstitialAd() {
    if (_interstitialAd) _interstitialAd->Destroy();
    _interstitialAd.reset();
    engine::Handle<AdmobController> self(this);
    MobileAds::Load(
        engine(), MobileAds::AdFormat::Interstitial, interstitialAdUnit, CreateAdRequest(),
        [self](std::shared_ptr<MobileAds::FullScreenAd> ad, std::optional<MobileAds::AdError> error) {
            AdmobController* controller = self.get();
            if (!controller) return;
            AdmobManager* manager = controller->Manager();
            if (ad && !error) {
                controller->_interstitialAd = std::move(ad);
                if (manager) manager->isInterstitialAdShow = true;
                return;
            }
            if (!Analytics::IsReady()) return;
            Analytics::LogEvent(controller->engine(), "interstitial_ad_error",
                                {{"admob", ErrorText(error, "Interstitial Ad is null")}});
            if (manager) manager->isInterstitialAdShow = false;
        });
}

void AdmobController::RegisterInterstitialAdEventHandler() {
    if (!_interstitialAd) return;
    engine::Handle<AdmobController> self(this);
    _interstitialAd->OnAdFullScreenContentOpened.push_back([self] {
        if (AdmobController* c = self.get(); c && Analytics::IsReady())
            Analytics::LogEvent(c->engine(), "interstitial_ad", {{"total_open", "success_times"}});
    });
    _interstitialAd->OnAdFullScreenContentClosed.push_back([self] {
        if (AdmobController* c = self.get()) c->RequestAndLoadInterstitialAd();
    });
    _interstitialAd->OnAdFullScreenContentFailed.push_back([self](const MobileAds::AdError&) {
        if (AdmobController* c = self.get()) c->RequestAndLoadInterstitialAd();
    });
}

void AdmobController::ShowInterstitialAd() {
    if (_interstitialAd && _interstitialAd->CanShowAd()) _interstitialAd->Show();
}

void AdmobController::DestroyInterstitialAd() {
    if (_interstitialAd) _interstitialAd->Destroy();
}

void AdmobController::RequestAndLoadRewardedAd() {
    if (_rewardedAd) _rewardedAd->Destroy();
    _rewardedAd.reset();
    engine::Handle<AdmobController> self(this);
    MobileAds::Load(
        engine(), MobileAds::AdFormat::Rewarded, rewardedAdUnit, CreateAdRequest(),
        [self](std::shared_ptr<MobileAds::FullScreenAd> ad, std::optional<MobileAds::AdError> error) {
            AdmobController* controller = self.get();
            if (!controller) return;
            AdmobManager* manager = controller->Manager();
            if (ad && !error) {
                controller->_rewardedAd = std::move(ad);
                controller->_rewardedAd->OnAdFullScreenContentOpened.push_back([self] {
                    if (AdmobController* c = self.get()) c->rewardedAdOpened_ = true;
                });
                if (manager) manager->isRewardedAdShow = true;
                controller->RegisterRewardedAdEventHandler();
                return;
            }
            // Unlike the other events this one does not wait for the analytics start-up.
            if (engine::Debug::isDebugBuild()) return;
            Analytics::LogEvent(controller->engine(), "rewarded_ad_error",
                                {{"admob", ErrorText(error, "Rewarded Ad is null")}});
            if (manager) manager->isRewardedAdShow = false;
        });
}

void AdmobController::RegisterRewardedAdEventHandler() {
    if (!_rewardedAd) return;
    engine::Handle<AdmobController> self(this);
    _rewardedAd->OnAdFullScreenContentOpened.push_back([self] {
        if (AdmobController* c = self.get(); c && Analytics::IsReady())
            Analytics::LogEvent(c->engine(), "rewarded_ad", {{"total_open", "success_times"}});
    });
}

void AdmobController::RegisterRewardedAdPreloadHandler(int32_t rewardAdType, std::function<void()> callback) {
    if (!_rewardedAd) return;
    engine::Handle<AdmobController> self(this);
    auto after = [self, rewardAdType, callback] {
        if (rewardAdType != 0) return;
        if (callback) callback();
        if (AdmobController* c = self.get()) c->RequestAndLoadRewardedAd();
    };
    _rewardedAd->OnAdFullScreenContentClosed.push_back(after);
    _rewardedAd->OnAdFullScreenContentFailed.push_back([after](const MobileAds::AdError&) { after(); });
}

void AdmobController::ShowRewardedAd() {
    rewardedAdOpened_ = false;
    if (_rewardedAd && _rewardedAd->CanShowAd()) {
        _rewardedAd->Show();
        return;
    }
    engine::Debug::LogError("Cannot show Ad");
}

bool AdmobController::IsRewardedAdReady() const {
    return _rewardedAd && _rewardedAd->CanShowAd();
}

// ---- AdmobManager ----

void AdmobManager::Awake() {
    if (instance_ && instance_.get() != this) {
        engine().Destroy(gameObject());
        return;
    }
    instance_ = this;
    admobController = GetComponent<AdmobController>();
    engine().DontDestroyOnLoad(gameObject());
}

void AdmobManager::OnEnable() {
    if (instance_.get() != this) return;
    AdmobController* controller = admobController.get();
    if (!controller) {
        engine::Debug::LogError("AdmobManager: no AdmobController on its object; no ad will load");
        return;
    }
    controller->RequestAndLoadInterstitialAd();
    controller->RegisterInterstitialAdEventHandler();
    controller->RequestAndLoadRewardedAd();
}

void AdmobManager::GetMoreCoinAfterWatchingAds(std::function<void()> callback) {
    if (AdmobController* c = admobController.get())
        c->RegisterRewardedAdPreloadHandler(0, std::move(callback));
}

void AdmobManager::CallbackAfterClosingInsterstitialAd() {
    if (AdmobController* c = admobController.get()) c->RegisterInterstitialAdEventHandler();
}

void AdmobManager::ShowIntersitialAd() {
    if (AdmobController* c = admobController.get()) c->ShowInterstitialAd();
}

void AdmobManager::ShowRewardedAd() {
    if (AdmobController* c = admobController.get()) c->ShowRewardedAd();
}
