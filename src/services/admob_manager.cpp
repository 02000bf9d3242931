/*
 * Loads ads through the ads SDK, shows them and passes their events on. AdmobController holds at
 * most one ad of each format: a request destroys and drops the held ad first, and for the
 * full-screen formats a callback stores the new one when the SDK answers. AdmobManager keeps one
 * instance across scenes, starts the first loads and forwards the game's calls to the controller
 * on its own object; the load callbacks write their result to its flags. Event handlers belong to
 * a single ad object, so a newly loaded ad starts without those of the one before.
 */
#include "services/admob_manager.h"

#include <fmt/format.h>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/scene_object.h"
#include "platform/core/wall_clock.h"
#include "platform/sdk/sdk_services.h"
#include "services/analytics.h"

engine::Handle<AdmobManager> AdmobManager::instance_;

namespace {

// The none text covers an answer that brings neither an ad nor an error.
std::string ErrorText(const std::optional<sdk::AdError>& error, const char* none) {
    return error ? fmt::format("{}: {}", error->code, error->message) : std::string(none);
}

// Handlers of ad events hold the controller weakly: the SDK may answer after it is gone.
template <class Call>
auto OnController(engine::Handle<AdmobController> self, Call call) {
    // The event's arguments are passed on as lvalues, so a by-value parameter such as the ad's
    // shared_ptr is the callback's own copy, which it may move from.
    return [self, call](auto&&... args) {
        if (AdmobController* c = self.get()) call(*c, args...);
    };
}

}  // namespace

// ---- AdmobController ----

void AdmobController::OnEnable() {
    sdk::MobileAds* ads = Ads();
    if (!ads) return;
    ads->Initialize([] {});
    // The handlers in this file change component fields and raise game events, so delivery on the
    // main thread is requested before any of them is added here.
    ads->SetDeliverEventsOnMainThread(true);
}

sdk::MobileAds* AdmobController::Ads() {
    sdk::MobileAds* ads = sdk::AdsOf(engine());
    // The SDK is looked up on each call, but its absence is logged once per controller, so
    // repeated requests do not fill the log.
    if (!ads && !missingSdkLogged_) {
        missingSdkLogged_ = true;
        engine::Debug::LogWarning("AdmobController: the engine has no ads SDK; no ad will load");
    }
    return ads;
}

sdk::AdRequest AdmobController::CreateAdRequest() const {
    return {{adRequestKeyword}};
}

// Null when the controller's object carries no manager. The load callbacks test for that and then
// store the ad without setting a flag.
AdmobManager* AdmobController::Manager() const {
    return gameObject().GetComponent<AdmobManager>();
}

void AdmobController::RequestBannerAd() {
    if (_bannerView) _bannerView->Destroy();
    // Dropped before the SDK check, so a request made without an SDK leaves no banner rather than
    // a destroyed one.
    _bannerView.reset();
    sdk::MobileAds* ads = Ads();
    if (!ads) return;
    _bannerView = ads->CreateBanner(bannerAdUnit, sdk::AdSize::Standard(), sdk::AdPosition::Top);
    engine::Handle<AdmobController> self(this);
    // The handlers go on before LoadAd, so an answer that comes at once still finds them.
    _bannerView->OnBannerAdLoaded.push_back(
        OnController(self, [](AdmobController& c) { c.OnAdLoadedEvent.Invoke(); }));
    _bannerView->OnBannerAdLoadFailed.push_back(OnController(
        self, [](AdmobController& c, const sdk::AdError&) { c.OnAdFailedToLoadEvent.Invoke(); }));
    _bannerView->OnAdFullScreenContentOpened.push_back(
        OnController(self, [](AdmobController& c) { c.OnAdOpeningEvent.Invoke(); }));
    _bannerView->OnAdFullScreenContentClosed.push_back(
        OnController(self, [](AdmobController& c) { c.OnAdClosedEvent.Invoke(); }));
    // Impressions, clicks and paid events are accepted and ignored.
    _bannerView->LoadAd(CreateAdRequest());
}

void AdmobController::DestroyBannerAd() {
    if (_bannerView) _bannerView->Destroy();
    _bannerView.reset();
}

void AdmobController::RequestAndLoadInterstitialAd() {
    if (_interstitialAd) _interstitialAd->Destroy();
    // The member stays empty until the load callback fills it, and ShowInterstitialAd does nothing
    // in the meantime.
    _interstitialAd.reset();
    sdk::MobileAds* ads = Ads();
    if (!ads) return;
    ads->Load(sdk::AdFormat::Interstitial, interstitialAdUnit, CreateAdRequest(),
              OnController(engine::Handle<AdmobController>(this),
                           [](AdmobController& c, std::shared_ptr<sdk::FullScreenAd> ad,
                              std::optional<sdk::AdError> error) {
                               AdmobManager* manager = c.Manager();
                               if (ad && !error) {
                                   c._interstitialAd = std::move(ad);
                                   // Set when an ad has loaded, not when it appears on screen.
                                   if (manager) manager->isInterstitialAdShow = true;
                                   return;
                               }
                               if (!Analytics::Send(c.engine(), "interstitial_ad_error", "admob",
                                                    ErrorText(error, "Interstitial Ad is null")))
                                   return;
                               if (manager) manager->isInterstitialAdShow = false;
                           }));
}

// Works on the ad held at this moment and does nothing when there is none, so it has to be called
// again for each newly loaded ad. Calling it twice for one ad adds the handlers twice, and one
// opening is then sent to analytics twice.
void AdmobController::RegisterInterstitialAdEventHandler() {
    if (!_interstitialAd) return;
    engine::Handle<AdmobController> self(this);
    _interstitialAd->OnAdFullScreenContentOpened.push_back(OnController(self, [](AdmobController& c) {
        Analytics::Send(c.engine(), "interstitial_ad", "total_open", "success_times");
    }));
    // Closing and failing to open both end the use of this ad, so each asks for the next one.
    _interstitialAd->OnAdFullScreenContentClosed.push_back(
        OnController(self, [](AdmobController& c) { c.RequestAndLoadInterstitialAd(); }));
    _interstitialAd->OnAdFullScreenContentFailed.push_back(OnController(
        self, [](AdmobController& c, const sdk::AdError&) { c.RequestAndLoadInterstitialAd(); }));
}

void AdmobController::ShowInterstitialAd() {
    // An absent or unready ad is passed over silently, while ShowRewardedAd logs an error in that
    // case.
    if (_interstitialAd && _interstitialAd->CanShowAd()) _interstitialAd->Show();
}

void AdmobController::DestroyInterstitialAd() {
    // Letting go as well keeps no reference to an ad the SDK has already torn down.
    if (_interstitialAd) _interstitialAd->Destroy();
    _interstitialAd.reset();
}

void AdmobController::RequestAndLoadRewardedAd() {
    if (_rewardedAd) _rewardedAd->Destroy();
    _rewardedAd.reset();
    sdk::MobileAds* ads = Ads();
    if (!ads) return;
    engine::Handle<AdmobController> self(this);
    ads->Load(
        sdk::AdFormat::Rewarded, rewardedAdUnit, CreateAdRequest(),
        OnController(self, [self](AdmobController& c, std::shared_ptr<sdk::FullScreenAd> ad,
                                  std::optional<sdk::AdError> error) {
            AdmobManager* manager = c.Manager();
            if (ad && !error) {
                // Stored before the handlers are added, because RegisterRewardedAdEventHandler
                // works on the member and not on the callback's argument.
                c._rewardedAd = std::move(ad);
                // Together with the reset in ShowRewardedAd, this lets rewardedAdOpened_ tell
                // whether the latest show really opened.
                c._rewardedAd->OnAdFullScreenContentOpened.push_back(
                    OnController(self, [](AdmobController& held) { held.rewardedAdOpened_ = true; }));
                if (manager) manager->isRewardedAdShow = true;
                // Done on each load, so callers need not register the analytics handler of a
                // rewarded ad themselves.
                c.RegisterRewardedAdEventHandler();
                return;
            }
            // Unlike the other events this one does not wait for the analytics start-up.
            if (!Analytics::Send(c.engine(), "rewarded_ad_error", "admob",
                                 ErrorText(error, "Rewarded Ad is null"), Analytics::Guard::ReleaseOnly))
                return;
            if (manager) manager->isRewardedAdShow = false;
        }));
}

void AdmobController::RegisterRewardedAdEventHandler() {
    if (!_rewardedAd) return;
    _rewardedAd->OnAdFullScreenContentOpened.push_back(
        OnController(engine::Handle<AdmobController>(this), [](AdmobController& c) {
            Analytics::Send(c.engine(), "rewarded_ad", "total_open", "success_times");
        }));
}

// Ties callback to the rewarded ad held now; with none held, callback is dropped without being
// called. It runs after closing and after a failure to open alike, so the call alone does not say
// which happened.
void AdmobController::RegisterRewardedAdPreloadHandler(int32_t rewardAdType, std::function<void()> callback) {
    if (!_rewardedAd) return;
    engine::Handle<AdmobController> self(this);
    auto after = [self, rewardAdType, callback] {
        // Only type 0 acts; for another type neither the callback nor the reload takes place.
        if (rewardAdType != 0) return;
        // Runs before the reload, while the shown ad is still held, and even if the controller is
        // gone, so the callback must guard whatever it captures.
        if (callback) callback();
        if (AdmobController* c = self.get()) c->RequestAndLoadRewardedAd();
    };
    // Handlers add up: two registrations on the same ad run both callbacks when it closes.
    _rewardedAd->OnAdFullScreenContentClosed.push_back(after);
    _rewardedAd->OnAdFullScreenContentFailed.push_back([after](const sdk::AdError&) { after(); });
}

void AdmobController::ShowRewardedAd() {
    // Cleared before the readiness test, so the flag stays false when no ad could be shown.
    rewardedAdOpened_ = false;
    if (_rewardedAd && _rewardedAd->CanShowAd()) {
        // The SDK's reward event is ignored; what follows the ad hangs on the handlers from
        // RegisterRewardedAdPreloadHandler.
        _rewardedAd->Show([](const sdk::Reward&) {});
        return;
    }
    engine::Debug::LogError("Cannot show Ad");
}

bool AdmobController::IsRewardedAdReady() const {
    return _rewardedAd && _rewardedAd->CanShowAd();
}

void AdmobController::RequestAndLoadRewardedInterstitialAd() {
    if (_rewardedInterstitialAd) _rewardedInterstitialAd->Destroy();
    _rewardedInterstitialAd.reset();
    sdk::MobileAds* ads = Ads();
    if (!ads) return;
    ads->Load(sdk::AdFormat::RewardedInterstitial, rewardedInterstitialAdUnit, CreateAdRequest(),
              OnController(engine::Handle<AdmobController>(this),
                           [](AdmobController& c, std::shared_ptr<sdk::FullScreenAd> ad,
                              std::optional<sdk::AdError> error) {
                               // A failed load leaves the member empty and is neither logged nor
                               // sent to analytics.
                               if (ad && !error) c._rewardedInterstitialAd = std::move(ad);
                           }));
}

void AdmobController::ShowRewardedInterstitialAd() {
    // Showing an ad that was already shown or destroyed is refused by the SDK at best; ask first.
    if (_rewardedInterstitialAd && _rewardedInterstitialAd->CanShowAd())
        _rewardedInterstitialAd->Show([](const sdk::Reward&) {});
}

// An ad counts as available only strictly before its deadline, measured on the same clock the load
// callback used to set it.
bool AdmobController::IsAppOpenAdAvailable() const {
    return appOpenAd && appOpenAd->CanShowAd() &&
           engine::WallClock::Of(engine()).SteadyNow() < appOpenExpireTime;
}

void AdmobController::OnAppStateChanged(sdk::AppState state) {
    engine::Debug::Log(fmt::format("App State is {}", sdk::AppStateName(state)));
    sdk::MobileAds* ads = Ads();
    if (!ads) return;
    ads->RunOnMainThread(OnController(engine::Handle<AdmobController>(this), [state](AdmobController& c) {
        // Only a return to the foreground shows an ad; for other states the log line is the sole
        // effect.
        if (state == sdk::AppState::Foreground) c.ShowAppOpenAd();
    }));
}

void AdmobController::RequestAndLoadAppOpenAd() {
    engine::Debug::Log("Requesting App Open ad.");
    // Letting go of the old ad first means IsAppOpenAdAvailable answers false until the new one
    // has arrived.
    DestroyAppOpenAd();
    sdk::MobileAds* ads = Ads();
    if (!ads) return;
    ads->LoadAppOpen(
        appOpenAdUnit, sdk::ScreenOrientation::Portrait, CreateAdRequest(),
        OnController(
            engine::Handle<AdmobController>(this),
            [](AdmobController& c, std::shared_ptr<sdk::FullScreenAd> ad, std::optional<sdk::AdError> error) {
                if (error) {
                    engine::Debug::LogError("App open ad failed to load with error: " + error->message);
                    return;
                }
                if (!ad) {
                    engine::Debug::LogError("App open ad failed to load.");
                    return;
                }
                engine::Debug::Log("App Open ad loaded. Please background the app and return.");
                c.appOpenAd = std::move(ad);
                // The lifetime counts from the moment the ad arrived, not from the request, so a
                // slow load does not shorten it.
                c.appOpenExpireTime = engine::WallClock::Of(c.engine()).SteadyNow() + APPOPEN_TIMEOUT;
            }));
}

void AdmobController::DestroyAppOpenAd() {
    if (appOpenAd) appOpenAd->Destroy();
    appOpenAd.reset();
}

void AdmobController::ShowAppOpenAd() {
    // An expired ad is left in place, and no new load starts here; that takes a call to
    // RequestAndLoadAppOpenAd.
    if (IsAppOpenAdAvailable()) appOpenAd->Show();
}

void AdmobController::OpenAdInspector() {
    engine::Debug::Log("Opening Ad inspector.");
    sdk::MobileAds* ads = Ads();
    if (!ads) return;
    // Captures nothing, so the result is logged even if the controller has gone by then.
    ads->OpenAdInspector([](std::optional<sdk::AdError> error) {
        if (error)
            engine::Debug::LogError("Ad inspector failed to open with error: " + ErrorText(error, ""));
        else
            engine::Debug::Log("Ad inspector opened successfully.");
    });
}

// ---- AdmobManager ----

void AdmobManager::Awake() {
    // A second manager destroys its whole object and leaves instance_ alone, so the first one
    // keeps its loaded ads.
    if (instance_ && instance_.get() != this) {
        engine().Destroy(gameObject());
        return;
    }
    instance_ = this;
    admobController = GetComponent<AdmobController>();
    engine().DontDestroyOnLoad(gameObject());
}

void AdmobManager::OnEnable() {
    // Relies on Awake having run: a manager turned away there must not start loads of its own.
    if (instance_.get() != this) return;
    AdmobController* controller = admobController.get();
    if (!controller) {
        engine::Debug::LogError("AdmobManager: no AdmobController on its object; no ad will load");
        return;
    }
    // Enabling the manager again repeats these requests, which destroy the ads held so far and
    // load new ones.
    controller->RequestAndLoadInterstitialAd();
    controller->RegisterInterstitialAdEventHandler();
    controller->RequestAndLoadRewardedAd();
}

// Passes type 0, the one for which the handler acts. Call it while a rewarded ad is held and
// before showing it, or the callback may never run.
void AdmobManager::GetMoreCoinAfterWatchingAds(std::function<void()> callback) {
    if (AdmobController* c = admobController.get())
        c->RegisterRewardedAdPreloadHandler(0, std::move(callback));
}

// Takes no callback: it adds the analytics and reload handlers to the interstitial held now.
void AdmobManager::CallbackAfterClosingInsterstitialAd() {
    if (AdmobController* c = admobController.get()) c->RegisterInterstitialAdEventHandler();
}

void AdmobManager::ShowIntersitialAd() {
    if (AdmobController* c = admobController.get()) c->ShowInterstitialAd();
}

void AdmobManager::ShowRewardedAd() {
    // Until Awake has found a controller this does nothing, not even log the error of the
    // controller's own method.
    if (AdmobController* c = admobController.get()) c->ShowRewardedAd();
}
