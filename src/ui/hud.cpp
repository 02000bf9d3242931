/*
 * Writes the saved coins, rubies, keys and level number into the HUD's labels. The coin label's
 * own text serves as the running total: SetCoinUI reads it back and adds to it, while getCoinUI
 * overwrites it. OnEnable therefore has to restore the authored text before it adds the saved
 * coins.
 */
#include "ui/hud.h"

#include <algorithm>
#include <limits>

#include <fmt/format.h>

#include "level/map_manager.h"

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/ui/text.h"
#include "progress/database/record_holders.h"
#include "progress/util/data_utils.h"
#include "progress/util/saved_entries.h"

engine::Handle<CurrencyView> CurrencyView::instance_;

void CurrencyView::OnEnable() {
    instance_ = this;
    currency = &Database::CurrencyData::GetCurrencyData();
    // The label counts from its authored number; a second activation in the same scene starts from that
    // number again instead of adding the saved total on top of the first.
    if (engine::Text* label = coinNumber.get()) {
        if (authoredCoinText_)
            label->SetText(*authoredCoinText_);
        else
            authoredCoinText_ = label->text();
    }
    SetCoinUI(currency->coin);
    SetRubyUI(currency->ruby);
}

// A label reading 120 and a coin of 35 give 155. A negative coin subtracts.
void CurrencyView::SetCoinUI(int32_t coin) {
    engine::Text* label = coinNumber.get();
    if (!label) return;
    std::optional<int32_t> shown = Util::ParseDecimal(label->text());
    if (!shown) {
        engine::Debug::LogWarning(fmt::format(
            "CurrencyView: the coin label reads \"{}\", not a number; counting from 0", label->text()));
        shown = 0;
    }
    // The sum is taken in 64 bits, so it cannot overflow before it is limited to the 32-bit range
    // that the next parse expects.
    const int64_t sum = std::clamp<int64_t>(int64_t{*shown} + coin, std::numeric_limits<int32_t>::min(),
                                            std::numeric_limits<int32_t>::max());
    label->SetText(std::to_string(sum));
}

void CurrencyView::getCoinUI(int32_t coin) {
    if (engine::Text* label = coinNumber.get()) label->SetText(std::to_string(coin));
}

void CurrencyView::SetRubyUI(int32_t ruby) {
    if (engine::Text* label = rubyNumber.get()) label->SetText(std::to_string(ruby));
}

void CurrencyView::SetCurrencyUI(int32_t coin, int32_t ruby) {
    SetCoinUI(coin);
    SetRubyUI(ruby);
}

void MainScreenManager::getCurrentKey() {
    const std::string saved = Util::SavedEntries::KeyCounterText();
    // The flag lets the first call through even when the saved text is empty, which would equal
    // the initial shownFrom_.
    if (shown_ && saved == shownFrom_) return;
    shown_ = true;
    shownFrom_ = saved;
    const int32_t keys = Util::SavedEntries::KeyCounter();
    if (engine::Text* label = keyText.get())
        label->SetText(fmt::format("{}/{}", keys, Util::DataUtils::totalKeysPerBounus));
}

void GamePlayUI::Start() {
    const MapManager* map = engine().FindObjectOfType<MapManager>();
    // Without a map manager in the scene the saved index stands in. The index counts from 0, so 0
    // reads "Level 1".
    const int32_t index = map ? map->currentMapIndex : Util::SavedEntries::CurrentMapIndex();
    if (engine::Text* label = gameLevelText.get()) label->SetText(fmt::format("Level {}", index + 1));
}
