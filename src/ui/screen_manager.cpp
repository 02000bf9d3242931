#include "ui/screen_manager.h"

#include "level/map_manager.h"
#include "outcome/decimal.h"
#include "platform/prefs/data_prefs.h"

void ScreenManager::OnEnable() {
    keyMapIndex = DataPrefs::LoadData("current_map_index");
    currentMapIndex = ParseDecimalInt32(keyMapIndex).value_or(0);
    _mapManager = engine().FindObjectOfType<::MapManager>();
}

void ScreenManager::ShowUIResult(bool isWin, int32_t star, int32_t coin) {
    if (auto* journal = engine().module<ResultJournal>())
        journal->entries.push_back({isWin, star, coin, engine().clock().frameCount()});
}
