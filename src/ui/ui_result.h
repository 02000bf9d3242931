#pragma once
// The result popup's contents: title and load-button caption for a win or a loss, the stars earned (lit
// one after another), the coins earned, and on a win the multiplier wheel whose swinging arrow sets the
// boosted coin amount offered for watching a rewarded ad. The screen flow (PopupController) opens the
// popup, wires its buttons and pays the coins.
#include <cstdint>
#include <vector>

#include "outcome/level_round.h"
#include "platform/assets/sprite.h"
#include "platform/core/component.h"
#include "platform/core/handle.h"
#include "platform/core/scene_object.h"

namespace engine {
class Button;
class Image;
class Text;
}  // namespace engine

class UIResult : public engine::Component {
  public:
    static constexpr int32_t kFirstBoosterValue = 2;
    // Steps of the star reveal, in milliseconds.
    static constexpr int kStarDelayMs = 300;

    engine::Handle<engine::Text> titleResult;
    engine::Handle<engine::Text> textActionLoadLevel;
    engine::Handle<engine::Text> textCollectionCoin;
    std::vector<engine::Sprite> starActives;  // the lit star artwork, one per slot
    std::vector<engine::Handle<engine::Image>> listStarUIResult;
    engine::Handle<engine::Text> coinText;
    engine::Handle<engine::SceneObject> groupCoin;
    engine::Handle<engine::Button> actionLoadGame;
    engine::Handle<engine::Button> actionCollectionCoinAndLoadGame;
    // The wheel's arrow; its local rotation about z picks the multiplier.
    engine::Handle<engine::SceneObject> ArrowTransform;
    engine::Handle<engine::SceneObject> BoosterGroup;
    engine::Handle<engine::SceneObject> buttonADS;
    engine::Handle<engine::SceneObject> wheelRewardedBoost;
    engine::Handle<engine::SceneObject> imageCharacterLose;
    engine::Handle<engine::Text> textLossCause;  // one line under a loss naming its cause
    int32_t currentCoin = 0;
    int32_t currentBoosterValue = 0;
    int32_t currentBoosterCoin = 0;

    engine::Button* ActionLoadGame() const { return actionLoadGame.get(); }
    engine::Button* ActionCollectionCoinAndLoadGame() const { return actionCollectionCoinAndLoadGame.get(); }
    int32_t CurrentBoosterCoin() const { return currentBoosterCoin; }

    // The multiplier wheel, every late frame tick while the popup is shown.
    void LateUpdate() override;

    void ActiveResult(bool isWin, int32_t star, int32_t coin);
    void SetText(bool isWin);
    // Shows the line for a loss's cause, or hides it (a win, or no cause known).
    void SetLossCause(LossCause cause);
    // Lights the first `star` slots, one every 300 ms; returns at once.
    void ShowStar(int32_t star);
    void SetCoinCurrency(int32_t coin);
    void SetCollectionCoin(int32_t coin, int32_t value);
    void hideBoostADS();
    void hideRewardBoost();

    // The multiplier for an arrow angle (degrees), or `previous` at exactly 31 degrees.
    static int32_t MultiplierForAngle(float degrees, int32_t previous);

  private:
    engine::Routine ShowStarTask(int32_t star);
};
