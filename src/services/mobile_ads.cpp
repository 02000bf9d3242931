/*
 * Load and Show decide their outcome at once from the engine's settings, count the request, and
 * post the report to the main thread. Callers therefore never get a callback from inside their own
 * call, and settings flipped afterwards do not alter a pending result.
 */
#include "services/mobile_ads.h"

namespace MobileAds {

namespace {

MobileAdsStandIn& Mutable(engine::Engine& engine) {
    // One object for the whole process: engines without the module share these defaults, counters
    // included.
    static MobileAdsStandIn defaults;
    if (auto* m = engine.module<MobileAdsStandIn>()) return *m;
    return defaults;
}

}  // namespace

const MobileAdsStandIn& SettingsOf(engine::Engine& engine) {
    return Mutable(engine);
}

bool FullScreenAd::CanShowAd() const {
    return !shown_ && !destroyed_ && SettingsOf(engine_).canShow;
}

void FullScreenAd::Show() {
    // An ad shows once. A second Show returns here, uncounted and with no event.
    if (!CanShowAd()) return;
    shown_ = true;
    MobileAdsStandIn& settings = Mutable(engine_);
    const bool rewarded = format_ == AdFormat::Rewarded;
    ++(rewarded ? settings.rewardedShows : settings.interstitialShows);
    const ShowOutcome outcome = rewarded ? settings.rewardedShow : settings.interstitialShow;
    if (outcome == ShowOutcome::NoReport) return;
    // The posted job does not keep the ad alive: if its last owner lets go before the job runs, no
    // event arrives.
    std::weak_ptr<FullScreenAd> weak = weak_from_this();
    engine_.PostToMainThread([weak, outcome] {
        std::shared_ptr<FullScreenAd> ad = weak.lock();
        if (!ad) return;
        // Copies: a handler may add handlers to this ad.
        if (outcome == ShowOutcome::FailToShow) {
            auto failed = ad->OnAdFullScreenContentFailed;
            for (auto& h : failed) h(AdError{0, "The ad failed to show full screen"});
            return;
        }
        auto opened = ad->OnAdFullScreenContentOpened;
        for (auto& h : opened) h();
        // Copied only after the opened handlers have run, so a closed handler they add still runs
        // for this show.
        auto closed = ad->OnAdFullScreenContentClosed;
        for (auto& h : closed) h();
    });
}

void Load(engine::Engine& engine, AdFormat format, const std::string& adUnit, const AdRequest& request,
          LoadCallback callback) {
    (void)adUnit;
    (void)request;
    MobileAdsStandIn& settings = Mutable(engine);
    const bool rewarded = format == AdFormat::Rewarded;
    ++(rewarded ? settings.rewardedLoads : settings.interstitialLoads);
    const bool fills = rewarded ? settings.rewardedFills : settings.interstitialFills;
    // With rewardedFills off and the default loadError, the callback gets a null ad and code 3.
    std::optional<AdError> error = fills ? std::nullopt : settings.loadError;
    engine::Engine* e = &engine;
    engine.PostToMainThread([e, format, fills, error, callback = std::move(callback)] {
        if (fills)
            callback(std::make_shared<FullScreenAd>(*e, format), std::nullopt);
        else
            callback(nullptr, error);
    });
}

}  // namespace MobileAds
