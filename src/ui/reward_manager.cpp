/*
 * Pays the last coins of a boost one at a time while a pile of coin images flies to the HUD
 * counter. PopupController calls CountCoins after applying its correction; the routine launches
 * one coin per frame, and each coin's rotation tween reports back through CountCoinOnComplete,
 * which saves the coin and refreshes the HUD. OnEnable records how the pile is laid out, and Reset
 * puts it back.
 */
#include "ui/reward_manager.h"

#include <fmt/format.h>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/tween/tweens.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"
#include "progress/database/record_holders.h"
#include "ui/hud.h"
#include "ui/popup_controller.h"

void RewardManager::Awake() {
    popupController = engine().FindObjectOfType<PopupController>();
}

void RewardManager::OnEnable() {
    if (coinsAmount == 0) coinsAmount = kDefaultCoinsAmount;
    // Both lists are sized by coinsAmount, not by the pile. Children beyond that size are not
    // recorded, and entries without a child stay at zero.
    initialPos.assign(static_cast<size_t>(coinsAmount), {});
    initialRotation.assign(static_cast<size_t>(coinsAmount), 0.f);
    engine::SceneObject* pile = pileOfCoins.get();
    if (!pile) return;
    for (size_t i = 0; i < pile->ChildCount() && i < initialPos.size(); ++i) {
        engine::SceneObject* coin = pile->Child(i);
        if (auto* rt = coin->GetComponent<engine::RectTransform>()) initialPos[i] = rt->anchoredPosition();
        initialRotation[i] = coin->transform().localRotation();
    }
}

void RewardManager::CountCoins() {
    StartDetachedRoutine(CountCoinsTask());
}

engine::Routine RewardManager::CountCoinsTask() {
    arrived_ = 0;
    engine::Handle<engine::SceneObject> pileHandle = pileOfCoins;
    // Runs later on the main thread, so it captures a handle and checks that the pile still
    // exists.
    engine().PostToMainThread([pileHandle] {
        if (engine::SceneObject* p = pileHandle.get()) p->SetActive(true);
    });
    engine::SceneObject* pile = pileOfCoins.get();
    if (!pile) {
        engine::Debug::LogError("RewardManager: no coin pile; the count-up pays nothing");
        co_return;
    }
    auto* tweens = engine().module<engine::Tweens>();
    engine::Handle<RewardManager> self(this);
    engine::Handle<engine::SceneObject> pulse;
    if (engine::Text* label = counter.get())
        if (engine::SceneObject* parent = label->gameObject().parent()) pulse = parent->Child(0);

    float delay = 0;
    // Each child pays one coin, so the pile needs as many children as
    // PopupController::kCountUpCoins for the boosted total to come out right.
    const size_t coins = pile->ChildCount();
    for (size_t i = 0; i < coins; ++i) {
        // Fetched again on each pass, because the pile may have been destroyed during the frame's
        // wait.
        engine::SceneObject* coin = pileOfCoins ? pileOfCoins->Child(i) : nullptr;
        if (!coin) co_return;
        if (!tweens) {
            // No tween library: the coins arrive one per frame without flying.
            CountCoinOnComplete();
            co_await engine::NextFrame();
            continue;
        }
        engine::Transform& t = coin->transform();
        // Measured from its own delay, a coin pops out over 0.3 s, flies from 0.5 to 1.3 s and
        // shrinks from 1.5 to 1.8 s. Delays grow by 0.1 s, so the tenth coin starts 0.9 s after
        // the first, plus the frames between launches.
        tweens->Scale(t, {1, 1, 1}, 0.3f).SetDelay(delay).SetEase(engine::Ease::OutBack);
        engine::Handle<engine::RectTransform> rect = coin->GetComponent<engine::RectTransform>();
        tweens
            ->TweenVec2([rect] { return rect ? rect->anchoredPosition() : engine::Vec2{}; },
                        [rect](engine::Vec2 v) {
                            if (rect) rect->SetAnchoredPosition(v);
                        },
                        {0, 0}, 0.8f, coin)
            .SetDelay(delay + 0.5f)
            .SetEase(engine::Ease::InBack);
        // The payment hangs on this tween, which ends at delay + 1.0 s; removing it as mere
        // decoration would stop the coins from being paid.
        tweens->Rotate(t, 0, 0.5f).SetDelay(delay + 0.5f).SetEase(engine::Ease::Flash).OnComplete([self] {
            if (RewardManager* r = self.get()) r->CountCoinOnComplete();
        });
        tweens->Scale(t, {0, 0, 1}, 0.3f).SetDelay(delay + 1.5f).SetEase(engine::Ease::OutBack);
        delay += 0.1f;
        // Ten yoyo loops of 0.1 s make five pulses. The 1.2 s delay is the same for each coin and
        // does not include the coin's own delay.
        if (engine::SceneObject* icon = pulse.get())
            tweens->Scale(icon->transform(), {1.1f, 1.1f, 1}, 0.1f)
                .SetDelay(1.2f)
                .SetLoops(10, engine::LoopType::Yoyo)
                .SetEase(engine::Ease::InOutSine);
        co_await engine::NextFrame();
    }
}

void RewardManager::CountCoinOnComplete() {
    ++arrived_;
    // The total is saved before the HUD reads it back, so the label shows the coin that has just
    // arrived.
    Database::CurrencyData::AddCurrencyCoin(1);
    if (CurrencyView* view = CurrencyView::Instance()) view->getCoinUI(GetCoinValue());
}

int32_t RewardManager::GetCoinValue() const {
    return Database::CurrencyData::GetCurrencyData().coin;
}

// Restores position and rotation but not scale. A count-up leaves the coins at scale 0, and the
// next one grows them to 1 again.
void RewardManager::Reset() {
    engine::SceneObject* pile = pileOfCoins.get();
    if (!pile) return;
    for (size_t i = 0; i < pile->ChildCount() && i < initialPos.size(); ++i) {
        engine::SceneObject* coin = pile->Child(i);
        if (auto* rt = coin->GetComponent<engine::RectTransform>()) rt->SetAnchoredPosition(initialPos[i]);
        coin->transform().SetLocalRotation(initialRotation[i]);
    }
}
