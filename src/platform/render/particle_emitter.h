#pragma once
// Particles for confetti and smoke: bursts of N and/or a steady rate, each particle leaving in a cone
// around the emitter's up direction with a random speed, pulled down by gravity, turning, growing or
// shrinking and changing colour over its life. Particles live in world space (a moving emitter leaves
// them behind) and are simulated in the frame tick on game time.
#include <vector>

#include "platform/assets/sprite.h"
#include "platform/core/random.h"
#include "platform/render/renderer.h"

namespace engine {

struct ParticleSettings {
    int burstCount = 30;                        // particles emitted at once by Play
    float emissionRate = 0;                     // particles per second while playing; 0 for bursts only
    float durationSeconds = 0;                  // how long a steady rate lasts after Play; 0 until Stop
    float directionDegrees = 0;                 // centre of the cone, turned from the emitter's up direction
    float spreadDegrees = 360;                  // full width of the cone
    float minSpeed = 1, maxSpeed = 3;           // world units per second
    float gravity = 0;                          // world units per second², pulling down the world's y
    float drag = 0;                             // fraction of speed lost per second
    float minLifetime = 1, maxLifetime = 1.5f;  // seconds
    float startSize = 0.2f, endSize = 0.2f;     // height in world units at birth and at death
    float aspect = 1;                           // width over height of one particle (0.5 for confetti strips)
    float minAngularSpeed = 0, maxAngularSpeed = 0;  // degrees per second
    Color startColor = Color::White();
    Color endColor = {1, 1, 1, 0};
    // When not empty, each particle starts with a colour picked from here and ends as that colour with
    // the end colour's alpha.
    std::vector<Color> palette;
    int maxParticles = 1000;
    bool playOnEnable = false;
};

class ParticleEmitter : public Renderer {
  public:
    struct Particle {
        Vec2 position;
        Vec2 velocity;
        float rotationDegrees;
        float angularSpeed;
        float age;
        float lifetime;
        Color startColor;
        Color endColor;
    };

    ParticleSettings& settings() { return settings_; }
    const ParticleSettings& settings() const { return settings_; }
    void SetSettings(ParticleSettings s) { settings_ = std::move(s); }
    // The picture of each particle; none draws plain coloured rectangles.
    const Sprite& sprite() const { return sprite_; }
    void SetSprite(Sprite s) { sprite_ = std::move(s); }

    // Emits the burst and starts the steady rate.
    void Play();
    // Stops emitting; particles in the air live out their lives.
    void Stop() { emitting_ = false; }
    // Removes every particle at once.
    void Clear() { particles_.clear(); }
    void Emit(int count);
    // Emitting, or particles still alive.
    bool isPlaying() const { return emitting_ || !particles_.empty(); }
    bool isEmitting() const { return emitting_; }
    int particleCount() const { return static_cast<int>(particles_.size()); }
    const std::vector<Particle>& particles() const { return particles_; }
    // Colour and height of a particle now.
    Color ColorOf(const Particle& p) const;
    float SizeOf(const Particle& p) const;

    void Update() override;
    Bounds bounds() const override;

  protected:
    void OnRendererEnable() override;
    void Draw(RenderContext& ctx) override;

  private:
    void Seed();

    ParticleSettings settings_;
    Sprite sprite_;
    std::vector<Particle> particles_;
    bool emitting_ = false;
    float emittedFor_ = 0;
    float rateCarry_ = 0;
    Random random_;
    bool seeded_ = false;
};

}  // namespace engine
