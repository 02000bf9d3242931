#pragma once
// The main menu's play control: on activation it loads the level scene in the background, held back;
// a tap releases it and stores the vehicle kind chosen in the garage, which the level then drives.
#include <memory>

#include "platform/core/component.h"
#include "platform/core/handle.h"

namespace engine {
class AsyncOperation;
}
class PlayerManager;

class TapToPlay : public engine::Component {
  public:
    std::shared_ptr<engine::AsyncOperation> async;  // the level scene, activation held back
    engine::Handle<PlayerManager> _playerManager;   // the garage

    void OnEnable() override;
    // Lets the level scene replace the menu after this frame and saves the garage's selection (flushed,
    // so the choice survives a crash in the level). Without a garage the saved selection stays.
    void LoadSceneInGame();
};
