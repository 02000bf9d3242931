#pragma once
// The HUD of the level scene: the coin display (CurrencyView, the single one that rewards refresh), the
// key progress towards the next bonus popup (MainScreenManager) and the level number (GamePlayUI).
#include <cstdint>
#include <optional>
#include <string>

#include "platform/core/component.h"
#include "platform/core/handle.h"
#include "platform/ui/text.h"

namespace Database {
struct Currency;
}

class CurrencyView : public engine::Component {
  public:
    // The coin display activated last.
    static CurrencyView* Instance() { return instance_.get(); }

    engine::Handle<engine::Text> coinNumber;
    engine::Handle<engine::Text> rubyNumber;
    Database::Currency* currency = nullptr;  // the live record, taken on activation

    engine::Text* CoinNumber() const { return coinNumber.get(); }
    void SetCoinNumber(engine::Text* label) { coinNumber = label; }
    engine::Text* RubyNumber() const { return rubyNumber.get(); }
    void SetRubyNumber(engine::Text* label) { rubyNumber = label; }

    void OnEnable() override;

    // Adds coin to the number the label shows.
    void SetCoinUI(int32_t coin);
    // Shows coin.
    void getCoinUI(int32_t coin);
    void SetRubyUI(int32_t ruby);
    void SetCurrencyUI(int32_t coin, int32_t ruby);

  private:
    static engine::Handle<CurrencyView> instance_;
    std::optional<std::string> authoredCoinText_;  // the coin label's text at the first activation
};

class MainScreenManager : public engine::Component {
  public:
    engine::Handle<engine::Text> keyText;

    void OnEnable() override { getCurrentKey(); }
    // Shows the saved key counter as progress towards the bonus popup, "2/3".
    void getCurrentKey();

  private:
    std::string shownFrom_;  // the saved text last shown: a refresh every frame reads and logs it once
    bool shown_ = false;
};

class GamePlayUI : public engine::Component {
  public:
    engine::Handle<engine::Text> gameLevelText;

    // "Level N", N being the index of the level played + 1. On the first frame rather than on activation:
    // the level loader, created after the HUD, may have replaced a saved index that names no level.
    void Start() override;
};
