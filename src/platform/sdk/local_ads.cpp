/*
 * Answers every ad request from settings held in LocalAds, and queues the resulting callbacks and
 * events on the engine's main thread. The outcome of a load is fixed when it is requested, so
 * changing a setting afterwards affects only later requests. Full-screen ads and banners keep a
 * reference back to LocalAds, whose per-format records hold both the settings they obey and the
 * counters they raise. Their queued events hold weak pointers, so an ad that is released or
 * destroyed before its turn stays silent.
 */
#include "platform/sdk/local_ads.h"

namespace sdk {

namespace {

// Runs each handler of a copied list: a handler may add handlers to the list it is on.
template <class List, class... Args>
void Raise(const List& list, const Args&... args) {
    // Growing the vector while walking it would invalidate the iterators; a handler added during
    // an event is first called at the next one.
    List copy = list;
    for (auto& handler : copy)
        if (handler) handler(args...);
}

}  // namespace

// The match is exact and case-sensitive; other text, including empty text, gives nullopt so the
// caller can reject it.
std::optional<LocalAds::Mode> LocalAds::ParseMode(std::string_view text) {
    if (text == "ok") return Mode::Ok;
    if (text == "no-fill") return Mode::NoFill;
    if (text == "never-opens") return Mode::NeverOpens;
    return std::nullopt;
}

void LocalAds::SetMode(Mode mode) {
    // Overwrites both settings of all five formats, so per-format choices made earlier are lost,
    // while counters and offline are left alone. FailToShow has no mode and must be set on a
    // format directly.
    for (Format* f : {&banner, &interstitial, &rewarded, &rewardedInterstitial, &appOpen}) {
        f->fills = mode != Mode::NoFill;
        f->show = mode == Mode::NeverOpens ? ShowOutcome::NoReport : ShowOutcome::Close;
    }
}

LocalAds::Format& LocalAds::settings(AdFormat format) {
    switch (format) {
        case AdFormat::Banner:
            return banner;
        case AdFormat::Interstitial:
            return interstitial;
        case AdFormat::Rewarded:
            return rewarded;
        case AdFormat::RewardedInterstitial:
            return rewardedInterstitial;
        case AdFormat::AppOpen:
            return appOpen;
    }
    // Reached only by a value outside the enum; the function still has to return a valid
    // reference.
    return interstitial;
}

bool LocalAds::Fills(AdFormat format) {
    // Being offline overrides the format's own setting: with fills true and offline true the
    // answer is false.
    return !offline && settings(format).fills;
}

void LocalAds::Initialize(std::function<void()> onComplete) {
    initialized = true;
    if (onComplete) engine_.PostToMainThread(std::move(onComplete));
}

void LocalAds::Load(AdFormat format, const std::string& adUnit, const AdRequest& request,
                    LoadCallback callback) {
    Format& f = settings(format);
    ++f.loads;
    f.lastAdUnit = adUnit;
    lastRequest = request;
    // Decided before the callback is queued, from the settings of this moment.
    const bool fills = Fills(format);
    // Offline gives networkError, code 2 by default. Online it gives loadError, and if that was
    // cleared the callback receives a null ad and no error.
    std::optional<AdError> error = fills ? std::nullopt : FailureError();
    std::shared_ptr<LocalFullScreenAd> ad =
        fills ? std::make_shared<LocalFullScreenAd>(*this, format) : nullptr;
    // The queued task owns the ad, so it survives until the callback can take its own reference.
    engine_.PostToMainThread([ad, error, callback = std::move(callback)] {
        if (callback) callback(ad, error);
    });
}

void LocalAds::LoadAppOpen(const std::string& adUnit, ScreenOrientation orientation, const AdRequest& request,
                           LoadCallback callback) {
    lastAppOpenOrientation = orientation;
    Load(AdFormat::AppOpen, adUnit, request, std::move(callback));
}

std::shared_ptr<BannerView> LocalAds::CreateBanner(const std::string& adUnit, AdSize size,
                                                   AdPosition position) {
    // Creating a banner does not count as a load; only LoadAd raises the counter.
    banner.lastAdUnit = adUnit;
    auto view = std::make_shared<LocalBanner>(*this, size, position);
    lastBanner_ = view;
    return view;
}

void LocalAds::OpenAdInspector(std::function<void(std::optional<AdError>)> onClosed) {
    ++inspectorOpens;
    // Copied now, so the report does not depend on later changes to the field.
    std::optional<AdError> error = inspectorError;
    engine_.PostToMainThread([error, onClosed = std::move(onClosed)] {
        if (onClosed) onClosed(error);
    });
}

void LocalFullScreenAd::Show(std::function<void(const Reward&)> onReward) {
    LocalAds::Format& f = ads_.settings(format_);
    // A refused show is only counted: it raises no event and drops onReward. A second Show on the
    // same ad ends here, because shown_ is never reset.
    if (!CanShowAd()) {
        ++f.refusedShows;
        return;
    }
    shown_ = true;
    ++f.shows;
    const LocalAds::ShowOutcome outcome = f.show;
    // The ad is already used up and counted as shown, but neither an event nor the reward will
    // follow.
    if (outcome == LocalAds::ShowOutcome::NoReport) return;
    const bool rewards = format_ == AdFormat::Rewarded || format_ == AdFormat::RewardedInterstitial;
    std::weak_ptr<LocalFullScreenAd> weak = weak_from_this();
    ads_.engine().PostToMainThread([weak, outcome, rewards, onReward = std::move(onReward)] {
        // Locking also keeps the ad alive while its handlers run, even if one of them releases the
        // last outside reference.
        std::shared_ptr<LocalFullScreenAd> ad = weak.lock();
        if (!ad || ad->destroyed()) return;
        if (outcome == LocalAds::ShowOutcome::FailToShow) {
            Raise(ad->OnAdFullScreenContentFailed, AdError{0, "The ad failed to show full screen"});
            return;
        }
        Raise(ad->OnAdFullScreenContentOpened);
        // The reward falls between opened and closed, so a closed handler can already see it
        // granted.
        if (rewards && onReward) onReward(Reward{"coins", 1});
        Raise(ad->OnAdFullScreenContentClosed);
    });
}

void LocalBanner::LoadAd(const AdRequest& request) {
    LocalAds::Format& f = ads_.banner;
    ++f.loads;
    ads_.lastRequest = request;
    const bool fills = ads_.Fills(AdFormat::Banner);
    // Banner failure handlers take an error by reference and cannot be given "none", so a cleared
    // loadError falls back to code 3 here.
    const AdError error = ads_.FailureError().value_or(AdError{3, "No fill"});
    std::weak_ptr<LocalBanner> weak = weak_from_this();
    ads_.engine().PostToMainThread([weak, fills, error] {
        std::shared_ptr<LocalBanner> banner = weak.lock();
        if (!banner || banner->destroyed()) return;
        // Set before the handlers run and rewritten by each load, so a failed reload makes the
        // banner untappable again.
        banner->loaded_ = fills;
        if (fills)
            Raise(banner->OnBannerAdLoaded);
        else
            Raise(banner->OnBannerAdLoadFailed, error);
    });
}

void LocalBanner::Tap() {
    std::weak_ptr<LocalBanner> weak = weak_from_this();
    ads_.engine().PostToMainThread([weak] {
        std::shared_ptr<LocalBanner> banner = weak.lock();
        // The loaded state is read when the task runs, not when Tap is called.
        if (!banner || banner->destroyed() || !banner->loaded_) return;
        Raise(banner->OnAdImpressionRecorded);
        Raise(banner->OnAdClicked);
        Raise(banner->OnAdPaid, AdValue{"USD", 1000});
        Raise(banner->OnAdFullScreenContentOpened);
        Raise(banner->OnAdFullScreenContentClosed);
    });
}

}  // namespace sdk
