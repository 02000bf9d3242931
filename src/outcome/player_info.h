#pragma once
// The status of one player car: hit points, driving speed, facing flags, whether it has finished, and
// the effect objects and templates used when it is hit, wrecked, drowned or left without a delivery.
#include <cstdint>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/handle.h"
#include "platform/core/math.h"
#include "platform/core/scene_object.h"
#include "platform/core/template.h"

namespace engine {
class Text;
}

class PlayerInfo : public engine::Component {
  public:
    void OnEnable() override;
    // Keeps the hit-point indicator upright while the car turns.
    void Update() override;
    // Moves the smoke effect to a world position.
    void SetPositionAnimSmoke(engine::Vec3 position);

    int32_t Player_HP() const { return player_HP; }
    void SetPlayer_HP(int32_t value) { player_HP = value; }
    float Speed() const { return speed; }  // world units per second
    void SetSpeed(float value) { speed = value; }
    engine::SceneObject* UIHealthPoint() const { return uIHealthPoint.get(); }
    void SetUIHealthPoint(engine::SceneObject* value) { uIHealthPoint = value; }
    engine::Text* HPLostText() const { return hPLostText.get(); }
    void SetHPLostText(engine::Handle<engine::Text> value) { hPLostText = std::move(value); }
    const engine::TemplateRef& AnimCrash() const { return animCrash; }
    void SetAnimCrash(engine::TemplateRef value) { animCrash = std::move(value); }
    const engine::TemplateRef& AnimTouchWater() const { return animTouchWater; }
    void SetAnimTouchWater(engine::TemplateRef value) { animTouchWater = std::move(value); }
    engine::SceneObject* AnimSmoke() const { return animSmoke.get(); }
    void SetAnimSmoke(engine::SceneObject* value) { animSmoke = value; }
    const engine::TemplateRef& AnimDeathEmotion() const { return animDeathEmotion; }
    void SetAnimDeathEmotion(engine::TemplateRef value) { animDeathEmotion = std::move(value); }
    const engine::TemplateRef& AnimLoseEmotion() const { return animLoseEmotion; }
    void SetAnimLoseEmotion(engine::TemplateRef value) { animLoseEmotion = std::move(value); }
    // Entry 0 while the car faces sideways or upwards, entry 1 otherwise.
    const std::vector<engine::Handle<engine::SceneObject>>& EmotionPoints() const { return emotionPoints; }
    void SetEmotionPoints(std::vector<engine::Handle<engine::SceneObject>> value) {
        emotionPoints = std::move(value);
    }
    engine::SceneObject* DizzyObject() const { return dizzyObject.get(); }
    void SetDizzyObject(engine::SceneObject* value) { dizzyObject = value; }
    engine::Transform* CurrentTransformSmoke() const { return currentTransformSmoke; }
    void SetCurrentTransformSmoke(engine::Transform* value) { currentTransformSmoke = value; }
    bool IsFlipX() const { return isFlipX; }
    void SetIsFlipX(bool value) { isFlipX = value; }
    bool IsFlipY() const { return isFlipY; }
    void SetIsFlipY(bool value) { isFlipY = value; }
    bool IsHorizontal() const { return isHorizontal; }
    void SetIsHorizontal(bool value) { isHorizontal = value; }
    bool IsFinish() const { return isFinish; }
    void SetIsFinish(bool value) { isFinish = value; }

  private:
    int32_t player_HP = 0;
    float speed = 0;
    engine::Handle<engine::SceneObject> uIHealthPoint;
    engine::Handle<engine::Text> hPLostText;
    engine::TemplateRef animCrash;
    engine::TemplateRef animTouchWater;
    engine::Handle<engine::SceneObject> animSmoke;
    engine::TemplateRef animDeathEmotion;
    engine::TemplateRef animLoseEmotion;
    std::vector<engine::Handle<engine::SceneObject>> emotionPoints;
    engine::Handle<engine::SceneObject> dizzyObject;
    engine::Transform* currentTransformSmoke = nullptr;  // the transform of animSmoke, cached on activation
    bool isFlipX = false;
    bool isFlipY = false;
    bool isHorizontal = true;
    bool isFinish = false;
};
