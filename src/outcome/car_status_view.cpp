/*
 * Keeps the badges around a car in step with its state. Start looks up the vehicle's delivery,
 * player and path components once and picks the pictures by category letter, so the category must
 * be set before it runs. LateUpdate then copies the vehicle's position, compares the package state
 * with the one remembered in loaded_ to catch the moment of loading, and lets ShowPips redo the
 * hit points. Without a vehicle both return early, and a missing badge is skipped without
 * affecting the others.
 */
#include "outcome/car_status_view.h"

#include <algorithm>
#include <string>

#include "driving/follow_path.h"
#include "level/level_markers.h"
#include "outcome/player_info.h"
#include "platform/assets/assets.h"
#include "platform/core/engine.h"
#include "platform/render/sprite_renderer.h"

namespace {

char Letter(PointCategory category) {
    switch (category) {
        case PointCategory::ShopA:
            return 'a';
        case PointCategory::ShopB:
            return 'b';
        case PointCategory::ShopC:
            return 'c';
    }
    return 'a';
}

}  // namespace

void CarStatusView::Start() {
    engine::SceneObject* car = vehicle.get();
    if (!car) return;
    delivery_ = car->GetComponent<Delivery>();
    info_ = car->GetComponent<PlayerInfo>();
    follow_ = car->GetComponent<FollowPath>();
    // Seeded here so that a car that starts with its package does not pop on the first LateUpdate.
    loaded_ = delivery_ && delivery_->IsReceisve();
    // The hit points at this moment become the full row of pips; a car without PlayerInfo gets 0
    // and so never shows one.
    maxHitPoints_ = info_ ? std::clamp(info_->Player_HP(), 0, kMaxPips) : 0;
    auto* assets = engine().module<engine::Assets>();
    if (!assets || !delivery_) return;
    const std::string letter(1, Letter(delivery_->PointCategory()));
    if (engine::SpriteRenderer* p = pin.get())
        p->SetSprite(assets->LoadSprite("Sprites/Points/pin_" + letter));
    if (engine::SpriteRenderer* r = ring.get())
        r->SetSprite(assets->LoadSprite("Sprites/Points/ring_" + letter));
    if (engine::SpriteRenderer* f = fetchMarker.get())
        f->SetSprite(assets->LoadSprite("Sprites/Points/fetch_" + letter));
    pipOn_ = assets->LoadSprite("Sprites/Points/pip_on");
    pipOff_ = assets->LoadSprite("Sprites/Points/pip_off");
}

bool CarStatusView::ShowsPackage() const {
    const engine::SceneObject* badge = packageBadge.get();
    return badge && badge->activeSelf();
}

bool CarStatusView::ShowsFetch() const {
    const engine::SpriteRenderer* marker = fetchMarker.get();
    return marker && marker->gameObject().activeSelf();
}

void CarStatusView::LateUpdate() {
    engine::SceneObject* car = vehicle.get();
    if (!car) return;
    transform().SetPosition(car->transform().position());

    const bool loaded = delivery_ && delivery_->IsReceisve();
    if (loaded && !loaded_) popLeft_ = kPopSeconds;
    loaded_ = loaded;
    if (engine::SceneObject* badge = packageBadge.get()) {
        badge->SetActive(loaded);
        float scale = 1;
        if (popLeft_ > 0) {
            popLeft_ = std::max(0.0f, popLeft_ - engine().clock().deltaTime());
            // Shrinks linearly from kPopScale to 1: with 0.15 of the 0.3 seconds left, the scale
            // is 1 + 0.8 * 0.5 = 1.4.
            scale = 1 + (kPopScale - 1) * (popLeft_ / kPopSeconds);
        }
        badge->transform().SetLocalScale({scale, scale, 1});
    }
    if (engine::SpriteRenderer* marker = fetchMarker.get()) marker->gameObject().SetActive(!loaded);
    ShowPips();
}

void CarStatusView::ShowPips() {
    FollowPath* follow = follow_.get();
    PlayerInfo* info = info_.get();
    const bool driving = follow && info && !follow->Path().empty() && !info->IsFinish();
    shownPips_ = driving ? std::min<int>(maxHitPoints_, static_cast<int>(pips.size())) : 0;
    litPips_ = driving ? std::clamp(info->Player_HP(), 0, shownPips_) : 0;
    for (int i = 0; i < static_cast<int>(pips.size()); ++i) {
        engine::SpriteRenderer* pip = pips[i].get();
        if (!pip) continue;
        const bool shown = i < shownPips_;
        pip->gameObject().SetActive(shown);
        if (!shown) continue;
        pip->SetSprite(i < litPips_ ? pipOn_ : pipOff_);
        // Centres the shown pips on the car: three at a spacing of 0.21 stand at -0.21, 0 and
        // 0.21. The height set on each pip is kept.
        const float x = (static_cast<float>(i) - (shownPips_ - 1) * 0.5f) * pipSpacing;
        engine::Vec3 at = pip->transform().localPosition();
        pip->transform().SetLocalPosition({x, at.y, 0});
    }
}
