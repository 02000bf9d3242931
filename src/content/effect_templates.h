#pragma once
// The effect templates of the player's cars and of a won level:
//   AnimCrash          crash burst with sparks where a car was hit; removes itself when its clip ends
//   AnimTouchWater     splash with droplets where a car sank; removes itself
//   AnimSmoke          one puff of smoke; removes itself
//   AnimFire           flames with rising smoke, kept on a wrecked car
//   AnimDeathEmotion   the wrecked car's emotion (DeathEmotionVFX), which also sets the wreck burning
//   AnimLoseEmotion    the emotion of a car that ran out of path (LoseEmotionVFX)
//   ParticleWinLeft    confetti from the lower left, thrown up and to the right
//   ParticleWinRight   confetti from the lower right, thrown up and to the left
// and the two effect children of a car template (its smoke trail and its dizziness marker).
namespace engine {
class Engine;
class SceneObject;
}  // namespace engine

namespace content {

// Registers every template above on the engine (replacing any earlier ones of those names).
void RegisterEffectTemplates(engine::Engine& engine);

// Fills a car's smoke child: an idle trail emitter that SmokeVFX keeps behind the car's tail.
void AddCarSmoke(engine::SceneObject& smoke, engine::Engine& engine);
// Fills a car's dizziness child (authored inactive): circling stars that DizzyVFX turns to the heading.
void AddCarDizzy(engine::SceneObject& dizzy, engine::Engine& engine);

}  // namespace content
