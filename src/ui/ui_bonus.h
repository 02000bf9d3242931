#pragma once
// The bonus-chest popup, shown instead of the result popup on a win that brings the key counter to three.
// The player opens a number of chests (each pays its own random coin amount, again on every tap while
// picks remain), may once buy more picks, and leaves with continue or close. Leaving pays the chest coins,
// shows the ordinary won result popup with the level's stars and coins, takes three keys from the saved
// counter, and commits all of it to disk at once, so that a kill can neither repay nor bring the popup back.
#include <cstdint>

#include "platform/core/component.h"
#include "platform/core/handle.h"
#include "platform/core/scene_object.h"
#include "platform/ui/button.h"
#include "platform/ui/text.h"

class PopupController;

class UIBonus : public engine::Component {
  public:
    engine::Handle<engine::SceneObject> selectCheses;    // shown while chests may still be opened
    engine::Handle<engine::SceneObject> selectedCheses;  // shown once every pick is used
    engine::Handle<engine::Button> buttonMoreCheses;
    engine::Handle<engine::Button> buttonContinute;
    engine::Handle<engine::Button> buttonCloseBonus;  // the same as continue
    int32_t totalBonusChest = 3;                      // picks allowed; raised by the more-chests button
    int32_t moreBonusChests = 2;                      // picks the more-chests button adds
    // Optional: shows the coins won from chests so far ("+120").
    engine::Handle<engine::Text> totalCoinText;

    engine::Handle<PopupController> _popupController;
    int32_t _stars = 0;
    int32_t _coins = 0;
    int32_t _countClick = 0;
    int32_t totalCoinBonus = 0;

    int32_t TotalBonusChest() const { return totalBonusChest; }
    void SetTotalBonusChest(int32_t value) { totalBonusChest = value; }
    int32_t CountClick() const { return _countClick; }
    void SetCountClick(int32_t value) { _countClick = value; }
    int32_t TotalCoinBonus() const { return totalCoinBonus; }
    void SetTotalCoinBonus(int32_t value);

    void Init(int32_t stars, int32_t coins, PopupController* popupController);

    // First showing: the select group, and the three buttons wired.
    void OnEnable() override;
    // Pays the chest coins into the saved total, once per popup.
    void OnDisable() override;

    void SetActiveSelectCheses(bool selectChesesActive, bool selectedChesesActive);
    void ActionMoreCheses();
    void ActionContinute();

    // True once the popup was left (continue or close).
    bool Left() const { return left_; }

  private:
    void TakeKeys();

    bool wired_ = false;
    bool paid_ = false;
    bool left_ = false;
};
