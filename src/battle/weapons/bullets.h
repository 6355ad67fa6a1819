#pragma once
// The projectile variants that fly without guidance of their own: the blast bullet, the
// instant gauss beam, the falling shell, the piercing bolt and the two ground seekers.
#include <memory>
#include <vector>

#include "battle/weapons/base_bullet.h"
#include "platform/render/effects.h"

namespace ts {

/// Hits as a straight bullet; when it ends, blasts every enemy within
/// `explosionRadius` (an enemy hit directly takes the hit and then the blast).
class ExplosionBullet : public Behaviour<ExplosionBullet, BaseBullet> {
 public:
  float explosionRadius = 5;
  std::shared_ptr<const AudioClip> explosionSound;
  float soundVolume = 1;
  void DestroyBullet() override;
};

/// An instant beam: on its first frame it strikes every enemy on its line up to the
/// first obstacle of `rayHitLayer` (once per tank), draws itself that long and is gone
/// 0.5 s later.
class GaussBullet : public Behaviour<GaussBullet, BaseBullet> {
 public:
  uint32_t rayHitLayer = 1;  // obstacles that stop the beam (authored; "Default")
  Ref<LineRenderer> lineRenderer;
  static constexpr float kLifetime = 0.5f;
  void Start() override;
  void Update() override;  // the beam thins out over its short life
  void OnTriggerEnter(Collider&) override {}

 private:
  float startWidth_ = 0;
  float bornAt_ = 0;
};

/// Flies straight for its range time, then falls under a force of 5 units/s² until it
/// hits something; gone after 30 s at the latest.
class GravityBullet : public Behaviour<GravityBullet, BaseBullet> {
 public:
  bool gravity = false;
  static constexpr float kFallForce = 5;
  static constexpr float kLifetime = 30;
  void Start() override;
  void FixedUpdate() override;
  void EnableGravity() { gravity = true; }
  static constexpr MethodEntry<GravityBullet> kMethods[] = {{"EnableGravity", &GravityBullet::EnableGravity}};
};

/// An enemy bolt that passes through the hero, hurting it, and stops dead on anything
/// else; it vanishes when its range time runs out.
class PiercerBullet : public Behaviour<PiercerBullet, BaseBullet> {
 public:
  Ref<Collider> col;
  void OnTriggerEnter(Collider& other) override;
  void DisableBullet();
};

/// Moves on the ground plane at its own height: towards `target`'s x and z, or along
/// its forward without one. No launch velocity and no range timer.
class TargetBullet : public Behaviour<TargetBullet, BaseBullet> {
 public:
  Ref<Transform> target;
  void Start() override {}
  void Update() override;
  void SetTarget(Transform* t) { target = t; }
};

/// A seeker with a solid collider: it homes on the hero (unless it is the hero's own,
/// on "BulletHero"), hurts the tank it runs into and is destroyed by any collision, or
/// after `lifeDuration` seconds.
class BulletTarget : public Behaviour<BulletTarget, BaseBullet> {
 public:
  float maxHeight = 4;
  float lifeDuration = 5;
  Ref<Transform> target;
  void Start() override;
  void Update() override;
  void OnTriggerEnter(Collider&) override {}
  void OnCollisionEnter(const Collision& c) override;
  /// Runs the target lookup at once.
  void Shoot();

 private:
  void LookForTarget();
};

/// Steps `pos` towards `goal` on the horizontal plane by at most `maxStep`, keeping its
/// height.
Vector3 StepOnGround(Vector3 pos, Vector3 goal, float maxStep);

}  // namespace ts
