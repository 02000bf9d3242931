#pragma once
// The bonus-chest popup's hand-over: the screen flow gives it the popup controller and the won level's
// stars and coins before it activates the popup. The chests themselves are not built yet; a scene without
// a bonus popup shows the won result popup instead (PopupController::ShowPopupBonus).
#include <cstdint>

#include "platform/core/component.h"
#include "platform/core/handle.h"

class PopupController;

class UIBonus : public engine::Component {
  public:
    engine::Handle<PopupController> _popupController;
    int32_t _stars = 0;
    int32_t _coins = 0;

    void Init(int32_t stars, int32_t coins, PopupController* popupController) {
        _stars = stars;
        _coins = coins;
        _popupController = popupController;
    }
};
