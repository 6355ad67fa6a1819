/*
 * Simulates particles and trail points on the CPU in plain vectors that the renderer can read.
 * Play, Stop and Clear reach one system or its whole subtree through ForTree, and PlaySelf and
 * StopSelf then change the state of each system. Simulate ages, moves and compacts the live
 * particles before it emits, so new ones first move on the next call. A system keeps playing after
 * emission ends, until its last particle dies. TrailRenderer::Sample expires points at the front
 * and appends at the back.
 */
#include "platform/render/effects.h"

#include <algorithm>
#include <cmath>

#include "platform/game_object.h"
#include "platform/mathf.h"
#include "platform/transform.h"

namespace ts {

// Effects draw from their own generator so that what is seen never changes the game's
// random sequence (headless and windowed runs of a seed stay identical).
void ParticleSystem::Awake() {
  // Mixing in the id gives systems different sequences, while the same id repeats the same one.
  rng_.Seed(0x5eed ^ id().packed());
  if (playOnAwake && !gameObject().isTemplate()) PlaySelf();
}

template <class Fn>
void ParticleSystem::ForTree(bool withChildren, Fn fn) {
  if (!withChildren) {
    fn(*this);
    return;
  }
  for (ParticleSystem* ps : gameObject().GetComponentsInChildren<ParticleSystem>(true)) fn(*ps);
}

void ParticleSystem::Play(bool withChildren) {
  ForTree(withChildren, [](ParticleSystem& p) { p.PlaySelf(); });
}

void ParticleSystem::Stop(bool withChildren, bool clear) {
  ForTree(withChildren, [clear](ParticleSystem& p) { p.StopSelf(clear); });
}

void ParticleSystem::Clear(bool withChildren) {
  ForTree(withChildren, [](ParticleSystem& p) { p.particles_.clear(); });
}

void ParticleSystem::PlaySelf() {
  playing_ = true;
  emitting_ = true;
  // A restart keeps the live particles but drops the fraction carried over from the earlier cycle.
  cycleTime_ = 0;
  emitCarry_ = 0;
  if (emission.enabled && emission.burstCount > 0) Emit(emission.burstCount);
}

void ParticleSystem::StopSelf(bool clear) {
  // Without clear, playing_ stays set so that Simulate goes on ageing the remaining particles.
  emitting_ = false;
  if (clear) {
    particles_.clear();
    playing_ = false;
  }
}

Vector3 ParticleSystem::EmitterPoint(Vector3& dir) {
  const Transform& t = transform();
  switch (shape) {
    case ParticleShape::Sphere: {
      Vector3 d = rng_.onUnitSphere();
      dir = d;
      // The distance is uniform along the radius, so births are denser near the centre.
      return t.position() + d * (shapeRadius * rng_.value());
    }
    case ParticleShape::Cone: {
      // The square root spreads directions over the cone instead of crowding them at its axis:
      // with coneAngle 25, a draw of 0.25 gives 12.5 degrees.
      float a = coneAngle * Mathf::Deg2Rad * std::sqrt(rng_.value());
      float phi = rng_.Range(0.0f, 2 * Mathf::PI);
      Vector3 local{std::sin(a) * std::cos(phi), std::sin(a) * std::sin(phi), std::cos(a)};
      dir = t.TransformDirection(local);
      Vector2 c = rng_.insideUnitCircle() * shapeRadius;
      return t.position() + t.TransformDirection({c.x, c.y, 0});
    }
    case ParticleShape::Ring: {
      float phi = rng_.Range(0.0f, 2 * Mathf::PI);
      Vector3 d{std::cos(phi), 0, std::sin(phi)};
      // Mostly upwards and slightly outwards. The vector's length is about 0.32, so ring particles
      // move at roughly a third of startSpeed.
      dir = Vector3{0, 1, 0} * 0.3f + d * 0.1f;
      return t.position() + d * shapeRadius;
    }
  }
  dir = Vector3::up();
  return t.position();
}

void ParticleSystem::Emit(int count) {
  // One allocation for a burst instead of a doubling per few particles.
  const size_t cap = static_cast<size_t>(std::max(maxParticles, 0));
  const size_t need = std::min(particles_.size() + static_cast<size_t>(std::max(count, 0)), cap);
  // Growing at least to double keeps a steady trickle from reallocating on each call: 20 particles
  // at capacity 20 plus 5 more reserve 40, if the cap allows.
  if (need > particles_.capacity()) particles_.reserve(std::min(std::max(need, 2 * particles_.capacity()), cap));
  for (int i = 0; i < count && static_cast<int>(particles_.size()) < maxParticles; ++i) {
    Particle p;
    Vector3 dir;
    p.position = EmitterPoint(dir);
    float speed = startSpeed * (1 + speedJitter * rng_.Range(-1.0f, 1.0f));
    p.velocity = dir * speed;
    // The floor keeps age / lifetime in Simulate defined even when the jitter takes the lifetime
    // to zero or below.
    p.lifetime = std::max(0.01f, startLifetime * (1 + lifetimeJitter * rng_.Range(-1.0f, 1.0f)));
    p.size = startSize;
    if (!worldSpace) p.position = transform().InverseTransformPoint(p.position);
    particles_.push_back(p);
  }
}

void ParticleSystem::Simulate(float dt) {
  if (!playing_ || dt <= 0) return;
  // Age and move the live particles.
  float damp = std::max(0.0f, 1 - drag * dt);
  // Survivors are copied down over the dead ones, which keeps their order and needs no second
  // vector.
  size_t out = 0;
  for (size_t i = 0; i < particles_.size(); ++i) {
    Particle p = particles_[i];
    p.age += dt;
    if (p.age >= p.lifetime) continue;
    p.velocity = p.velocity * damp + Vector3{0, -gravity * dt, 0};
    p.position = p.position + p.velocity * dt;
    float t = p.age / p.lifetime;
    p.size = startSize * Mathf::Lerp(1.0f, endSizeFactor, t);
    particles_[out++] = p;
  }
  particles_.resize(out);

  if (emitting_) {
    float remaining = std::max(0.0f, duration - cycleTime_);
    // The step is cut at the end of the cycle, so a long frame does not emit for time beyond
    // duration.
    float step = std::min(dt, remaining);
    if (emission.enabled && emission.rateOverTime > 0) {
      // The fraction waits for later frames: at 30 per second and 0.016 s steps the carry reads
      // 0.48, 0.96, 1.44, so the third call emits one and keeps 0.44.
      emitCarry_ += emission.rateOverTime * step;
      int n = static_cast<int>(emitCarry_);
      emitCarry_ -= static_cast<float>(n);
      Emit(n);
    }
    cycleTime_ += dt;
    if (cycleTime_ >= duration) {
      if (looping) {
        // The overshoot carries into the next cycle, so 1.03 with duration 1 becomes 0.03. A step
        // spanning several cycles still fires one burst.
        cycleTime_ = std::fmod(cycleTime_, std::max(duration, 1e-4f));
        if (emission.enabled && emission.burstCount > 0) Emit(emission.burstCount);
      } else {
        emitting_ = false;
      }
    }
  }
  if (!emitting_ && particles_.empty()) playing_ = false;
}

void TrailRenderer::Sample(Vector3 position, float now) {
  size_t drop = 0;
  while (drop < points_.size() && now - points_[drop].born > time) ++drop;
  points_.erase(points_.begin(), points_.begin() + static_cast<long>(drop));
  if (!emitting) return;
  if (points_.empty() || Vector3::Distance(points_.back().position, position) >= minVertexDistance) {
    // The extra slot is needed because a point is pushed before the oldest is trimmed.
    if (points_.capacity() == 0) points_.reserve(static_cast<size_t>(std::max(maxPoints, 1)) + 1);
    points_.push_back({position, now});
    if (static_cast<int>(points_.size()) > maxPoints) points_.erase(points_.begin());
  } else {
    // The head follows the object between recorded points; a resting object leaves
    // nothing new, so its trail dies out.
    if (points_.size() >= 2) points_.back().position = position;
  }
}

}  // namespace ts
