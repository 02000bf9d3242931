#pragma once
// The screen flow of a level play: it takes every result report (a level can be reported lost more than
// once, and both won and lost) and leads on to the result popup.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/engine.h"
#include "platform/core/handle.h"

class MapManager;

// Every result report of an app run, in order; an engine module so that it outlives scene loads.
// Headless runs and tests read it.
class ResultJournal : public engine::EngineModule {
public:
    struct Entry {
        bool isWin = false;
        int32_t stars = 0;
        int32_t coins = 0;
        long long frame = 0;
    };
    std::vector<Entry> entries;
};

class ScreenManager : public engine::Component {
public:
    std::string keyMapIndex;
    int32_t currentMapIndex = 0;

    void OnEnable() override;

    // Reports a result; a loss passes star and coin -1.
    void ShowUIResult(bool isWin, int32_t star, int32_t coin);

    ::MapManager* MapManager() const { return _mapManager.get(); }

private:
    engine::Handle<::MapManager> _mapManager;
};
