#pragma once
// The coin count-up after a rewarded boost: a pile of coins pops out, the coins fly to the HUD coin
// counter one after another, and each arrival adds one coin to the saved total and refreshes the HUD.
#include <cstdint>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/handle.h"
#include "platform/core/math.h"
#include "platform/core/scene_object.h"

namespace engine {
class Text;
}

class PopupController;

class RewardManager : public engine::Component {
  public:
    static constexpr int32_t kDefaultCoinsAmount = 10;

    // Parent of the coin images; inactive until a count-up starts. Anchored position (0, 0) of a coin is
    // the counter.
    engine::Handle<engine::SceneObject> pileOfCoins;
    // The HUD coin counter; the first child of its parent is the icon that pulses.
    engine::Handle<engine::Text> counter;
    std::vector<engine::Vec2> initialPos;
    std::vector<float> initialRotation;  // degrees about z
    engine::Handle<PopupController> popupController;
    int32_t coinsAmount = 0;

    void Awake() override;
    // Records each coin's anchored position and rotation.
    void OnEnable() override;

    // Starts the count-up and returns at once.
    void CountCoins();
    void CountCoinOnComplete();
    int32_t GetCoinValue() const;
    void Reset();

    // Coins of this count-up that have arrived.
    int32_t arrivedCoins() const { return arrived_; }

  private:
    engine::Routine CountCoinsTask();
    int32_t arrived_ = 0;
};
