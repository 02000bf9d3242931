/*
 * Applies the burning look to the car above this object, once in the component's life, however
 * often it is enabled.
 */
#include "effects/wreck_vfx.h"

#include "outcome/player_info.h"
#include "platform/core/scene.h"
#include "platform/core/scene_object.h"
#include "platform/render/particle_emitter.h"
#include "platform/render/sprite_renderer.h"

void WreckVFX::OnEnable() {
    // A second pass would darken the picture again: red 1 becomes 0.5, then 0.25.
    if (lit_) return;
    PlayerInfo* info = gameObject().GetComponentInParent<PlayerInfo>();
    if (!info) return;
    // Set after the car is found, so enabling without a car above leaves a later attempt open.
    lit_ = true;
    engine::SceneObject& car = info->gameObject();
    if (auto* sprite = car.GetComponent<engine::SpriteRenderer>()) {
        const engine::Color c = sprite->color();
        sprite->SetColor({c.r * kCharredTint.r, c.g * kCharredTint.g, c.b * kCharredTint.b, c.a});
    }
    if (fireTemplate) scene().Instantiate(fireTemplate, car.transform().position(), 0, &car);
    if (engine::SceneObject* smoke = info->AnimSmoke())
        if (auto* emitter = smoke->GetComponent<engine::ParticleEmitter>(); emitter && !emitter->isEmitting())
            emitter->Play();
    if (engine::SceneObject* dizzy = info->DizzyObject()) dizzy->SetActive(false);
}
