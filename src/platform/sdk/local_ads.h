#pragma once
// The local ads backend: every format loads and shows without a network or an ad server. It keeps the
// contract of mobile_ads.h: a load completes once, on the main thread in the next frame tick; a shown ad
// "plays" for no time at all and opens and closes in the frame after the show. It records what it was
// asked, for tests and the headless report, and its answers are set by the fields below (the command
// line's --ads and --offline set them through SetMode and offline).
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/engine.h"
#include "platform/sdk/mobile_ads.h"

namespace sdk {

class LocalBanner;

class LocalAds : public engine::EngineModule, public MobileAds {
  public:
    // What a shown ad reports: a normal close, a failure to show full screen, or nothing at all (an ad
    // layer that never answers).
    enum class ShowOutcome { Close, FailToShow, NoReport };
    // The command line's ad behaviours: everything fills and closes; nothing fills; ads load but a shown
    // one never opens or reports back.
    enum class Mode { Ok, NoFill, NeverOpens };
    static std::optional<Mode> ParseMode(std::string_view text);

    struct Format {
        bool fills = true;
        ShowOutcome show = ShowOutcome::Close;
        int loads = 0;  // what happened
        int shows = 0;
        int refusedShows = 0;  // Show() on an ad that could not be shown (a real SDK may fail hard)
        std::string lastAdUnit;
    };

    explicit LocalAds(engine::Engine& engine) : engine_(engine) {}

    Format banner, interstitial, rewarded, rewardedInterstitial, appOpen;
    // A load that does not fill reports this error; without one it completes with neither ad nor error.
    std::optional<AdError> loadError = AdError{3, "No fill"};
    // Without a network every load fails with this error.
    bool offline = false;
    AdError networkError{2, "Network error"};
    bool canShow = true;
    // What the inspector reports when it closes; none means it opened.
    std::optional<AdError> inspectorError;

    // What was asked.
    bool initialized = false;
    bool deliversOnMainThread = false;
    int inspectorOpens = 0;
    std::optional<ScreenOrientation> lastAppOpenOrientation;
    AdRequest lastRequest;

    void SetMode(Mode mode);
    Format& settings(AdFormat format);
    // The banner created last, if it still exists.
    std::shared_ptr<LocalBanner> lastBanner() const { return lastBanner_.lock(); }

    void Initialize(std::function<void()> onComplete) override;
    void SetDeliverEventsOnMainThread(bool on) override { deliversOnMainThread = on; }
    void Load(AdFormat format, const std::string& adUnit, const AdRequest& request,
              LoadCallback callback) override;
    void LoadAppOpen(const std::string& adUnit, ScreenOrientation orientation, const AdRequest& request,
                     LoadCallback callback) override;
    std::shared_ptr<BannerView> CreateBanner(const std::string& adUnit, AdSize size,
                                             AdPosition position) override;
    void OpenAdInspector(std::function<void(std::optional<AdError>)> onClosed) override;
    void RunOnMainThread(std::function<void()> action) override {
        engine_.PostToMainThread(std::move(action));
    }

    engine::Engine& engine() { return engine_; }
    // Whether a load of the format fills now, and the error it reports when it does not.
    bool Fills(AdFormat format);
    std::optional<AdError> FailureError() const {
        return offline ? std::optional<AdError>(networkError) : loadError;
    }

  private:
    engine::Engine& engine_;
    std::weak_ptr<LocalBanner> lastBanner_;
};

class LocalFullScreenAd : public FullScreenAd, public std::enable_shared_from_this<LocalFullScreenAd> {
  public:
    LocalFullScreenAd(LocalAds& ads, AdFormat format) : ads_(ads), format_(format) {}

    AdFormat format() const override { return format_; }
    bool CanShowAd() const override { return !shown_ && !destroyed_ && ads_.canShow; }
    void Show(std::function<void(const Reward&)> onReward = {}) override;
    void Destroy() override { destroyed_ = true; }
    bool destroyed() const override { return destroyed_; }

  private:
    LocalAds& ads_;
    AdFormat format_;
    bool shown_ = false;
    bool destroyed_ = false;
};

class LocalBanner : public BannerView, public std::enable_shared_from_this<LocalBanner> {
  public:
    LocalBanner(LocalAds& ads, AdSize size, AdPosition position)
        : ads_(ads), size_(size), position_(position) {}

    void LoadAd(const AdRequest& request) override;
    void Destroy() override { destroyed_ = true; }
    bool destroyed() const override { return destroyed_; }

    AdSize size() const { return size_; }
    AdPosition position() const { return position_; }
    // A player taps the loaded banner: it records an impression and a click, opens its page full screen,
    // and the player comes back; the events follow in the next frame tick.
    void Tap();

  private:
    LocalAds& ads_;
    AdSize size_;
    AdPosition position_;
    bool loaded_ = false;
    bool destroyed_ = false;
};

}  // namespace sdk
