#pragma once
// The game's view of a mobile ads SDK: five ad formats, the ad inspector and a main-thread executor.
// The game reaches it only through sdk::AdsOf(engine); which backend answers (the local stand-in, or a
// phone's ads SDK) is decided where the app is put together. docs/sdk.md says what a real backend takes.
//
// Contract every backend keeps, and the game relies on:
// - a load completes exactly once; with main-thread delivery on, every completion and every ad event
//   runs on the main thread in a later frame tick, never inside the call that caused it;
// - after each Show() of a full-screen ad exactly one of "closed" (after "opened") or "failed" arrives,
//   unless the ad layer itself never answers;
// - event lists are plain handler lists: every handler added stays, and each runs once per event.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace sdk {

struct AdError {
    int32_t code = 0;
    std::string message;
};

struct AdRequest {
    std::vector<std::string> keywords;
};

struct Reward {
    std::string type;
    double amount = 0;
};

// What a paid impression earned.
struct AdValue {
    std::string currencyCode;
    int64_t valueMicros = 0;
};

enum class AdFormat { Banner, Interstitial, Rewarded, RewardedInterstitial, AppOpen };
const char* AdFormatName(AdFormat format);

enum class ScreenOrientation { Portrait, Landscape };

// Where the app is, as the SDK's app-state notifications tell it.
enum class AppState { Background, Foreground };
const char* AppStateName(AppState state);
enum class AdPosition { Top, Bottom };

// A banner's size in density-independent pixels; Standard() is the common 320x50 banner.
struct AdSize {
    int width = 320;
    int height = 50;
    static AdSize Standard() { return {320, 50}; }
};

// An interstitial, rewarded, rewarded-interstitial or app-open ad. The game holds it by shared_ptr; a
// destroyed ad can no longer be shown and raises no further events.
class FullScreenAd {
  public:
    virtual ~FullScreenAd() = default;

    std::vector<std::function<void()>> OnAdFullScreenContentOpened;
    std::vector<std::function<void()>> OnAdFullScreenContentClosed;
    std::vector<std::function<void(const AdError&)>> OnAdFullScreenContentFailed;

    virtual AdFormat format() const = 0;
    virtual bool CanShowAd() const = 0;
    // Shows the ad; its events follow in a later frame tick. onReward runs when a rewarded format grants.
    virtual void Show(std::function<void(const Reward&)> onReward = {}) = 0;
    virtual void Destroy() = 0;
    virtual bool destroyed() const = 0;
};

// A banner docked at the top or bottom of the screen.
class BannerView {
  public:
    virtual ~BannerView() = default;

    std::vector<std::function<void()>> OnBannerAdLoaded;
    std::vector<std::function<void(const AdError&)>> OnBannerAdLoadFailed;
    std::vector<std::function<void()>> OnAdImpressionRecorded;
    std::vector<std::function<void()>> OnAdClicked;
    std::vector<std::function<void()>> OnAdFullScreenContentOpened;
    std::vector<std::function<void()>> OnAdFullScreenContentClosed;
    std::vector<std::function<void(const AdValue&)>> OnAdPaid;

    virtual void LoadAd(const AdRequest& request) = 0;
    virtual void Destroy() = 0;
    virtual bool destroyed() const = 0;
};

// Completes a load with an ad, or with an error, or (a faulty SDK answer) with neither.
using LoadCallback = std::function<void(std::shared_ptr<FullScreenAd>, std::optional<AdError>)>;

class MobileAds {
  public:
    virtual ~MobileAds() = default;

    // Starts the SDK; onComplete runs once it is ready (the game passes an empty one).
    virtual void Initialize(std::function<void()> onComplete) = 0;
    // With this on, load completions and ad events are delivered on the main thread.
    virtual void SetDeliverEventsOnMainThread(bool on) = 0;

    // Loads an interstitial, rewarded or rewarded-interstitial ad of the unit.
    virtual void Load(AdFormat format, const std::string& adUnit, const AdRequest& request,
                      LoadCallback callback) = 0;
    // Loads an app-open ad of the unit for the given orientation.
    virtual void LoadAppOpen(const std::string& adUnit, ScreenOrientation orientation,
                             const AdRequest& request, LoadCallback callback) = 0;
    // Creates a banner (not loaded yet) of the unit.
    virtual std::shared_ptr<BannerView> CreateBanner(const std::string& adUnit, AdSize size,
                                                     AdPosition position) = 0;
    // Opens the SDK's ad inspector; onClosed gets the error that kept it from opening, or none.
    virtual void OpenAdInspector(std::function<void(std::optional<AdError>)> onClosed) = 0;
    // The SDK's main-thread executor: runs the action on the main thread in the next frame tick.
    virtual void RunOnMainThread(std::function<void()> action) = 0;
};

}  // namespace sdk
