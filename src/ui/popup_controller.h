#pragma once
// The popups of a level scene: the result popup, the bonus popup, the offline notice for the rewarded ad
// and the background behind them; the load actions that the result popup's load button runs; the
// interstitial cadence; and the rewarded-ad coin boost.
//
// When the rewarded ad can never play (no ad manager, no ad ready to show, or an ad layer that does not
// open the ad within kAdOpenTimeoutSeconds), the boost is withdrawn: the popup comes back without the
// wheel and the ad button, with its load button usable, so the player goes on with the level's coins.
#include <cstdint>
#include <string_view>

#include "platform/core/component.h"
#include "platform/core/handle.h"
#include "platform/core/scene_object.h"
#include "platform/ui/button.h"

#include "outcome/level_round.h"

namespace engine {
class Engine;
class Image;
}  // namespace engine

class RewardManager;
class UIResult;

class PopupController : public engine::Component {
  public:
    // How long a requested rewarded ad may take to open before the boost is withdrawn (real seconds).
    static constexpr double kAdOpenTimeoutSeconds = 3.0;
    // Coins that the count-up adds one by one after a boost.
    static constexpr int32_t kCountUpCoins = 10;

    engine::Handle<engine::SceneObject> result;
    engine::Handle<engine::SceneObject> bonus;
    engine::Handle<engine::SceneObject> informAd;
    engine::Handle<RewardManager> rewardManager;
    // The last coin correction applied by the boost.
    int32_t totalCoinsCollect = 0;
    engine::Handle<engine::Image> bgImg;
    // What the load button runs; add and remove with AddListener and RemoveListener.
    engine::ClickEvent actionLoadGameEvent;

    void OnEnable() override;

    void ShowPopupResult(bool isWin, int32_t star, int32_t coin);
    void ShowPopupBonus(int32_t stars, int32_t coins);
    // The result popup's line naming why the level was lost; None hides it.
    void ShowLossCause(LossCause cause);
    void HiddenPopupResult();
    void ShowPopupInformAd(bool isActive);
    void actionLoadNewGame();
    void ActionCollectionCoinAndLoadGame(int32_t boosterCoin, int32_t coinCollected);
    // Timed routine: the HUD coin total refreshes after 2.6 s, the load actions run after 3 s.
    engine::Routine ActionReloadGame();
    void ReloadGame();
    engine::Routine waitingToAddCoin();

    // True while a boost waits for its rewarded ad.
    bool boostPending() const { return !boostSettled_; }

  private:
    UIResult* ResultUI() const;
    void OnBoostClicked(int32_t coin);
    void BoostContinuation(int32_t coin);
    void WithdrawBoost(std::string_view why);
    engine::Routine WatchRewardedAd();
    void SetResultShown(bool canvasOn, bool buttonsOn);

    bool boostSettled_ = true;
    int loadListener_ = 0;
    int boostListener_ = 0;
};

// Clicks a button of the shown result popup at once, for tests of the popup's actions: "load" (the load
// button) or "boost" (the ad button). Scripts press buttons through the touch input instead. False, with a
// warning, when that button is not shown or not interactable, or the name is neither.
bool PressResultPopupButton(engine::Engine& engine, std::string_view which);
