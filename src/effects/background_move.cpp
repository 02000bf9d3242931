/*
 * Moves background pictures sideways in three independent ways. BackgroundMove runs a routine that
 * shifts two copies left and sends a copy that is out of view behind the other. The two animators
 * share Drift, which steps an object right and returns it to the x recorded in OnEnable; one runs
 * on physics ticks, the other in Update.
 */
#include "effects/background_move.h"

#include <fmt/format.h>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/render/camera.h"
#include "platform/render/sprite_renderer.h"

namespace {

// Moves the object to world x (and z = 0), keeping its y, as the two drifting animators do.
void DriftTo(engine::SceneObject& o, float x) {
    const engine::Vec3 p = o.transform().position();
    o.transform().SetPosition({x, p.y, 0});
}

// One drift step: right by step, back to defaultX once beyond border.
void Drift(engine::SceneObject& o, float step, float border, float defaultX) {
    const float x = o.transform().position().x + step;
    // With border 5, step 0.1 and default 0, an object at 4.95 reaches 5.05 and goes to 0; the
    // excess is not carried over. Landing exactly on the border does not cause the jump.
    DriftTo(o, x > border ? defaultX : x);
}

}  // namespace

void BackgroundMove::OnEnable() {
    mainCamera = engine::Camera::main(engine());
    engine::SceneObject* one = spriteRenderer1.get();
    engine::SceneObject* two = spriteRenderer2.get();
    spriteRendererOne = one ? one->GetComponent<engine::SpriteRenderer>() : nullptr;
    spriteRendererTwo = two ? two->GetComponent<engine::SpriteRenderer>() : nullptr;
    if (!mainCamera) {
        engine::Debug::LogWarning(fmt::format(
            "BackgroundMove on \"{}\": no main camera; the strip stays still", gameObject().name()));
        return;
    }
    if (!spriteRendererOne || !spriteRendererTwo) {
        engine::Debug::LogWarning(
            fmt::format("BackgroundMove on \"{}\": copy {} has no sprite renderer; the strip stays still",
                        gameObject().name(), spriteRendererOne ? 2 : 1));
        return;
    }
    // Taken from the first copy and used to place both, so the pictures need equal widths to meet
    // without a gap or overlap.
    spriteWidth = spriteRendererOne->bounds().size.x;
    StartRoutine(Scroll());
}

bool BackgroundMove::IsVisibleOnCamera(const engine::Renderer& spriteRenderer, const engine::Camera& camera) {
    return engine::Camera::TestPlanesAABB(camera.frustumPlanes(), spriteRenderer.bounds());
}

engine::Routine BackgroundMove::Scroll() {
    for (;;) {
        Step();
        co_await engine::Wait(kStepSeconds);
    }
}

void BackgroundMove::Step() {
    engine::SpriteRenderer* rendererOne = spriteRendererOne.get();
    engine::SpriteRenderer* rendererTwo = spriteRendererTwo.get();
    engine::Camera* camera = mainCamera.get();
    if (!rendererOne || !rendererTwo || !camera) return;  // a copy or the camera went with its object
    engine::Transform& one = rendererOne->transform();
    engine::Transform& two = rendererTwo->transform();
    const float step = speed * engine().clock().deltaTime();
    one.SetPosition(one.position() - engine::Vec3{step, 0, 0});
    two.SetPosition(two.position() - engine::Vec3{step, 0, 0});
    if (!IsVisibleOnCamera(*rendererOne, *camera)) {
        const engine::Vec3 p = one.position();
        // Both copies have already shifted, so the other's x is current. With width 10 and the
        // other copy at -1, this one lands at 9, touching its right edge.
        one.SetPosition({two.position().x + spriteWidth, p.y, p.z});
    }
    if (!IsVisibleOnCamera(*rendererTwo, *camera)) {
        // The first copy's position is read after any jump made just above.
        const engine::Vec3 p = two.position();
        two.SetPosition({one.position().x + spriteWidth, p.y, p.z});
    }
}

void BackgroundAnimator::OnEnable() {
    m_background = &gameObject();
    // Recorded on each activation, so an object disabled partway returns to where it stood when
    // enabled again.
    m_defaultPositonX = transform().position().x;
}

void BackgroundAnimator::FixedUpdate() {
    engine::SceneObject* background = m_background.get();
    // A pause leaves the object where it is; resuming goes on from there.
    if (m_stop || !background) return;
    Drift(*background, speed, widthOverBorder, m_defaultPositonX);
}

void CustomAnimator::OnEnable() {
    for (size_t i = 0; i < backgrounds.size(); ++i) {
        MovingBackground& entry = backgrounds[i];
        if (engine::SceneObject* o = entry.BackgroundTransform.get())
            entry.DefaultPositionX = o->transform().position().x;
        else
            engine::Debug::LogWarning(
                fmt::format("CustomAnimator on \"{}\": background {} has no object; it is skipped",
                            gameObject().name(), i));
    }
}

void CustomAnimator::Update() {
    if (m_stop) return;
    for (const MovingBackground& entry : backgrounds)
        if (engine::SceneObject* o = entry.BackgroundTransform.get())
            Drift(*o, entry.Speed, entry.WidthOverBorder, entry.DefaultPositionX);
}
