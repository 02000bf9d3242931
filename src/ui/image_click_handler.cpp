/*
 * Ties one chest to the pick counter and coin total that the chests share through UIBonus. Awake
 * connects the button, OnEnable finds the popup and settles the amount, and a click then reads
 * both. The click that uses the last pick also switches the popup's selection state.
 */
#include "ui/image_click_handler.h"

#include <fmt/format.h>

#include "audio/audio_manager.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/scene_object.h"
#include "platform/ui/button.h"
#include "ui/hud.h"
#include "ui/popup_motion.h"
#include "ui/ui_bonus.h"

void ImageClickHandler::Awake() {
    engine::Handle<ImageClickHandler> self(this);
    if (auto* button = GetComponent<engine::Button>())
        button->onClick().AddListener([self] {
            if (ImageClickHandler* h = self.get()) h->OnPointerClick();
        });
    else
        engine::Debug::LogWarning("ImageClickHandler on \"" + gameObject().name() +
                                  "\": no Button on the chest, so it cannot be tapped");
}

void ImageClickHandler::OnEnable() {
    _UIBonus = engine().FindObjectOfType<UIBonus>();
    // The popup is looked up on each activation but the amount is drawn once, so hiding and
    // showing the chest does not change what it pays.
    if (drawn_) return;
    drawn_ = true;
    randomCoin = engine().random().Range(kMinCoin, kMaxCoinExclusive);
    if (engine::Text* label = text.get()) label->SetText(std::to_string(randomCoin));
}

void ImageClickHandler::OnPointerClick() {
    UIBonus* bonus = _UIBonus.get();
    if (!bonus) return;
    // With a total of 3, clicks at counts 0, 1 and 2 go through. The third raises the count to 3
    // and ends the selection below; a fourth stops here.
    if (bonus->CountClick() >= bonus->TotalBonusChest()) return;
    if (auto* image = GetComponent<engine::Image>()) {
        SetAlpha(image, targetAlpha);
        SetAlpha(coinIcon.get(), 1);
        SetAlpha(text.get(), 1);
        bonus->SetTotalCoinBonus(bonus->TotalCoinBonus() + randomCoin);
        // SetCoinUI adds to the number on display, so it gets this chest's amount and not the
        // popup's running total.
        if (CurrencyView* view = CurrencyView::Instance()) view->SetCoinUI(randomCoin);
        if (CoinBurst* b = burst.get()) b->Play();
        const engine::SceneObject* chest = gameObject().parent() ? gameObject().parent() : &gameObject();
        engine::Debug::Log(fmt::format("Bonus chest \"{}\" opened: +{} coins", chest->name(), randomCoin));
        if (AudioManager* audio = AudioManager::Instance()) audio->Play("chestOpenSfx");
    }
    bonus->SetCountClick(bonus->CountClick() + 1);
    if (bonus->CountClick() == bonus->TotalBonusChest()) bonus->SetActiveSelectCheses(false, true);
}

engine::Color ImageClickHandler::SetAlphaColor(float r, float g, float b, float, float alpha) {
    return {r, g, b, alpha};
}

// Changes the alpha and keeps the colour. A null graphic is skipped, so the icon and the amount
// label may be left unset.
void ImageClickHandler::SetAlpha(engine::Graphic* graphic, float alpha) {
    if (!graphic) return;
    const engine::Color c = graphic->color();
    graphic->SetColor(SetAlphaColor(c.r, c.g, c.b, c.a, alpha));
}
