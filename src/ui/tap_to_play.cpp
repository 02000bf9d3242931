/*
 * Splits the level load in two: enabling the control starts it, and the tap lets the scene
 * activate.
 */
#include "ui/tap_to_play.h"

#include "level/map_manager.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "progress/player_manager.h"
#include "progress/util/saved_entries.h"

void TapToPlay::OnEnable() {
    async = engine().LoadSceneAsync(MapManager::kLevelScene);
    async->SetAllowSceneActivation(false);
}

void TapToPlay::LoadSceneInGame() {
    // Without a pending load, as when OnEnable has not run, the scene is requested directly.
    if (async)
        async->SetAllowSceneActivation(true);
    else
        engine().LoadScene(MapManager::kLevelScene);
    // The menu is replaced only after this frame, so the garage can still be read here.
    if (PlayerManager* garage = _playerManager.get())
        Util::SavedEntries::SetPlayerSelected(garage->SelectedOption());
    else
        engine::Debug::LogWarning("TapToPlay: no garage (PlayerManager) set; playing the saved vehicle kind");
}
