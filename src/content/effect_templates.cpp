/*
 * Builds the effect objects in code: when a template is spawned, its builder fills an empty root
 * with a picture, a frame clip, a particle emitter or a behaviour component. Small helpers do the
 * shared wiring and the builders add the tuning numbers. Sorting orders are derived from the
 * car's, so that effects stack predictably around it. The builders hold the engine by reference
 * and can run only while it lives. The smoke and dizziness children of a car are filled by direct
 * calls and do not pass through the registry.
 */
#include "content/effect_templates.h"

#include <string>
#include <vector>

#include <fmt/format.h>

#include "content/car_templates.h"
#include "effects/dizzy_vfx.h"
#include "effects/emotion_vfx.h"
#include "effects/smoke_vfx.h"
#include "effects/sprite_animation.h"
#include "effects/wreck_vfx.h"
#include "platform/assets/assets.h"
#include "platform/core/engine.h"
#include "platform/core/scene_object.h"
#include "platform/render/particle_emitter.h"
#include "platform/render/sprite_renderer.h"

namespace content {

namespace {

using engine::Color;
using engine::SceneObject;

// On a car: fire above the car's picture, emotions and bursts above everything of the car.
constexpr int kFireSortingOrder = kCarSortingOrder + 50;
constexpr int kBurstSortingOrder = kEffectSortingOrder;
// From 200 for the car and 300 for effects, fire lands at 250, bursts at 300 and emotions at 310,
// so an emotion is drawn over a burst on the same car.
constexpr int kEmotionSortingOrder = kEffectSortingOrder + 10;

// Without an asset loader (bare engines in tests) sprites stay empty.
engine::Sprite Load(engine::Engine& engine, const std::string& path) {
    auto* assets = engine.module<engine::Assets>();
    return assets ? assets->LoadSprite(path) : engine::Sprite{};
}

// Frames are numbered from 0: the stem "crash" with a count of 4 loads crash_0 to crash_3. Without
// an asset loader the list still holds that many empty sprites, so callers can take front() for
// any count above zero.
std::vector<engine::Sprite> Frames(engine::Engine& engine, const char* stem, int count) {
    std::vector<engine::Sprite> frames;
    for (int i = 0; i < count; ++i)
        frames.push_back(Load(engine, fmt::format("Sprites/Effects/{}_{}", stem, i)));
    return frames;
}

engine::SpriteRenderer& AddPicture(SceneObject& o, engine::Sprite sprite, engine::Vec2 size, int order) {
    auto& renderer = o.AddComponent<engine::SpriteRenderer>(std::move(sprite));
    renderer.SetSize(size);
    renderer.SetSortingOrder(order);
    return renderer;
}

// A frame clip on the object's picture: once and then gone (Fire), or looping.
void AddClip(SceneObject& o, std::vector<engine::Sprite> frames, float secondsPerFrame, bool removeWhenDone) {
    auto& animation = o.AddComponent<Animation::SpriteAnimation>();
    animation.SetFrameRate(secondsPerFrame);
    // One flag drives both the looping and the status below, so a looping clip is never paired
    // with the status that removes the object.
    animation.SetClips({Animation::AnimationClip("effect", std::move(frames), !removeWhenDone)});
    animation.SetStatusAnimation(removeWhenDone ? Animation::StatusAnimation::Fire
                                                : Animation::StatusAnimation::RunTopOrDown);
}

// Sets only the sprite and the order. Callers tune the emitter through settings(), whose reference
// they keep so that their changes reach it.
engine::ParticleEmitter& AddBurst(SceneObject& o, engine::Sprite sprite, int order) {
    auto& emitter = o.AddComponent<engine::ParticleEmitter>();
    emitter.SetSprite(std::move(sprite));
    emitter.SetSortingOrder(order);
    return emitter;
}

void BuildCrash(SceneObject& root, engine::Engine& engine) {
    std::vector<engine::Sprite> frames = Frames(engine, "crash", 4);
    // The first frame is copied before the list is moved into the clip on the next line; in the
    // other order front() would read an emptied vector.
    AddPicture(root, frames.front(), {1.1f, 1.1f}, kBurstSortingOrder);
    // Four frames of 0.08 s last 0.32 s, just over the sparks' longest life of 0.3 s, so sparks
    // thrown at the start have faded before the root goes and takes them with it.
    AddClip(root, std::move(frames), 0.08f, true);
    SceneObject& sparks = root.AddChild("Sparks");
    engine::ParticleSettings& s =
        AddBurst(sparks, Load(engine, "Sprites/Effects/spark"), kBurstSortingOrder + 1).settings();
    s.burstCount = 14;
    s.minSpeed = 2.5f;
    s.maxSpeed = 4.5f;
    s.drag = 2.5f;
    s.minLifetime = 0.18f;
    s.maxLifetime = 0.3f;
    s.startSize = 0.12f;
    s.endSize = 0.04f;
    s.startColor = Color::FromBytes(255, 214, 90);
    // Alpha 0 at the end makes the sparks fade out while they shrink, where they would otherwise
    // vanish abruptly.
    s.endColor = Color::FromBytes(240, 72, 62, 0);
    s.playOnEnable = true;
}

void BuildSplash(SceneObject& root, engine::Engine& engine) {
    std::vector<engine::Sprite> frames = Frames(engine, "splash", 4);
    AddPicture(root, frames.front(), {1.25f, 1.25f}, kBurstSortingOrder);
    // The splash lasts 4 x 0.11 = 0.44 s, which again covers the longest life of its children,
    // 0.42 s for a droplet. Shortening the clip or lengthening that life would cut droplets off in
    // mid-flight.
    AddClip(root, std::move(frames), 0.11f, true);
    SceneObject& drops = root.AddChild("Droplets");
    // The droplets use the asset module's own circle and not a file, so Load cannot serve here;
    // the empty fallback is the same.
    auto* assets = engine.module<engine::Assets>();
    engine::ParticleSettings& s =
        AddBurst(drops, assets ? assets->Circle() : engine::Sprite{}, kBurstSortingOrder + 1).settings();
    s.burstCount = 16;
    s.spreadDegrees = 160;
    s.minSpeed = 1.5f;
    s.maxSpeed = 3;
    s.gravity = 7;
    s.minLifetime = 0.3f;
    s.maxLifetime = 0.42f;
    s.startSize = 0.13f;
    s.endSize = 0.06f;
    s.palette = {Color::FromBytes(230, 246, 255), Color::FromBytes(124, 203, 242),
                 Color::FromBytes(73, 174, 227)};
    s.endColor = {1, 1, 1, 0};
    s.playOnEnable = true;
}

// A picture and a clip without an emitter: four frames of 0.12 s show the puff for 0.48 s.
void BuildSmokePuff(SceneObject& root, engine::Engine& engine) {
    std::vector<engine::Sprite> frames = Frames(engine, "smoke", 4);
    AddPicture(root, frames.front(), {0.6f, 0.6f}, kBurstSortingOrder);
    AddClip(root, std::move(frames), 0.12f, true);
}

// Shared by a burning wreck and a car's trail. playOnEnable is left untouched, so the caller
// decides when smoke starts, and a caller that wants another direction has to set it after this
// call.
void SmokeSettings(engine::ParticleSettings& s) {
    s.burstCount = 0;
    // At 7 particles a second that live 0.7 to 1.1 s, about 5 to 8 are in the air at a time.
    s.emissionRate = 7;
    s.directionDegrees = 0;
    s.spreadDegrees = 50;
    s.minSpeed = 0.25f;
    s.maxSpeed = 0.55f;
    s.drag = 0.5f;
    s.minLifetime = 0.7f;
    s.maxLifetime = 1.1f;
    s.startSize = 0.22f;
    // The puffs more than double in size while their alpha falls from 0.85 to 0, so the smoke
    // spreads as it thins.
    s.endSize = 0.55f;
    s.minAngularSpeed = -60;
    s.maxAngularSpeed = 60;
    s.startColor = {0.42f, 0.41f, 0.45f, 0.85f};
    s.endColor = {0.62f, 0.61f, 0.65f, 0};
}

void BuildFire(SceneObject& root, engine::Engine& engine) {
    std::vector<engine::Sprite> frames = Frames(engine, "fire", 4);
    AddPicture(root, frames.front(), {0.6f, 0.6f}, kFireSortingOrder);
    // This clip loops, so the fire does not end by itself.
    AddClip(root, std::move(frames), 0.09f, false);
    SceneObject& smoke = root.AddChild("Smoke");
    smoke.transform().SetLocalPosition({0, 0.2f, 0});
    // One order below the flames, 249 against 250, so the smoke rises behind them but still over
    // the car at 200.
    engine::ParticleEmitter& emitter =
        AddBurst(smoke, Load(engine, "Sprites/Effects/smoke_0"), kFireSortingOrder - 1);
    SmokeSettings(emitter.settings());
    emitter.settings().playOnEnable = true;
}

void BuildEmotion(SceneObject& root, engine::Engine& engine, const char* sprite, bool death) {
    AddPicture(root, Load(engine, sprite), {0.5f, 0.5f}, kEmotionSortingOrder);
    if (!death) {
        root.AddComponent<LoseEmotionVFX>();
        return;
    }
    root.AddComponent<DeathEmotionVFX>();
    // AnimFire is looked up when the emotion is spawned, not when it is registered. The order of
    // the Register calls is therefore free, but AnimFire must be registered by the time a car is
    // wrecked.
    root.AddComponent<WreckVFX>().fireTemplate = engine.templates().Find("AnimFire");
}

void BuildConfetti(SceneObject& root, engine::Engine& engine, float directionDegrees) {
    auto& emitter = root.AddComponent<engine::ParticleEmitter>();
    emitter.SetSprite(Load(engine, "Sprites/Effects/confetti_0"));
    // Confetti is placed by layer name and leaves the sorting order alone, unlike the other
    // effects, which are ordered against the car.
    emitter.SetSortingLayerName("Effects");
    engine::ParticleSettings& s = emitter.settings();
    s.burstCount = 70;
    s.directionDegrees = directionDegrees;
    s.spreadDegrees = 40;
    s.minSpeed = 6;
    s.maxSpeed = 11;
    s.gravity = 9;
    s.drag = 0.6f;
    s.minLifetime = 1.6f;
    s.maxLifetime = 2.4f;
    s.startSize = 0.22f;
    s.endSize = 0.18f;
    s.aspect = 0.5f;
    s.minAngularSpeed = -360;
    s.maxAngularSpeed = 360;
    s.endColor = {1, 1, 1, 0};
    s.palette = {Color::FromBytes(240, 72, 62), Color::FromBytes(255, 201, 40), Color::FromBytes(0, 160, 74),
                 Color::FromBytes(31, 118, 187), Color::FromBytes(211, 88, 255)};
}

}  // namespace

void RegisterEffectTemplates(engine::Engine& engine) {
    engine::TemplateRegistry& templates = engine.templates();
    templates.Register("AnimCrash", [&engine](SceneObject& root) { BuildCrash(root, engine); });
    templates.Register("AnimTouchWater", [&engine](SceneObject& root) { BuildSplash(root, engine); });
    templates.Register("AnimSmoke", [&engine](SceneObject& root) { BuildSmokePuff(root, engine); });
    templates.Register("AnimFire", [&engine](SceneObject& root) { BuildFire(root, engine); });
    templates.Register("AnimDeathEmotion", [&engine](SceneObject& root) {
        BuildEmotion(root, engine, "Sprites/Effects/emotion_death", true);
    });
    templates.Register("AnimLoseEmotion", [&engine](SceneObject& root) {
        BuildEmotion(root, engine, "Sprites/Effects/emotion_lose", false);
    });
    // Zero degrees points straight up and positive angles lean to the left, so the left emitter
    // takes -35 to throw right and the right one 35 to throw left.
    templates.Register("ParticleWinLeft", [&engine](SceneObject& root) { BuildConfetti(root, engine, -35); });
    templates.Register("ParticleWinRight", [&engine](SceneObject& root) { BuildConfetti(root, engine, 35); });
}

void AddCarSmoke(SceneObject& smoke, engine::Engine& engine) {
    auto& emitter = smoke.AddComponent<engine::ParticleEmitter>();
    emitter.SetSprite(Load(engine, "Sprites/Effects/smoke_0"));
    // One below the car's own order, so the trail passes under its picture.
    emitter.SetSortingOrder(kCarSortingOrder - 1);
    // Must come before the direction is set, since it writes 0 to directionDegrees and would turn
    // the trail towards the car's nose.
    SmokeSettings(emitter.settings());
    // Out of the tail: the smoke child sits at the rear of the car, whose up axis is its heading.
    emitter.settings().directionDegrees = 180;
    smoke.AddComponent<SmokeVFX>();
}

void AddCarDizzy(SceneObject& dizzy, engine::Engine& engine) {
    // Twice as wide as it is high, and on the emotions' order of 310, so it stays above both the
    // car and any burst on it.
    AddPicture(dizzy, Load(engine, "Sprites/Effects/dizzy"), {0.5f, 0.25f}, kEmotionSortingOrder);
    dizzy.AddComponent<DizzyVFX>();
}

}  // namespace content
