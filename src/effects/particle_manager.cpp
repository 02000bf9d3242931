/*
 * Gives callers static access to one registered manager and, through it, to a pair of spawned
 * emitters. Awake must register the manager first, and InstantiateParticleSystems must then fill
 * the two emitter handles. The static play and destroy calls go through the registered handle and
 * skip an emitter whose handle is empty, so playing before the spawn shows nothing.
 */
#include "effects/particle_manager.h"

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/scene.h"
#include "platform/render/camera.h"
#include "platform/render/particle_emitter.h"

engine::Handle<ParticleManager> ParticleManager::_instance;

void ParticleManager::Awake() {
    if (_instance && _instance.get() != this) {
        engine().Destroy(gameObject());
        // Leaving here keeps the first manager registered while the duplicate's object goes.
        return;
    }
    _instance = this;
}

void ParticleManager::InstantiateParticleSystems() {
    engine::Camera* camera = engine::Camera::main(engine());
    if (!camera) {
        engine::Debug::LogError("ParticleManager: no main camera; the win particles are not placed");
        return;
    }
    auto spawn = [&](const engine::TemplateRef& t, float viewportX) -> engine::ParticleEmitter* {
        if (!t) return nullptr;
        // The camera turns the viewport position into a world point, so the spot follows the
        // camera's view at the moment of the call; later camera changes do not move it.
        engine::Vec3 at = camera->ViewportToWorldPoint({viewportX, 0.2f, camera->nearClipPlane()});
        engine::SceneObject* o = scene().Instantiate(t, at, 0, &gameObject());
        return o ? o->GetComponent<engine::ParticleEmitter>() : nullptr;
    };
    // An unset template or a failed spawn leaves a null handle here, and the other side still
    // works.
    particleWinLeft = spawn(particleWinLeftTemplate, 0);
    particleWinRight = spawn(particleWinRightTemplate, 1);
}

void ParticleManager::PlayParticleWinSystems() {
    ParticleManager* manager = _instance.get();
    if (!manager) {
        engine::Debug::LogError("No instance of ParticleSystemController found.");
        return;
    }
    if (engine::ParticleEmitter* left = manager->particleWinLeft.get()) left->Play();
    if (engine::ParticleEmitter* right = manager->particleWinRight.get()) right->Play();
}

void ParticleManager::DestroyParticleWinSystems() {
    ParticleManager* manager = _instance.get();
    if (!manager) return;
    for (engine::ParticleEmitter* emitter : {manager->particleWinLeft.get(), manager->particleWinRight.get()})
        if (emitter) manager->engine().Destroy(emitter->gameObject());
}
