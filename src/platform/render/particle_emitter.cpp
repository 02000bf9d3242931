/*
 * Spawns, moves and draws short-lived particles held in one unordered list. Play starts the steady
 * emission and fires the burst, Update ages and moves what is alive and then emits what the rate
 * has earned, and both create particles through Emit. Particles live in world space once spawned,
 * so moving the emitter only affects later ones. Colour and size are not stored per step but
 * worked out from age when drawing.
 */
#include "platform/render/particle_emitter.h"

#include <algorithm>
#include <cmath>

#include "platform/core/engine.h"
#include "platform/core/transform.h"
#include "platform/render/render_context.h"

namespace engine {

// Runs at the first Emit and then keeps its state, so replaying continues the sequence. The
// creation index gives emitters under the same configured seed different sequences.
void ParticleEmitter::Seed() {
    if (seeded_) return;
    // Its own generator, so that effects never shift the game's random sequence.
    random_.Seed(engine().config().seed * 2654435761u + creationIndex());
    seeded_ = true;
}

void ParticleEmitter::OnRendererEnable() {
    if (settings_.playOnEnable) Play();
}

// Restarts the timing but leaves living particles alone. A rate of zero with a burst count gives
// just the burst.
void ParticleEmitter::Play() {
    emitting_ = settings_.emissionRate > 0;
    emittedFor_ = 0;
    rateCarry_ = 0;
    if (settings_.burstCount > 0) Emit(settings_.burstCount);
}

// Stops at maxParticles; the surplus is dropped, not saved for later.
void ParticleEmitter::Emit(int count) {
    Seed();
    const ParticleSettings& s = settings_;
    Vec2 origin = transform().position().xy();
    // The 90 degrees make direction 0 point along the object's up axis: unrotated, the velocity is
    // (0, speed).
    float up = transform().rotation() + 90.0f + s.directionDegrees;
    for (int i = 0; i < count && static_cast<int>(particles_.size()) < s.maxParticles; ++i) {
        float angle = (up + random_.Range(-0.5f, 0.5f) * s.spreadDegrees) * kDeg2Rad;
        float speed = random_.Range(s.minSpeed, s.maxSpeed);
        Particle p;
        p.position = origin;
        p.velocity = {std::cos(angle) * speed, std::sin(angle) * speed};
        p.rotationDegrees =
            s.maxAngularSpeed != 0 || s.minAngularSpeed != 0 ? random_.Range(0.0f, 360.0f) : 0.0f;
        p.angularSpeed = random_.Range(s.minAngularSpeed, s.maxAngularSpeed);
        p.age = 0;
        // The floor keeps age / lifetime from dividing by zero.
        p.lifetime = std::max(random_.Range(s.minLifetime, s.maxLifetime), 1e-3f);
        if (!s.palette.empty()) {
            Color c = s.palette[random_.Range(0, static_cast<int>(s.palette.size()))];
            p.startColor = c;
            // A palette colour keeps its hue for life and only its alpha moves towards the end
            // colour.
            p.endColor = {c.r, c.g, c.b, s.endColor.a};
        } else {
            p.startColor = s.startColor;
            p.endColor = s.endColor;
        }
        particles_.push_back(p);
    }
}

Color ParticleEmitter::ColorOf(const Particle& p) const {
    return Color::Lerp(p.startColor, p.endColor, Clamp01(p.age / p.lifetime));
}

float ParticleEmitter::SizeOf(const Particle& p) const {
    return Lerp(settings_.startSize, settings_.endSize, Clamp01(p.age / p.lifetime));
}

void ParticleEmitter::Update() {
    float dt = engine().clock().deltaTime();
    if (dt <= 0) return;
    const ParticleSettings& s = settings_;
    // Clamped so that strong drag or a long step stops a particle instead of reversing it; drag 2
    // over 0.016 s keeps 0.968.
    float keep = std::max(0.0f, 1.0f - s.drag * dt);
    for (size_t i = 0; i < particles_.size();) {
        Particle& p = particles_[i];
        p.age += dt;
        if (p.age >= p.lifetime) {
            // The last particle fills the hole, and i stays put so that it gets its own step. p
            // must not be used after the pop.
            particles_[i] = particles_.back();
            particles_.pop_back();
            continue;
        }
        p.velocity.y -= s.gravity * dt;
        p.velocity = p.velocity * keep;
        p.position += p.velocity * dt;
        p.rotationDegrees += p.angularSpeed * dt;
        ++i;
    }
    // Emitting after the loop means new particles are first drawn at age 0, where they were
    // spawned.
    if (emitting_) {
        emittedFor_ += dt;
        rateCarry_ += s.emissionRate * dt;
        int n = static_cast<int>(rateCarry_);
        // The fraction carries over: at 10 per second and 0.016 s steps, the seventh step reaches
        // 1.12, emits one and keeps 0.12.
        rateCarry_ -= static_cast<float>(n);
        if (n > 0) Emit(n);
        // Checked after emitting, so the final step still counts; a duration of zero never ends.
        if (s.durationSeconds > 0 && emittedFor_ >= s.durationSeconds) emitting_ = false;
    }
}

Bounds ParticleEmitter::bounds() const {
    Vec2 here = transform().position().xy();
    if (particles_.empty()) return {transform().position(), {}};
    Vec2 lo = here, hi = here;
    for (const Particle& p : particles_) {
        lo = {std::min(lo.x, p.position.x), std::min(lo.y, p.position.y)};
        hi = {std::max(hi.x, p.position.x), std::max(hi.y, p.position.y)};
    }
    // The full longer side, not half, leaves room for the corners of a rotated quad: a unit square
    // reaches about 0.71 from its centre.
    float pad = std::max(settings_.startSize, settings_.endSize) * std::max(1.0f, settings_.aspect);
    return {{(lo.x + hi.x) * 0.5f, (lo.y + hi.y) * 0.5f, transform().position().z},
            {hi.x - lo.x + 2 * pad, hi.y - lo.y + 2 * pad, 0}};
}

void ParticleEmitter::Draw(RenderContext& ctx) {
    DrawTag tag{DrawKind::Particles, nullptr, this};
    for (const Particle& p : particles_) {
        Color c = ColorOf(p);
        if (c.a <= 0) continue;
        float h = SizeOf(p), w = h * settings_.aspect;
        Vec2 right = Rotate({w * 0.5f, 0}, p.rotationDegrees), up = Rotate({0, h * 0.5f}, p.rotationDegrees);
        // Goes round the quad from top left to top right, bottom right and bottom left, as seen
        // before rotation.
        Vec2 corners[4] = {ctx.ToTarget(p.position - right + up), ctx.ToTarget(p.position + right + up),
                           ctx.ToTarget(p.position + right - up), ctx.ToTarget(p.position - right - up)};
        if (sprite_.valid())
            ctx.DrawSprite(sprite_, corners, c, false, false, tag);
        else
            ctx.DrawSolidQuad(corners, c, tag);
    }
}

}  // namespace engine
