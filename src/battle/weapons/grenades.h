#pragma once
// Projectiles that wait: the grenade that blows up after its timer (or at once when it
// runs into an enemy) and the land mine that arms itself half a second after it is laid.
#include <memory>

#include "battle/weapons/base_bullet.h"

namespace ts {

/// Needs a solid collider and a dynamic body with gravity: it bounces along the ground,
/// and its trigger contacts are ignored.
class TimeDelayGrenade : public Behaviour<TimeDelayGrenade, BaseBullet> {
 public:
  float aoeRadius = 1;
  float timer = 2;
  std::shared_ptr<const AudioClip> explosionSound;

  void Start() override;
  void OnTriggerEnter(Collider&) override {}
  void OnCollisionEnter(const Collision& c) override;
  void DestroyBullet() override { ExplodeAoE(); }
  void ExplodeAoE();

  static constexpr MethodEntry<TimeDelayGrenade> kMethods[] = {{"ExplodeAoE", &TimeDelayGrenade::ExplodeAoE}};
};

/// A trigger sphere that stays off for `kArmDelay` seconds. An enemy touching it blasts
/// every enemy within `aoeRadius` with the hero's damage rule (a critical roll per
/// victim); the hero touching it blasts everything on the hero layers with the mine's
/// plain damage, or nothing while the hero reflects bullets (the mine still goes off).
class Mine : public Behaviour<Mine, BaseBullet> {
 public:
  float aoeRadius = 1;
  std::shared_ptr<const AudioClip> explosionSound;
  static constexpr float kArmDelay = 0.5f;

  void Start() override;
  void OnTriggerEnter(Collider& other) override;
  void ActivateMine();

  static constexpr MethodEntry<Mine> kMethods[] = {{"ActivateMine", &Mine::ActivateMine}};

 private:
  void GoOff();
};

}  // namespace ts
