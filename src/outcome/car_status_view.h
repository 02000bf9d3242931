#pragma once
// What a player reads off a car at a glance: its category (the pin over it and the ring under it, in the
// category's colour with its symbol), whether it carries its package (a parcel badge, with a short pop
// when it loads) or must still fetch it (a dashed marker tinted like its pickup point), and while it
// drives, its hit points as pips. It sits on an upright child of the car's root and follows the vehicle,
// so the badges never turn with the car.
#include <vector>

#include "platform/assets/sprite.h"
#include "platform/core/component.h"
#include "platform/core/handle.h"
#include "platform/core/scene_object.h"

namespace engine {
class SpriteRenderer;
}

class Delivery;
class FollowPath;
class PlayerInfo;

class CarStatusView : public engine::Component {
  public:
    static constexpr float kPopSeconds = 0.3f;
    static constexpr float kPopScale = 1.8f;
    static constexpr int kMaxPips = 6;

    // Set by the car template.
    engine::Handle<engine::SceneObject> vehicle;
    engine::Handle<engine::SpriteRenderer> pin;
    engine::Handle<engine::SpriteRenderer> ring;
    engine::Handle<engine::SceneObject> packageBadge;
    engine::Handle<engine::SpriteRenderer> fetchMarker;
    std::vector<engine::Handle<engine::SpriteRenderer>> pips;
    float pipSpacing = 0.21f;

    // The category is handed over by the level loader after spawning: the pictures are chosen here.
    void Start() override;
    void LateUpdate() override;

    bool ShowsPackage() const;
    bool ShowsFetch() const;
    // Lit and shown pips (0, 0 before the car drives).
    int LitPips() const { return litPips_; }
    int ShownPips() const { return shownPips_; }

  private:
    void ShowPips();

    engine::Handle<Delivery> delivery_;
    engine::Handle<PlayerInfo> info_;
    engine::Handle<FollowPath> follow_;
    engine::Sprite pipOn_, pipOff_;
    bool loaded_ = false;
    float popLeft_ = 0;
    int maxHitPoints_ = 0;
    int litPips_ = 0;
    int shownPips_ = 0;
};
