#pragma once
// The win confetti of a level: two emitters placed at the lower left and lower right of the view once
// the map has been fitted to the camera, fired when the level is won and removed when the result shows.
#include "platform/core/component.h"
#include "platform/core/handle.h"
#include "platform/core/template.h"

namespace engine {
class ParticleEmitter;
}

class ParticleManager : public engine::Component {
  public:
    engine::TemplateRef particleWinLeftTemplate;
    engine::TemplateRef particleWinRightTemplate;
    engine::Handle<engine::ParticleEmitter> particleWinLeft;
    engine::Handle<engine::ParticleEmitter> particleWinRight;

    // The first manager of the scene wins; a second one removes its own object.
    void Awake() override;
    // Spawns both win emitters at viewport (0, 0.2) and (1, 0.2), as children of this object.
    void InstantiateParticleSystems();
    // Starts both win emitters; without a live manager it logs an error and does nothing.
    static void PlayParticleWinSystems();
    // Removes both win emitters, if there is a live manager.
    static void DestroyParticleWinSystems();

  private:
    static engine::Handle<ParticleManager> _instance;
};
