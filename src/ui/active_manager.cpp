/*
 * Applies the icon set of each active popup root on every frame, so the switch holds for as long
 * as the popup is open, and refreshes the key label along with it.
 */
#include "ui/active_manager.h"

#include "platform/core/engine.h"
#include "ui/hud.h"

void ActiveManager::OnEnable() {
    mainScreenManager = engine().FindObjectOfType<MainScreenManager>();
}

void ActiveManager::UpdateActiveState() {
    for (const auto& screen : activeScreens) {
        const engine::SceneObject* root = screen.get();
        if (!IsActive(root)) continue;
        if (root->name() == "Result") {
            SetActive(true, {HomeIcon, KeyIcon, CoinIcon});
        } else if (root->name() == "Bonus") {
            SetActive(true, {KeyIcon, CoinIcon});
            SetActive(false, {HomeIcon});
        } else {
            // Under another name the root leaves the icons and the key label as they are.
            continue;
        }
        if (MainScreenManager* keys = mainScreenManager.get()) keys->getCurrentKey();
        SetActive(false, {ReplayIcon, ShowLevelIngame});
    }
}
