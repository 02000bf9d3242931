#pragma once
// The screen flow of a level play: it takes every result report (a level can be reported lost more than
// once, and both won and lost) and leads on to the result popup. One second after the report (1.5 s for
// the bonus popup) it shows the popup, tears the level down, saves the next level index on a win, plays
// the win or lose sound, reports the outcome and arms the popup's load button: the next level after a
// win, the same level again after a loss.
#include <cstdint>
#include <string>
#include <vector>

#include "outcome/level_round.h"
#include "platform/core/component.h"
#include "platform/core/engine.h"
#include "platform/core/handle.h"
#include "platform/core/routine.h"

namespace engine {
class SceneObject;
}

class MapManager;
class PopupController;

// Every result report of an app run, in order; an engine module so that it outlives scene loads.
// Headless runs and tests read it.
class ResultJournal : public engine::EngineModule {
  public:
    struct Entry {
        bool isWin = false;
        int32_t stars = 0;
        int32_t coins = 0;
        long long frame = 0;
        LossCause cause = LossCause::None;
    };
    std::vector<Entry> entries;
};

class ScreenManager : public engine::Component {
  public:
    static constexpr double kResultDelaySeconds = 1.0;
    static constexpr double kBonusDelaySeconds = 1.5;

    engine::Handle<PopupController> popupController;
    std::string keyMapIndex;
    int32_t currentMapIndex = 0;

    // Finds the level loader, hides the popups and reads the level index.
    void OnEnable() override;

    // A loss carries the cause that decided it to the popup's cause line.
    engine::Routine ShowUIResultRoutine(bool isWin, int32_t star, int32_t coin,
                                        LossCause cause = LossCause::None);
    engine::Routine ShowUIBonusRoutine(int32_t stars, int32_t coins);
    // Reports a result; a loss passes star and coin -1.
    void ShowUIResult(bool isWin, int32_t star, int32_t coin, LossCause cause = LossCause::None);
    // Reports a win that earned the bonus popup.
    void ShowUIBonus(int32_t stars, int32_t coins);
    // The keys a win brought: added to the saved count by the win's commit, when its popup shows.
    void CountKeysOfWin(int32_t keys) { winKeys_ = keys; }
    // The load actions: the next level after a win, a replay after a loss.
    void NextLevel();
    void ReloadGame();
    // Tears the level down and ends this object's timed routines.
    void DesTroyGamePlay();
    void DestroyObject(engine::SceneObject* obj);

    ::MapManager* MapManager() const { return _mapManager.get(); }

  private:
    // Subscribes the one load action of the popup's load button.
    void ArmLoadAction(bool isWin);
    void SendLevelEvent(const char* parameter, const char* value);

    engine::Handle<::MapManager> _mapManager;
    int nextLevelListener_ = 0;
    int reloadListener_ = 0;
    int32_t winKeys_ = 0;
};
