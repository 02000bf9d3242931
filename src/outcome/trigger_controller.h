#pragma once
// The contact rules of one player car. Whenever the car's trigger starts to overlap something, the tag
// of that object decides: pick up a star, coin, key or package; lose a hit point to a bot; be wrecked by
// an obstacle or another player car; sink in water; or arrive at a destination, where the last arrival
// decides whether the level is won. The controller also runs the short effects that make each outcome
// readable: the "-1" label, crash and splash, camera shakes, the sinking fade and the emotions over a
// wrecked car or over a car that ran out of path.
#include <cstdint>
#include <string_view>

#include "outcome/level_round.h"
#include "platform/core/component.h"
#include "platform/core/handle.h"
#include "platform/core/math.h"
#include "platform/core/routine.h"
#include "platform/core/template.h"

namespace engine {
class SceneObject;
}

class MapManager;
class MapResult;
class PlayerInfo;
class ScreenManager;

class TriggerController : public engine::Component {
  public:
    static constexpr int32_t kHitPointLoss = 1;
    static constexpr float kWreckLossDelay = 1.0f;  // after an obstacle, a player car or a fatal bot hit
    static constexpr float kWaterLossDelay = 2.0f;
    static constexpr float kDeathEmotionDelay = 0.0f;  // the next frame
    static constexpr float kWaterFadeTotal = 0.7f;
    static constexpr float kWaterFadeStart = 0.5f;
    static constexpr float kWaterFadeEnd = 0.7f;
    static constexpr float kSplashDelay = 0.6f;
    static constexpr float kCrashShakeDuration = 0.3f;  // two player cars
    static constexpr float kCrashShakeMagnitude = 0.055f;
    static constexpr float kBotShakeDuration = 0.25f;
    static constexpr float kBotShakeMagnitude = 0.025f;
    static constexpr int32_t totalKeysPerBounus = 3;

    // Where the latest contact happened: the touched object's collider point nearest to this car, z = 0.
    engine::Vec3 pointContact;

    void OnEnable() override;
    void OnTriggerEnter2D(engine::Collider2D& other) override;

    // The decision table on the touched object's tag.
    void CheckCodition(engine::SceneObject& other);
    // A hit by a bot vehicle or pedestrian.
    void CheckCoditionLose();
    void CollectionStar(engine::SceneObject& star);
    void CollectionCoin(engine::SceneObject& coin);
    void CollectionKey(engine::SceneObject& key);
    // Loads this car's package at a pickup point of its category.
    void CollectionPackage(engine::SceneObject& shop);
    // Arrival at a destination; the arrival that completes the count ends the level.
    void CheckGameFinish(engine::SceneObject& target);
    // Shows "-lostHP" at the contact point and takes the hit points off.
    void ShowHPHit(int32_t lostHP);
    void StopCar();
    void LoseGame();

    engine::Routine FadeOut(float totalDuration, float startTime, float endTime);
    engine::Routine SpawnAnimWater(float timeWailt);
    engine::Routine EndGameRoutine(float timeWait);
    engine::Routine DisplayAnimDeath(float delay);
    // After `delay` seconds, shows the lose emotion over the car unless it has finished by then.
    engine::Routine DisplayAnimLose(float delay);

  private:
    // Tells the round that this car's run ended here; the loss itself is reported after the effects.
    void ReportWreck(LossCause cause);
    // Reports a lost level to the screen flow with the cause that decided it.
    void ReportLoss(LossCause cause);
    // Spawns an emotion over the car, at the anchor that suits its heading, as a child of the car.
    void SpawnEmotion(const engine::TemplateRef& emotion);
    // The crash burst where the car stands, not attached to it.
    void SpawnCrash();

    engine::Handle<PlayerInfo> _playerInfo;
    engine::Handle<MapResult> _mapResult;
    engine::Handle<ScreenManager> _screenManager;
    engine::Handle<MapManager> _mapManager;
    LossCause lossCause_ = LossCause::None;  // the latest event of this car that lost the level
};

// Whether a won level opens the bonus-chest popup instead of the result popup: the saved key counter (read
// after this level's keys were added) parses and has reached totalKeysPerBounus, and this level brought at
// least one key. A counter that does not parse never opens it.
bool EarnsBonusPopup(std::string_view savedKeyCounter, int32_t keysThisLevel);
