#pragma once
// One chest of the bonus popup. On its first activation it draws a coin amount from the app's seeded
// random generator; each tap (the Button on the chest's object) while picks remain opens it: the closed
// art fades to targetAlpha, revealing what lies beneath, the amount and its coin icon show, a coin burst
// plays, and the amount is won (on screen at once, in the store when the popup is left). A chest does not
// remember that it was opened: another tap pays again and uses another pick.
#include <cstdint>

#include "platform/core/component.h"
#include "platform/core/handle.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"

class CoinBurst;
class UIBonus;

class ImageClickHandler : public engine::Component {
  public:
    // The amounts are drawn from [kMinCoin, kMaxCoinExclusive).
    static constexpr int32_t kMinCoin = 20;
    static constexpr int32_t kMaxCoinExclusive = 100;

    float targetAlpha = 0;  // the chest image's alpha once opened
    engine::Handle<engine::Text> text;
    engine::Handle<engine::Image> coinIcon;
    engine::Handle<CoinBurst> burst;  // optional: coins that spring out when the chest opens
    engine::Handle<UIBonus> _UIBonus;
    int32_t randomCoin = 0;

    void Awake() override;
    void OnEnable() override;

    // The pointer click on the chest image.
    void OnPointerClick();

    static engine::Color SetAlphaColor(float r, float g, float b, float a, float alpha);

  private:
    static void SetAlpha(engine::Graphic* graphic, float alpha);

    bool drawn_ = false;
};
