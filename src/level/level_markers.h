#pragma once
// The small marker components of levels and car templates: start markers, destinations and pickup
// points, a car's delivery record, the car template's parts and its sprites. They hold authored data or
// data written at spawn; none has behaviour beyond its accessors.
#include "level/level_enums.h"
#include "platform/assets/sprite.h"
#include "platform/core/component.h"
#include "platform/core/handle.h"
#include "platform/core/scene_object.h"

// A start marker in a level: one car is spawned on each.
class PlayerPoint : public engine::Component {
  public:
    RotatePlayer rotatePlayer = RotatePlayer::Up;
    bool isReceive = false;  // the car starts with its package loaded
    PointCategory pointCategory = PointCategory::ShopA;

    PointCategory GetPointCategory() const { return pointCategory; }
    RotatePlayer GetRotateStart() const { return rotatePlayer; }
    bool GetReceive() const { return isReceive; }
};

// A destination (tag "Target") or a pickup point (tag "Shop") of one category.
class Shop : public engine::Component {
  public:
    PointCategory pointCategory = PointCategory::ShopA;

    // True while the destination still accepts an arrival; cleared once one has been counted.
    bool IsTrigger() const { return isTrigger; }
    void SetIsTrigger(bool value) { isTrigger = value; }
    PointCategory GetPointCategoryShop() const { return pointCategory; }

  private:
    bool isTrigger = true;
};

// On each car's vehicle object: the car's category and whether it carries its package.
class Delivery : public engine::Component {
  public:
    bool IsReceisve() const { return isReceisve; }
    void SetIsReceisve(bool value) { isReceisve = value; }
    ::PointCategory PointCategory() const { return pointCategory; }
    void SetPointCategory(::PointCategory value) { pointCategory = value; }

  private:
    bool isReceisve = false;
    ::PointCategory pointCategory = ::PointCategory::ShopA;
};

// At the root of each car template: names the vehicle object and the car's pin.
class PlayerContainer : public engine::Component {
  public:
    engine::Handle<engine::SceneObject> player;
    engine::Handle<engine::SceneObject> pin;

    engine::SceneObject* Player() const { return player.get(); }
    void SetPlayer(engine::SceneObject* value) { player = value; }
    engine::SceneObject* Pin() const { return pin.get(); }
};

// On the vehicle object: the car's three pictures.
class SpritePlayer : public engine::Component {
  public:
    engine::Sprite playerCarHomeUI;      // the garage picture
    engine::Sprite playerCarVerticle;    // driving up or down
    engine::Sprite playerCarHorizontal;  // driving sideways

    const engine::Sprite& PlayerCarHomeUI() const { return playerCarHomeUI; }
    void SetPlayerCarHomeUI(engine::Sprite value) { playerCarHomeUI = std::move(value); }
    const engine::Sprite& PlayerCarVerticle() const { return playerCarVerticle; }
    void SetPlayerCarVerticle(engine::Sprite value) { playerCarVerticle = std::move(value); }
    const engine::Sprite& PlayerCarHorizontal() const { return playerCarHorizontal; }
    void SetPlayerCarHorizontal(engine::Sprite value) { playerCarHorizontal = std::move(value); }
};
