#pragma once
// A stand-in for the mobile ads SDK: interstitial and rewarded ads that load and show without a network
// or an ad server. It keeps the SDK's contract that the game relies on: a load completes once, on the
// main thread in the next frame tick; after a show exactly one of "closed" or "failed" arrives (after
// "opened" for a close), again on the main thread. A shown ad "plays" for no time at all: it opens and
// closes in the frame after the show.
//
// The MobileAdsStandIn engine module holds the settings that tests and tools flip; an engine without it
// gets the defaults (every request fills, every show closes normally).
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/engine.h"

namespace MobileAds {

struct AdError {
    int32_t code = 0;
    std::string message;
};

struct AdRequest {
    std::vector<std::string> keywords;
};

enum class AdFormat { Interstitial, Rewarded };

// What a shown ad reports: a normal close, a failure to show full screen, or nothing at all (an ad layer
// that never answers).
enum class ShowOutcome { Close, FailToShow, NoReport };

class MobileAdsStandIn : public engine::EngineModule {
  public:
    bool interstitialFills = true;
    bool rewardedFills = true;
    // A load that does not fill reports this error; without one it completes with neither ad nor error.
    std::optional<AdError> loadError = AdError{3, "No fill"};
    bool canShow = true;
    ShowOutcome interstitialShow = ShowOutcome::Close;
    ShowOutcome rewardedShow = ShowOutcome::Close;

    // What happened, for tests and reports.
    int interstitialLoads = 0;
    int rewardedLoads = 0;
    int interstitialShows = 0;
    int rewardedShows = 0;
};

// The settings of an engine: its module, or the defaults.
const MobileAdsStandIn& SettingsOf(engine::Engine& engine);

// An interstitial or rewarded ad. Its events are lists of handlers; every handler added stays.
class FullScreenAd : public std::enable_shared_from_this<FullScreenAd> {
  public:
    FullScreenAd(engine::Engine& engine, AdFormat format) : engine_(engine), format_(format) {}

    std::vector<std::function<void()>> OnAdFullScreenContentOpened;
    std::vector<std::function<void()>> OnAdFullScreenContentClosed;
    std::vector<std::function<void(const AdError&)>> OnAdFullScreenContentFailed;

    AdFormat format() const { return format_; }
    bool CanShowAd() const;
    // Shows the ad; its events follow in the next frame tick. A rewarded ad would grant its reward
    // through onReward; the game ignores it, so the stand-in grants nothing.
    void Show();
    void Destroy() { destroyed_ = true; }
    bool destroyed() const { return destroyed_; }

  private:
    engine::Engine& engine_;
    AdFormat format_;
    bool shown_ = false;
    bool destroyed_ = false;
};

using LoadCallback = std::function<void(std::shared_ptr<FullScreenAd>, std::optional<AdError>)>;

// Loads an ad of the format for the unit; the callback runs once, on the main thread in the next frame.
void Load(engine::Engine& engine, AdFormat format, const std::string& adUnit, const AdRequest& request,
          LoadCallback callback);

}  // namespace MobileAds
