/*
 * Fills the result popup and keeps its boosted coin offer current. ActiveResult is the entry
 * point: it hides the parts that do not fit the outcome, then sets the texts, stars and coins and
 * a first multiplier. After that, LateUpdate turns the arrow's angle into a multiplier and works
 * out the offer again from currentCoin, so the amount follows the arrow. Scene handles may be
 * empty, in which case the part is skipped.
 */
#include "ui/ui_result.h"

#include "ui/screen_tag.h"

#include <cmath>

#include <fmt/format.h>

#include "effects/helpers.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"
#include "services/admob_manager.h"
#include "ui/popup_motion.h"

namespace {

void SetActive(const engine::Handle<engine::SceneObject>& o, bool on) {
    if (engine::SceneObject* obj = o.get()) obj->SetActive(on);
}

}  // namespace

void UIResult::LateUpdate() {
    const engine::SceneObject* arrow = ArrowTransform.get();
    if (!arrow) return;
    const float z = arrow->transform().localRotation();
    currentBoosterValue = MultiplierForAngle(z, currentBoosterValue);
    SetCollectionCoin(currentCoin, currentBoosterValue);
}

int32_t UIResult::MultiplierForAngle(float degrees, int32_t previous) {
    // As an Euler angle (0 to 360), then wrapped to -180..180.
    float euler = std::fmod(degrees, 360.0f);
    // fmod keeps the sign of its input: -40 becomes 320 here, wraps back to -40, and gives a = 40
    // and a multiplier of 3.
    if (euler < 0) euler += 360.0f;
    const float a = std::fabs(Util::Helpers::WrapAngle(euler));
    int32_t multiplier = previous;
    // Later tests override earlier ones, so their order matters: 75 passes both a > 31 and a > 60
    // and ends at 2, while exactly 60 stays at 3.
    if (a < 31) multiplier = 5;
    if (a > 31) multiplier = 3;
    if (a > 60) multiplier = 2;
    return multiplier;
}

void UIResult::ActiveResult(bool isWin, int32_t star, int32_t coin) {
    if (!isWin) {
        hideBoostADS();
    } else {
        AdmobManager* ads = AdmobManager::Instance();
        // A missing ad manager is treated like one that has no ad to show: the wheel and its
        // button go, the win stays.
        if (!ads || !ads->IsRewardedAdShow()) hideRewardBoost();
    }
    SetText(isWin);
    if (auto* tag = GetComponent<ScreenTag>()) tag->kind = isWin ? "win" : "loss";
    // Only a win clears the cause line here; on a loss it is left alone, and the cause comes
    // through a separate SetLossCause call.
    if (isWin) SetLossCause(LossCause::None);
    ShowStar(star);
    SetCoinCurrency(coin);
    // LateUpdate multiplies this stored amount: 40 coins at multiplier 3 make an offer of 120.
    currentCoin = coin;
    // Until the first late tick reads the arrow, the offer is the wheel's lowest multiplier; an arrow
    // standing exactly on a boundary keeps it.
    currentBoosterValue = kFirstBoosterValue;
    SetCollectionCoin(coin, kFirstBoosterValue);
}

void UIResult::SetLossCause(LossCause cause) {
    engine::Text* label = textLossCause.get();
    if (!label) return;
    const std::string_view text = LossCauseText(cause);
    label->SetText(std::string(text));
    label->gameObject().SetActive(!text.empty());
}

void UIResult::SetText(bool isWin) {
    if (engine::Text* title = titleResult.get()) title->SetText(isWin ? "YOU WON" : "SORRY ...");
    if (engine::Text* caption = textActionLoadLevel.get()) caption->SetText(isWin ? "Next Level" : "Retry");
}

void UIResult::ShowStar(int32_t star) {
    if (star <= 0) return;
    StartDetachedRoutine(ShowStarTask(star));
}

engine::Routine UIResult::ShowStarTask(int32_t star) {
    for (int32_t i = 0; i < star; ++i) {
        // The wait comes before each star, so the first lights after about 300 ms and the third
        // after about 900 ms.
        co_await engine::WaitRealtime(kStarDelayMs / 1000.0);
        const size_t slot = static_cast<size_t>(i);
        // A star needs an image and a sprite at the same index, so the shorter list sets the
        // limit: with 3 stars and 2 slots, two light up and the third ends the routine with a
        // warning.
        if (slot >= listStarUIResult.size() || slot >= starActives.size()) {
            engine::Debug::LogWarning(
                fmt::format("UIResult: {} stars earned but the popup has {} star slots and {} lit sprites; "
                            "the rest stay unlit",
                            star, listStarUIResult.size(), starActives.size()));
            co_return;
        }
        if (engine::Image* image = listStarUIResult[slot].get()) {
            image->SetSprite(starActives[slot]);
            Punch(engine(), image->transform());
        }
    }
}

void UIResult::SetCoinCurrency(int32_t coin) {
    // A negative amount hides the whole coin group, while 0 still shows as "+0".
    if (coin < 0) {
        SetActive(groupCoin, false);
        return;
    }
    if (engine::Text* text = coinText.get()) text->SetText(fmt::format("+{} <sprite name=coin>", coin));
}

void UIResult::SetCollectionCoin(int32_t coin, int32_t value) {
    engine::Text* text = textCollectionCoin.get();
    if (coin <= 0) {
        if (text) text->SetText("0 <sprite name=coin>");
        return;
    }
    currentBoosterCoin = coin * value;
    if (text) text->SetText(fmt::format("{} <sprite name=coin>", currentBoosterCoin));
}

void UIResult::hideBoostADS() {
    SetActive(BoosterGroup, false);
    SetActive(buttonADS, false);
    SetActive(imageCharacterLose, true);
}

// Narrower than hideBoostADS: BoosterGroup and the losing character are not touched, so this suits
// a win without an ad.
void UIResult::hideRewardBoost() {
    SetActive(wheelRewardedBoost, false);
    SetActive(buttonADS, false);
}
