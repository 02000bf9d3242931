#pragma once
// Switches the header icons while a popup is open: the result popup shows home, keys and coins; the bonus
// popup keys and coins. The replay icon and the level label go. Nothing switches them back: the next
// level scene starts with its own HUD.
#include <initializer_list>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/handle.h"
#include "platform/core/scene_object.h"

class MainScreenManager;

class ActiveManager : public engine::Component {
  public:
    engine::Handle<engine::SceneObject> HomeIcon;
    engine::Handle<engine::SceneObject> ReplayIcon;
    engine::Handle<engine::SceneObject> KeyIcon;
    engine::Handle<engine::SceneObject> CoinIcon;
    engine::Handle<engine::SceneObject> ShowLevelIngame;
    // Popup roots to watch, told apart by their names "Result" and "Bonus".
    std::vector<engine::Handle<engine::SceneObject>> activeScreens;
    engine::Handle<MainScreenManager> mainScreenManager;

    void OnEnable() override;
    void Update() override { UpdateActiveState(); }

    void UpdateActiveState();
    static bool IsActive(const engine::SceneObject* obj) { return obj && obj->activeInHierarchy(); }
    static void SetActive(bool isActive, std::initializer_list<engine::Handle<engine::SceneObject>> objs) {
        for (const auto& h : objs)
            if (engine::SceneObject* o = h.get()) o->SetActive(isActive);
    }
};
