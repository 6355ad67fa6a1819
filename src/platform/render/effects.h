#pragma once
// Particle systems, trails and lines. They simulate on the CPU inside the render system
// (headless too), so game code and tests can ask whether an effect still plays.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/color.h"
#include "platform/component.h"
#include "platform/render/render_components.h"
#include "platform/random.h"
#include "platform/vector.h"

namespace ts {

enum class ParticleShape { Sphere, Cone, Ring };

struct Particle {
  Vector3 position;
  Vector3 velocity;
  float age = 0;
  float lifetime = 1;
  float size = 1;
};

/// Muzzle flashes, explosions, fire, sparks, auras. Times are game seconds.
class ParticleSystem : public Behaviour<ParticleSystem, RenderComponent> {
 public:
  Kind renderKind() const override { return Kind::Particles; }
  // --- main module ---
  float duration = 1;          // one cycle of emission  [Limit: > 0]
  bool looping = false;        // restart the cycle until stopped
  bool playOnAwake = true;
  float startLifetime = 0.6f;  // seconds per particle, +/- lifetimeJitter
  float lifetimeJitter = 0.2f; // fraction
  float startSpeed = 4;
  float speedJitter = 0.5f;    // fraction
  float startSize = 0.4f;
  float endSizeFactor = 0.2f;  // size at death relative to birth
  Color startColor = Color(1, 0.8f, 0.3f, 1);
  Color endColor = Color(0.6f, 0.1f, 0, 0);
  float gravity = 0;           // world units / s^2 downwards
  float drag = 1.5f;           // velocity loss per second (fraction)
  bool worldSpace = true;      // particles stay where they were born when the object moves
  /// Advances in unscaled time, so it plays on while the game is paused (a moment shown
  /// as a window pauses the battle).
  bool useUnscaledTime = false;
  int maxParticles = 256;
  // --- emission ---
  struct EmissionModule {
    bool enabled = true;
    float rateOverTime = 0;    // particles per second during the cycle
    int burstCount = 20;       // emitted at the start of each cycle
  } emission;
  // --- shape ---
  ParticleShape shape = ParticleShape::Sphere;
  float shapeRadius = 0.1f;
  float coneAngle = 25;        // degrees around the object's forward

  /// Starts a cycle (restarting one that runs), on this system and, withChildren, on
  /// the particle systems of its descendants.
  void Play(bool withChildren = true);
  /// Stops emitting; live particles fade out unless `clear`.
  void Stop(bool withChildren = true, bool clear = false);
  void Clear(bool withChildren = true);
  void Emit(int count);
  /// Playing: emitting or with live particles.
  bool isPlaying() const { return playing_ && (emitting_ || !particles_.empty()); }
  bool isEmitting() const { return playing_ && emitting_; }
  bool isStopped() const { return !isPlaying(); }
  int particleCount() const { return static_cast<int>(particles_.size()); }
  const std::vector<Particle>& particles() const { return particles_; }
  float time() const { return cycleTime_; }

  /// Advances by `dt` seconds (the render system calls it once per frame).
  void Simulate(float dt);

  void Awake() override;
  void OnDisable() override { StopSelf(true); }
  const char* typeName() const override { return "ParticleSystem"; }

 private:
  void PlaySelf();
  void StopSelf(bool clear);
  template <class Fn>
  void ForTree(bool withChildren, Fn fn);
  Vector3 EmitterPoint(Vector3& dir);
  std::vector<Particle> particles_;
  bool playing_ = false;
  bool emitting_ = false;
  float cycleTime_ = 0;
  float emitCarry_ = 0;
  Rng rng_{0x5eed};
};

/// A ribbon left behind a moving object. Points older than `time` disappear; width and
/// colour fade from start (newest) to end (oldest).
class TrailRenderer : public Behaviour<TrailRenderer, RenderComponent> {
 public:
  Kind renderKind() const override { return Kind::Trail; }
  float time = 0.4f;
  float startWidth = 0.25f;
  float endWidth = 0;
  Color startColor = Color(1, 0.9f, 0.6f, 0.9f);
  Color endColor = Color(1, 0.5f, 0.1f, 0);
  float minVertexDistance = 0.2f;
  bool emitting = true;
  int maxPoints = 64;

  struct Point {
    Vector3 position;
    float born;
  };
  void Clear() { points_.clear(); }
  const std::vector<Point>& points() const { return points_; }
  /// Records the object's position at `now` and drops expired points.
  void Sample(Vector3 position, float now);
  void OnDisable() override { Clear(); }
  const char* typeName() const override { return "TrailRenderer"; }

 private:
  std::vector<Point> points_;  // oldest first
};

/// A polyline through given points (in world space, or the object's space).
class LineRenderer : public Behaviour<LineRenderer, RenderComponent> {
 public:
  Kind renderKind() const override { return Kind::Line; }
  std::vector<Vector3> positions;
  bool useWorldSpace = true;
  float startWidth = 0.1f;
  float endWidth = 0.1f;
  Color startColor = Color::white();
  Color endColor = Color::white();
  void SetPositions(std::vector<Vector3> p) { positions = std::move(p); }
  int positionCount() const { return static_cast<int>(positions.size()); }
  const char* typeName() const override { return "LineRenderer"; }
};

}  // namespace ts
