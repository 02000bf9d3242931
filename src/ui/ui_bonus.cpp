#include "ui/ui_bonus.h"

#include <algorithm>

#include <fmt/format.h>

#include "platform/core/log.h"
#include "platform/prefs/prefs_store.h"
#include "progress/database/record_holders.h"
#include "progress/util/data_utils.h"
#include "progress/util/saved_entries.h"
#include "ui/popup_controller.h"

void UIBonus::Init(int32_t stars, int32_t coins, PopupController* popupController) {
    _stars = stars;
    _coins = coins;
    _popupController = popupController;
}

void UIBonus::SetTotalCoinBonus(int32_t value) {
    totalCoinBonus = value;
    if (engine::Text* label = totalCoinText.get())
        label->SetText(fmt::format("+{} <sprite name=coin>", totalCoinBonus));
}

void UIBonus::OnEnable() {
    if (wired_) return;
    wired_ = true;
    SetActiveSelectCheses(true, false);
    engine::Handle<UIBonus> self(this);
    if (engine::Button* more = buttonMoreCheses.get())
        more->onClick().AddListener([self] {
            if (UIBonus* b = self.get()) b->ActionMoreCheses();
        });
    for (engine::Button* leave : {buttonContinute.get(), buttonCloseBonus.get()})
        if (leave)
            leave->onClick().AddListener([self] {
                if (UIBonus* b = self.get()) b->ActionContinute();
            });
}

void UIBonus::OnDisable() {
    // Deactivated again later (a scene tear-down), the popup must not pay the same chests twice.
    if (paid_) return;
    paid_ = true;
    if (left_) {
        Database::CurrencyData::AddCurrencyCoin(totalCoinBonus);
        return;
    }
    // Torn down while open (the game quits): it leaves as continue would, the chest coins, the level's
    // coins and the key decrement in one commit, so the chests are never paid with the keys kept for
    // another bonus.
    engine::PrefsTransaction leaveSave;
    Database::CurrencyData::AddCurrencyCoin(totalCoinBonus);
    if (_stars > 0 || _coins > 0) Database::CurrencyData::AddCurrencyCoin(_coins);
    TakeKeys();
    leaveSave.Commit();
}

void UIBonus::SetActiveSelectCheses(bool selectChesesActive, bool selectedChesesActive) {
    if (engine::SceneObject* group = selectCheses.get()) group->SetActive(selectChesesActive);
    if (engine::SceneObject* group = selectedCheses.get()) group->SetActive(selectedChesesActive);
}

void UIBonus::ActionMoreCheses() {
    totalBonusChest += moreBonusChests;
    SetActiveSelectCheses(true, false);
    if (engine::Button* more = buttonMoreCheses.get()) {
        more->gameObject().SetActive(false);
        more->SetInteractable(false);
    }
}

void UIBonus::ActionContinute() {
    if (left_) return;  // continue and close in one frame leave once
    left_ = true;
    // The chest coins, the level's coins and the key decrement reach the disk in one commit: a kill or
    // a failed write can neither pay twice nor bring the popup back with the coins already paid.
    engine::PrefsTransaction leaveSave;
    gameObject().SetActive(false);  // pays the chest coins
    if (_stars > 0 || _coins > 0) {
        if (PopupController* popups = _popupController.get())
            popups->ShowPopupResult(true, _stars, _coins);
        else
            engine::Debug::LogError(
                "UIBonus: no PopupController was handed over; the won result is not shown");
    }
    TakeKeys();
    leaveSave.Commit();
}

void UIBonus::TakeKeys() {
    const std::string saved = Util::SavedEntries::KeyCounterText();
    const std::optional<int32_t> keys = Util::ParseDecimal(saved);
    if (!keys) {
        engine::Debug::LogWarning(
            fmt::format("UIBonus: the saved key counter \"{}\" holds {}, not a number; it is left as it is",
                        Util::DataUtils::KeyStorageData, Util::QuoteSavedText(saved)));
        return;
    }
    // A counter below three (changed meanwhile) ends at 0 rather than negative.
    const int64_t left = std::max<int64_t>(0, int64_t{*keys} - Util::DataUtils::totalKeysPerBounus);
    Util::SavedEntries::SetKeyCounter(static_cast<int32_t>(left));
}
