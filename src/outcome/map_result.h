#pragma once
// The level tally: coins, stars and keys picked up in this level, and how many of the player's cars have
// been delivered out of how many. One per level scene, beside the level loader.
#include <cstdint>
#include <string>

#include "platform/core/component.h"

class MapResult : public engine::Component {
  public:
    int32_t Coins() const { return _coins; }
    int32_t Stars() const { return _stars; }
    int32_t Keys() const { return _keys; }
    int32_t Point() const { return _point; }
    void SetPoint(int32_t value) { _point = value; }
    int32_t TotalPointTarget() const { return _totalPointTarget; }
    void SetTotalPointTarget(int32_t value) { _totalPointTarget = value; }

    void CollectCoin() { _coins += coinsPerIcon; }
    // The fixed bonus of a won level.
    void DefaultCollectCoin() { _coins += 10; }
    void CollectStar() { _stars += 1; }
    void CollectKey() { _keys += 1; }
    bool CheckWinCondition() const { return _stars >= minStarsToWin; }
    bool isEndGame() const { return _point == _totalPointTarget; }
    // Clears the pickups; the delivery counts stay.
    void ResetAllCollection() { _keys = _coins = _stars = 0; }
    // A won level adds its keys to the saved key count.
    void EndLevel(bool isWin);
    // Adds the keys of a won level to the saved key count (0 keys leave it untouched), and the counter
    // text that doing so leaves. The win's own commit adds them (ScreenManager), so that a save or a quit
    // in the moment before it never keeps keys of a win that is not saved.
    static void AddWonKeys(int32_t keys);
    static std::string KeyCounterAfterWin(int32_t keys);

  private:
    int32_t GetKeyPrefs() const;

    int32_t _coins = 0;
    int32_t _stars = 0;
    int32_t _keys = 0;
    int32_t coinsPerIcon = 5;
    int32_t minStarsToWin = 1;
    int32_t _point = 0;
    int32_t _totalPointTarget = 0;
};
