/*
 * Awake pairs the child's renderer with the parent vehicle's renderer and body. FixedUpdate then
 * saves the body's position before each step, and LateUpdate copies the look and blends from that
 * saved position to the vehicle's current one.
 */
#include "driving/interpolated_sprite.h"

#include "platform/core/engine.h"
#include "platform/core/scene_object.h"
#include "platform/physics/rigidbody2d.h"
#include "platform/render/sprite_renderer.h"

void InterpolatedSprite::Awake() {
    engine::SceneObject* vehicle = gameObject().parent();
    copy = GetComponent<engine::SpriteRenderer>();
    if (!vehicle) return;
    source = vehicle->GetComponent<engine::SpriteRenderer>();
    body = vehicle->GetComponent<engine::Rigidbody2D>();
    // Hidden only when a copy exists to replace it; otherwise the car would vanish.
    if (source && copy) source->SetEnabled(false);
}

void InterpolatedSprite::OnEnable() {
    // Drops a position saved before a disable, so the sprite does not slide in from there.
    hasPrevious = false;
}

void InterpolatedSprite::FixedUpdate() {
    // Runs before this tick's step, so the body still stands where the previous step left it.
    if (engine::Rigidbody2D* rb = body.get()) {
        previous = rb->position();
        hasPrevious = true;
    }
}

void InterpolatedSprite::LateUpdate() {
    engine::SpriteRenderer* from = source.get();
    engine::SpriteRenderer* to = copy.get();
    engine::SceneObject* vehicle = gameObject().parent();
    if (!from || !to || !vehicle) return;
    to->SetSprite(from->sprite());
    to->SetFlipX(from->flipX());
    to->SetFlipY(from->flipY());
    to->SetColor(from->color());
    if (from->hasDrawSize())
        to->SetSize(from->size());
    else
        to->ResetSize();
    to->SetSortingLayer(from->sortingLayer());
    to->SetSortingOrder(from->sortingOrder());

    const engine::Vec2 current = vehicle->transform().position().xy();
    const engine::Vec2 start = hasPrevious ? previous : current;
    // With start x 2, current x 3 and a fraction of 0.25, the copy is drawn at x 2.25.
    drawn = engine::Vec2::Lerp(start, current, engine::Clamp01(engine().clock().fixedInterpolation()));
    transform().SetLocalPosition(vehicle->transform().InverseTransformPoint({drawn.x, drawn.y, 0}));
}
