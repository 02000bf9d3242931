// The effect templates: the bursts remove themselves once their clip has played, the fire on a wreck
// stays, the emotions carry their placement, and the confetti is ready to fire.
#include <gtest/gtest.h>

#include "content/effect_templates.h"
#include "effects/emotion_vfx.h"
#include "effects/sprite_animation.h"
#include "effects/wreck_vfx.h"
#include "platform/assets/assets.h"
#include "platform/core/engine.h"
#include "platform/core/scene.h"
#include "platform/render/particle_emitter.h"
#include "platform/render/sprite_renderer.h"

namespace {

struct EffectWorld {
    EffectWorld() : engine(engine::EngineConfig{true, 1.0f / 60}) {
        engine.AddModule<engine::Assets>();
        content::RegisterEffectTemplates(engine);
    }
    engine::SceneObject* Spawn(const char* name) {
        return engine.activeScene().Instantiate(engine.templates().Find(name), {1, 2, 0}, 0);
    }
    engine::Engine engine;
};

TEST(EffectTemplates, BurstsRemoveThemselvesAndTheFireStays) {
    struct Case {
        const char* name;
        bool removes;
    };
    const Case cases[] = {
        {"AnimCrash", true}, {"AnimTouchWater", true}, {"AnimSmoke", true}, {"AnimFire", false}};
    for (const Case& c : cases) {
        EffectWorld w;
        engine::Handle<engine::SceneObject> effect = w.Spawn(c.name);
        ASSERT_TRUE(effect) << c.name;
        auto* animation = effect->GetComponent<Animation::SpriteAnimation>();
        ASSERT_NE(animation, nullptr) << c.name;
        ASSERT_FALSE(animation->Clips().empty()) << c.name;
        const Animation::AnimationClip& clip = animation->Clips()[0];
        EXPECT_EQ(clip.Sprites().size(), 4u) << c.name;
        for (const engine::Sprite& frame : clip.Sprites()) EXPECT_FALSE(frame.isPlaceholder()) << c.name;
        EXPECT_EQ(animation->StatusAnimation() == Animation::StatusAnimation::Fire, c.removes) << c.name;
        // Every frame shown, then one more interval: a burst is gone, the fire burns on.
        const double clipSeconds = animation->FrameRate() * (clip.Sprites().size() + 1);
        for (double t = 0; t < clipSeconds + 0.1; t += 1.0 / 60) w.engine.Tick();
        EXPECT_EQ(static_cast<bool>(effect), !c.removes) << c.name;
        EXPECT_LT(clipSeconds, 1.0) << c.name << " lingers over the scene";
    }
}

TEST(EffectTemplates, EmotionsPlaceThemselvesAndAWreckBurns) {
    EffectWorld w;
    engine::SceneObject* death = w.Spawn("AnimDeathEmotion");
    ASSERT_NE(death, nullptr);
    EXPECT_NE(death->GetComponent<DeathEmotionVFX>(), nullptr);
    ASSERT_NE(death->GetComponent<WreckVFX>(), nullptr);
    EXPECT_TRUE(death->GetComponent<WreckVFX>()->fireTemplate);
    engine::SceneObject* lose = w.Spawn("AnimLoseEmotion");
    ASSERT_NE(lose, nullptr);
    EXPECT_NE(lose->GetComponent<LoseEmotionVFX>(), nullptr);
    EXPECT_EQ(lose->GetComponent<WreckVFX>(), nullptr);  // running out of path sets nothing on fire
    for (engine::SceneObject* emotion : {death, lose})
        EXPECT_GT(emotion->GetComponent<engine::SpriteRenderer>()->sortingOrder(), 300);
}

TEST(EffectTemplates, TheConfettiWaitsForTheWinAndFliesInward) {
    EffectWorld w;
    engine::SceneObject* left = w.Spawn("ParticleWinLeft");
    engine::SceneObject* right = w.Spawn("ParticleWinRight");
    ASSERT_TRUE(left && right);
    auto* l = left->GetComponent<engine::ParticleEmitter>();
    auto* r = right->GetComponent<engine::ParticleEmitter>();
    ASSERT_TRUE(l && r);
    w.engine.Tick();
    EXPECT_EQ(l->particleCount(), 0);
    l->Play();
    r->Play();
    for (int i = 0; i < 20; ++i) w.engine.Tick();
    // From the lower left the confetti flies up and to the right, from the lower right up and left.
    double meanLeftX = 0, meanRightX = 0;
    for (const auto& p : l->particles()) meanLeftX += p.position.x - 1;
    for (const auto& p : r->particles()) meanRightX += p.position.x - 1;
    ASSERT_GT(l->particleCount(), 0);
    EXPECT_GT(meanLeftX / l->particleCount(), 0.2);
    EXPECT_LT(meanRightX / r->particleCount(), -0.2);
}

}  // namespace
