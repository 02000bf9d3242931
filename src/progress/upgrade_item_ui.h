#pragma once
// A stat row of an upgrade list: its title with the level, the value now and next, the price, and the
// hearts of the health row. UpgradeView is the list's marker and has no behaviour.
#include <cstdint>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/handle.h"
#include "progress/collection/progress_types.h"

namespace engine {
class Image;
class Text;
}  // namespace engine

class UpgradeItemUI : public engine::Component {
  public:
    engine::Handle<engine::Text> title;
    engine::Handle<engine::Text> currentPoint;
    engine::Handle<engine::Text> nextPoint;
    engine::Handle<engine::Text> upgradePrice;
    std::vector<engine::Handle<engine::Image>> healthImage;

    // "Health LV2", the point now and after one step ("%" after Speed and Earning), and the price.
    void SetDataUI(Collection::StatsType stats, int32_t level, int32_t point, int32_t price);
};

class UpgradeView : public engine::Component {};
