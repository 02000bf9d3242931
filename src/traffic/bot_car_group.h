#pragma once
// Spawns the level's bots once, at the end of the first frame after it becomes active: each under one
// new object "BotCarGroup", which the level loader keeps (and deactivates when the level is torn down).
#include <vector>

#include "platform/core/component.h"
#include "platform/core/handle.h"
#include "platform/core/routine.h"
#include "traffic/bot_car_data.h"

class MapManager;

class BotCarGroup : public engine::Component {
  public:
    std::vector<BotCarData> botCarDataList;  // authored

    void OnEnable() override;
    engine::Routine InitializeBot();

  private:
    engine::Handle<MapManager> _mapManager;
};

// The bot routes of a built level: one record per object of class "BotRoute" under the level root, in
// hierarchy order, its waypoints the route object's children. A template name that is not registered
// is logged with the level file and object id, and gives a record without a template (skipped at spawn).
std::vector<BotCarData> BotCarDataFromLevel(const engine::SceneObject& levelRoot);
