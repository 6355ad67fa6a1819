#pragma once
// The turret skill and the turret it sets down: an automatic gun on the ground that
// looks for the closest visible opponent of its side every `targetRefreshRate` seconds,
// turns to it and fires every `reloadDuration` while it has one; with none it turns
// round slowly and holds its fire. It is a tank body, so enemy shots can destroy it; a
// positive `lifetime` removes it after that many seconds.
#include <memory>

#include "battle/hero/auto_aim.h"
#include "battle/skills/base_skill.h"
#include "platform/audio/audio_clip.h"

namespace ts {

class Turret : public Behaviour<Turret, AutoAim> {
 public:
  /// A projectile template (BaseBullet) fired along the muzzle's forward.
  Ref<GameObject> bulletPrefab;
  float reloadDuration = 1;  // seconds between shots; 2 for an enemy turret
  /// Damage of a shot before the factor; 0: the projectile template's own.
  int damage = 0;
  Ref<Transform> closestTarget;
  std::shared_ptr<const AudioClip> shootSound;
  /// Seconds until it removes itself; 0: it stays until destroyed.
  float lifetime = 0;
  /// Degrees per second it turns round while it has no target.
  static constexpr float kIdleTurnSpeed = 90;

  int shotsFired = 0;

  void Start() override;
  void Update() override;
  void LookForTarget();
  void Shoot();
  /// The factor on its projectiles' damage: the hero's attack factor for a hero turret,
  /// the simple enemies' shared factor for an enemy one.
  float DamageFactor() const;

  static constexpr MethodEntry<Turret> kMethods[] = {
      {"LookForTarget", &Turret::LookForTarget},
      {"Shoot", &Turret::Shoot},
  };
};

class TurretSkill : public Behaviour<TurretSkill, BaseSkill> {
 public:
  /// The turret set down at the skill's tank.
  Ref<GameObject> turrel;
  /// The last turret set down (for tests and the bot).
  Ref<Turret> lastTurret;

  void SkillMain(Vector3 distance) override;
};

/// Turns a turret copy to the enemies' side: its layer, tag, search and projectile.
void MakeEnemyTurret(Turret& turret);

}  // namespace ts
