/*
 * Turns a level's result report into a popup, a saved result and an armed load button. A report is
 * written to the journal at once, then a delayed routine shows the popup, tears the level down
 * and, for a win, commits the progress. PopupController's load event later calls NextLevel or
 * ReloadGame here. Several reports may be waiting together: the first routine to wake stops the
 * others through DesTroyGamePlay, so one result is shown.
 */
#include "ui/screen_manager.h"

#include <fmt/format.h>

#include <optional>
#include <utility>

#include "audio/audio_manager.h"
#include "effects/particle_manager.h"
#include "level/map_manager.h"
#include "level/next_level_preparation.h"
#include "outcome/map_result.h"
#include "platform/core/log.h"
#include "platform/core/scene_object.h"
#include "platform/prefs/prefs_store.h"
#include "progress/util/saved_entries.h"
#include "services/analytics.h"
#include "services/play_duration.h"
#include "ui/popup_controller.h"

namespace {

void PlaySound(const char* name) {
    // Without an AudioManager the sound is skipped and the flow goes on.
    if (AudioManager* audio = AudioManager::Instance()) audio->Play(name);
}

}  // namespace

void ScreenManager::OnEnable() {
    _mapManager = engine().FindObjectOfType<::MapManager>();
    if (PopupController* popups = popupController.get()) popups->HiddenPopupResult();
    keyMapIndex = Util::SavedEntries::CurrentMapIndexText();
    // Read once per enable and not updated by the win's save, so the events sent after
    // setCurrentMapIndex still name the level that was played.
    currentMapIndex = Util::SavedEntries::CurrentMapIndex();
}

void ScreenManager::ShowUIResult(bool isWin, int32_t star, int32_t coin, LossCause cause) {
    // A loss is shown with the event that decided the level, the round's first loss; the reporter's own
    // cause stands when the round knows none.
    if (::MapManager* map = _mapManager.get(); map && !isWin)
        if (LossCause deciding = map->Round().FirstLossCause(); deciding != LossCause::None) cause = deciding;
    if (isWin) cause = LossCause::None;
    // Recorded at report time, so the journal also holds reports whose popup is never reached.
    if (auto* journal = engine().module<ResultJournal>())
        journal->entries.push_back({isWin, star, coin, engine().clock().frameCount(), cause});
    StartRoutine(ShowUIResultRoutine(isWin, star, coin, cause));
}

void ScreenManager::ShowUIBonus(int32_t stars, int32_t coins) {
    if (auto* journal = engine().module<ResultJournal>())
        journal->entries.push_back({true, stars, coins, engine().clock().frameCount()});
    // The bonus waits longer than a plain result. A bonus reported at 0 s is due at 1.5 s, so a
    // loss reported at 0.3 s, due at 1.3 s, is shown in its place.
    StartRoutine(ShowUIBonusRoutine(stars, coins));
}

engine::Routine ScreenManager::ShowUIResultRoutine(bool isWin, int32_t star, int32_t coin, LossCause cause) {
    co_await engine::Wait(kResultDelaySeconds);
    PopupController* popups = popupController.get();
    if (!popups) {
        engine::Debug::LogError(
            "ScreenManager: no PopupController in the scene; the result popup cannot be shown");
        co_return;
    }
    // A win's coins (awarded by the popup), next level index and keys (counted when the level was won)
    // reach the disk in one commit: a save that fails part-way can never pay a level's coins twice.
    std::optional<engine::PrefsTransaction> winSave;
    // Has to open before ShowPopupResult, which pays the coins. The optional stays empty for a
    // loss, which commits nothing here.
    if (isWin) winSave.emplace();
    popups->ShowPopupResult(isWin, star, coin);
    // Called for a win as well, with None, so that no cause line is shown.
    popups->ShowLossCause(isWin ? LossCause::None : cause);
    DesTroyGamePlay();  // ends this routine at its next wait: the steps below still run
    ParticleManager::DestroyParticleWinSystems();
    if (isWin) {
        if (::MapManager* map = _mapManager.get()) map->setCurrentMapIndex();
        // The exchange sets winKeys_ to 0, so the same keys cannot be added by a later win.
        MapResult::AddWonKeys(std::exchange(winKeys_, 0));
        winSave->Commit();
        PlaySound("winSfx");
        SendLevelEvent("total_success", "success");
    } else {
        PlaySound("loseSfx");
        SendLevelEvent("total_fail", "failure");
    }
    if (PlayDuration* duration = PlayDuration::Instance()) duration->EndPlayingTime(isWin);
    ArmLoadAction(isWin);
}

engine::Routine ScreenManager::ShowUIBonusRoutine(int32_t stars, int32_t coins) {
    co_await engine::Wait(kBonusDelaySeconds);
    PopupController* popups = popupController.get();
    if (!popups) {
        engine::Debug::LogError(
            "ScreenManager: no PopupController in the scene; the bonus popup cannot be shown");
        co_return;
    }
    PlaySound("winSfx");
    // Opened before ShowPopupBonus because, in a scene without a bonus popup, that call falls back
    // to the result popup and pays the coins; they then share this commit.
    engine::PrefsTransaction winSave;  // the next level index and the keys together
    popups->ShowPopupBonus(stars, coins);
    if (::MapManager* map = _mapManager.get()) map->setCurrentMapIndex();
    MapResult::AddWonKeys(std::exchange(winKeys_, 0));
    winSave.Commit();
    ArmLoadAction(true);
    DesTroyGamePlay();
}

// In both win routines this comes after setCurrentMapIndex, so the preparation starts once the map
// has moved on.
void ScreenManager::ArmLoadAction(bool isWin) {
    PopupController* popups = popupController.get();
    if (!popups) return;
    // The level the button leads to gets ready while the popup shows.
    if (::MapManager* map = _mapManager.get()) PrepareNextLevel(*map);
    engine::Handle<ScreenManager> self(this);
    if (isWin) {
        // Removing the earlier subscription keeps a repeated arming from running the action twice
        // on one press.
        popups->actionLoadGameEvent.RemoveListener(nextLevelListener_);
        nextLevelListener_ = popups->actionLoadGameEvent.AddListener([self] {
            if (ScreenManager* s = self.get()) s->NextLevel();
        });
    } else {
        popups->actionLoadGameEvent.RemoveListener(reloadListener_);
        reloadListener_ = popups->actionLoadGameEvent.AddListener([self] {
            if (ScreenManager* s = self.get()) s->ReloadGame();
        });
    }
}

void ScreenManager::NextLevel() {
    // The same call as after a loss; the difference is that the win has already moved the map
    // index on.
    if (::MapManager* map = _mapManager.get()) map->ReloadGame();
    PopupController* popups = popupController.get();
    if (!popups) return;
    popups->HiddenPopupResult();
    // Unsubscribed after use, so a later popup in this scene starts without this action until it
    // is armed again.
    popups->actionLoadGameEvent.RemoveListener(nextLevelListener_);
}

void ScreenManager::ReloadGame() {
    if (::MapManager* map = _mapManager.get()) map->ReloadGame();
    if (PopupController* popups = popupController.get()) {
        popups->HiddenPopupResult();
        popups->actionLoadGameEvent.RemoveListener(reloadListener_);
    }
    Analytics::Send(engine(), "level_reload", "total_reload", fmt::format("level_{}", currentMapIndex + 1));
}

// Also cancels reports still waiting for their delay. Timers that PopupController started belong
// to another component and keep running.
void ScreenManager::DesTroyGamePlay() {
    if (::MapManager* map = _mapManager.get()) map->DestroyMap();
    StopAllRoutines();
}

// A null object is accepted and only logged.
void ScreenManager::DestroyObject(engine::SceneObject* obj) {
    if (obj)
        engine().Destroy(*obj);
    else
        engine::Debug::Log("Can't find object");
}

void ScreenManager::SendLevelEvent(const char* parameter, const char* value) {
    // The index counts from zero and the event name from one, so index 0 is sent as "level_1".
    Analytics::Send(engine(), fmt::format("level_{}", currentMapIndex + 1), parameter, std::string(value));
}
