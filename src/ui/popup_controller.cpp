/*
 * Shows and hides a level's result, bonus and offline popups, and runs the coin boost earned by
 * watching a rewarded ad. A win's coins are paid as soon as the result popup is shown, and a boost
 * later adds the difference. The load button and a finished boost both end in actionLoadGameEvent,
 * to which ScreenManager subscribes the load action. The boost steps share boostSettled_: a tap
 * clears it, and whichever comes first, the reward callback or a withdrawal, sets it again so that
 * the other does nothing.
 */
#include "ui/popup_controller.h"

#include <fmt/format.h>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "progress/database/record_holders.h"
#include "services/admob_manager.h"
#include "services/network_reachability.h"
#include "services/play_count.h"
#include "ui/hud.h"
#include "ui/popup_motion.h"
#include "ui/reward_manager.h"
#include "ui/ui_bonus.h"
#include "ui/ui_result.h"

void PopupController::OnEnable() {
    rewardManager = engine().FindObjectOfType<RewardManager>();
}

// Null when the popup handle is empty or the object has no UIResult, so callers test the result
// each time.
UIResult* PopupController::ResultUI() const {
    engine::SceneObject* popup = result.get();
    return popup ? popup->GetComponent<UIResult>() : nullptr;
}

void PopupController::ShowPopupResult(bool isWin, int32_t star, int32_t coin) {
    UIResult* ui = ResultUI();
    if (!ui)
        engine::Debug::LogError(
            "PopupController: the result popup or its UIResult is missing; nothing is shown");
    if (ui) {
        ui->ActiveResult(isWin, star, coin);
        if (engine::Button* load = ui->ActionLoadGame()) {
            load->onClick().RemoveListener(loadListener_);  // a second report must not run the actions twice
            engine::Handle<PopupController> self(this);
            loadListener_ = load->onClick().AddListener([self] {
                if (PopupController* p = self.get()) p->actionLoadNewGame();
            });
        }
    }

    // Counts reports, won or lost: 0 becomes 1, 1 becomes 2, and the third makes 3, where 3 % 3 ==
    // 0 asks for an interstitial. The count returns to 0 even if no ad could be shown, so the next
    // try is three reports away.
    if (PlayCount* playCount = PlayCount::Instance()) {
        int32_t c = playCount->count;
        if (c <= 2) playCount->count = ++c;
        if (c % 3 == 0) {
            AdmobManager* ads = AdmobManager::Instance();
            if (ads && ads->IsInterstitialAdShow()) {
                ads->ShowIntersitialAd();
                ads->CallbackAfterClosingInsterstitialAd();
            }
            playCount->count = 0;
        }
    }

    if (isWin) {
        if (engine::Button* boost = ui ? ui->ActionCollectionCoinAndLoadGame() : nullptr) {
            // Dropping the previous listener first keeps one boost handler per button, and the new
            // one captures this level's coin value.
            boost->onClick().RemoveListener(boostListener_);
            engine::Handle<PopupController> self(this);
            boostListener_ = boost->onClick().AddListener([self, coin] {
                if (PopupController* p = self.get()) p->OnBoostClicked(coin);
            });
        }
        // Paid even when the popup is missing. ScreenManager opens its save transaction before
        // calling here, so this award belongs to the same commit as the next level index.
        Database::CurrencyData::AddCurrencyCoin(coin);
    }

    if (engine::Image* bg = bgImg.get()) {
        engine::Color c = bg->color();
        c.a = 1;
        bg->SetColor(c);
    }
    if (engine::SceneObject* popup = result.get()) popup->SetActive(true);
}

// Hands the win to the bonus popup without paying coins here. The fallback to ShowPopupResult does
// pay them.
void PopupController::ShowPopupBonus(int32_t stars, int32_t coins) {
    engine::SceneObject* popup = bonus.get();
    UIBonus* ui = popup ? popup->GetComponent<UIBonus>() : nullptr;
    if (!ui) {
        engine::Debug::LogWarning(
            "PopupController: the scene has no bonus popup; showing the won result instead");
        ShowPopupResult(true, stars, coins);
        return;
    }
    // The fields are filled before SetActive, so they are in place once the popup becomes active.
    ui->_popupController = this;
    ui->_stars = stars;
    ui->_coins = coins;
    popup->SetActive(true);
}

void PopupController::ShowLossCause(LossCause cause) {
    if (UIResult* ui = ResultUI()) ui->SetLossCause(cause);
}

// The background is made transparent through its alpha and not deactivated; ShowPopupResult sets
// the alpha back to 1.
void PopupController::HiddenPopupResult() {
    if (engine::Image* bg = bgImg.get()) {
        engine::Color c = bg->color();
        c.a = 0;
        bg->SetColor(c);
    }
    if (engine::SceneObject* popup = result.get()) popup->SetActive(false);
}

void PopupController::ShowPopupInformAd(bool isActive) {
    if (engine::SceneObject* notice = informAd.get()) notice->SetActive(isActive);
}

void PopupController::actionLoadNewGame() {
    actionLoadGameEvent.Invoke();
}

void PopupController::ActionCollectionCoinAndLoadGame(int32_t boosterCoin, int32_t coinCollected) {
    // The level's coins were already paid and the count-up will pay kCountUpCoins more, so both
    // are subtracted. With 30 collected and a boosted 90, this adds 50: 30 + 50 + 10 = 90. The
    // value can be negative: without a UIResult the booster equals the coins collected, giving
    // -10, which the count-up evens out.
    totalCoinsCollect = boosterCoin - coinCollected - kCountUpCoins;
    Database::CurrencyData::AddCurrencyCoin(totalCoinsCollect);
    StartRoutine(ActionReloadGame());
}

engine::Routine PopupController::ActionReloadGame() {
    // Both timers start together, so the HUD total refreshes at 2.6 s, 0.4 s before the load
    // actions run.
    StartRoutine(waitingToAddCoin());
    co_await engine::Wait(3.0);
    actionLoadGameEvent.Invoke();
}

void PopupController::ReloadGame() {
    StartRoutine(ActionReloadGame());
}

engine::Routine PopupController::waitingToAddCoin() {
    co_await engine::Wait(2.6);
    if (CurrencyView* view = CurrencyView::Instance())
        view->getCoinUI(Database::CurrencyData::GetCurrencyData().coin);
}

// Switches the Canvas component and not the object, so the popup stays active while it is out of
// sight.
void PopupController::SetResultShown(bool canvasOn, bool buttonsOn) {
    engine::SceneObject* popup = result.get();
    if (auto* canvas = popup ? popup->GetComponent<engine::Canvas>() : nullptr) canvas->SetEnabled(canvasOn);
    if (UIResult* ui = ResultUI()) {
        if (engine::Button* b = ui->ActionCollectionCoinAndLoadGame()) b->SetInteractable(buttonsOn);
        if (engine::Button* b = ui->ActionLoadGame()) b->SetInteractable(buttonsOn);
    }
}

void PopupController::OnBoostClicked(int32_t coin) {
    // Checked before any state changes, so after the offline notice the player can tap the button
    // again.
    if (!NetworkReachability::IsReachable()) {
        ShowPopupInformAd(true);
        return;
    }
    // A boost is already waiting for its ad, so a further tap must not request a second one.
    if (!boostSettled_) return;
    boostSettled_ = false;
    SetResultShown(false, false);
    // The arrow stops where the player tapped: the offer taken is the one that was on screen.
    if (UIResult* ui = ResultUI())
        if (engine::SceneObject* arrow = ui->ArrowTransform.get())
            if (auto* swing = arrow->GetComponent<WheelArrowSwing>()) swing->Hold();

    AdmobManager* ads = AdmobManager::Instance();
    if (!ads) {
        WithdrawBoost("there is no ad manager");
        return;
    }
    AdmobController* controller = ads->admobController.get();
    // Readiness is read before the show request, so it describes the moment of the tap.
    const bool ready = controller && controller->IsRewardedAdReady();
    ads->ShowRewardedAd();
    engine::Handle<PopupController> self(this);
    // The callback may run after the scene is gone, hence the handle instead of a raw pointer.
    ads->GetMoreCoinAfterWatchingAds([self, coin] {
        if (PopupController* p = self.get()) p->BoostContinuation(coin);
    });
    // The callback registered above stays in place, but WithdrawBoost sets boostSettled_, so a
    // late reward returns at once in BoostContinuation.
    if (!ready) {
        WithdrawBoost("no rewarded ad is ready to show");
        return;
    }
    StartRoutine(WatchRewardedAd());
}

engine::Routine PopupController::WatchRewardedAd() {
    // Waits in real time, so the limit does not depend on the game's time scale.
    co_await engine::WaitRealtime(kAdOpenTimeoutSeconds);
    // The reward or a withdrawal has already finished this boost. If the ad did open, the code
    // below leaves the boost pending for the reward callback.
    if (boostSettled_) co_return;
    AdmobManager* ads = AdmobManager::Instance();
    AdmobController* controller = ads ? ads->admobController.get() : nullptr;
    if (!controller || !controller->RewardedAdOpened())
        WithdrawBoost(fmt::format("the rewarded ad did not open within {} s", kAdOpenTimeoutSeconds));
}

// Settles the boost first, then brings the popup back with usable buttons and removes the boost
// offer. The level's coins are untouched, since ShowPopupResult paid them.
void PopupController::WithdrawBoost(std::string_view why) {
    boostSettled_ = true;
    engine::Debug::LogWarning(
        fmt::format("PopupController: {}; the coin boost is withdrawn and the load button goes on", why));
    SetResultShown(true, true);
    if (UIResult* ui = ResultUI()) ui->hideRewardBoost();
}

void PopupController::BoostContinuation(int32_t coin) {
    if (boostSettled_) return;  // withdrawn meanwhile: the player has gone on with the level's coins
    boostSettled_ = true;
    // Only the canvas comes back. The buttons stay uninteractable, because ActionReloadGame runs
    // the load actions by itself after 3 s and a tap would run them a second time.
    if (engine::SceneObject* popup = result.get())
        if (auto* canvas = popup->GetComponent<engine::Canvas>()) canvas->SetEnabled(true);
    UIResult* ui = ResultUI();
    // The correction leaves out the ten coins that CountCoins pays one by one, so the two calls
    // belong together.
    ActionCollectionCoinAndLoadGame(ui ? ui->CurrentBoosterCoin() : coin, coin);
    if (RewardManager* reward = rewardManager.get())
        reward->CountCoins();
    else
        engine::Debug::LogError("PopupController: no RewardManager; the ten count-up coins are not paid");
}

bool PressResultPopupButton(engine::Engine& engine, std::string_view which) {
    PopupController* popups = engine.FindObjectOfType<PopupController>();
    engine::SceneObject* popup = popups ? popups->result.get() : nullptr;
    UIResult* ui = popup ? popup->GetComponent<UIResult>() : nullptr;
    engine::Button* button = nullptr;
    if (ui && which == "load")
        button = ui->ActionLoadGame();
    else if (ui && which == "boost")
        button = ui->ActionCollectionCoinAndLoadGame();
    // A popup without a Canvas of its own counts as shown; one whose canvas is off, as during a
    // rewarded ad, does not. An unknown name leaves the button null and ends in the warning.
    auto* canvas = popup ? popup->GetComponent<engine::Canvas>() : nullptr;
    const bool shown = button && button->isActiveAndEnabled() && button->interactable() &&
                       (!canvas || canvas->isActiveAndEnabled());
    if (!shown) {
        engine::Debug::LogWarning(fmt::format(
            "Scripted press of the result popup's \"{}\" button: no such button is shown", which));
        return false;
    }
    button->Click();
    return true;
}
