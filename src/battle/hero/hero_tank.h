#pragma once
// The player's tank: drives from the movement wish (`joystickDir`) with a springy hull,
// reverses when the wish points behind it, turns its turret to the closest enemy in
// sight, fires its gun on a cadence paid for with energy, and owns the hero's health
// (armour and an absorbing shield in front of it), its bars, the EMP stun and the death
// that ends the battle in a loss.
//
// Template layout: a root object (its own pose is the spawn pose) with the hull child
// carrying this component, a Rigidbody, HeroParams, colliders and the gun; the turret is
// a separate child of the root that the hull places every frame.
#include <memory>
#include <string>
#include <vector>

#include "battle/hero/auto_aim.h"

namespace ts {

class BaseGun;
class BaseSkill;
class HeroParams;
class HeroInGameUI;
class Rigidbody;

class HeroTank : public Behaviour<HeroTank, AutoAim> {
 public:
  enum class StatusEffect { emp = 0 };

  float tankRotationSpeed = 360;  // degrees per second
  Ref<GameObject> gunModel;       // shows the current gun's mesh
  Ref<Rigidbody> rigidBody;
  Ref<BaseGun> gun;
  std::vector<Ref<BaseSkill>> skillSlots;
  /// Movement wish on the ground plane; the joysticks, keyboard and gamepad write it.
  Vector3 joystickDir;
  Ref<HeroInGameUI> heroInGameUI;
  Ref<HeroParams> heroParams;
  float reloadDuration = 0.2f;
  Ref<Transform> closestTarget;
  bool isJoystickActive = false;
  bool shootTrigger = false;
  bool enabledMove = true;
  bool enabledAttack = true;
  Vector3 realVelocity;
  Vector3 lastRbPosition;
  Quaternion _vrotation = Quaternion::identity();
  float nextShootTime = 0;
  std::shared_ptr<Material> healthBarMat;
  /// Shots fired this battle (a count for run reports).
  int shotsFired = 0;

  void Awake() override;
  void Start() override;
  void Update() override;
  void FixedUpdate() override;
  void OnDestroy() override;

  void StartShooting();
  void StopShooting();
  void SetGun(BaseGun* value);
  void RefreshReloadDuration();
  void IncCurrentHealth(float value);
  int GetCurrentHealth() const { return currentHealth; }
  int GetMaxHealth() const;
  Transform* GetClosestTarget() const { return closestTarget.get(); }
  /// The hero's parameters (heroParams, else the ones on its object), or nullptr.
  HeroParams* Params() const;

  // GunCarrier: the hero's guns aim at its closest target under its parameters' rule.
  Transform* GunTarget() const override { return GetClosestTarget(); }
  GunDamageRule* DamageRule() const override;
  bool ReflectsEnemyShots() const override;
  void SetEffect(StatusEffect effect, float duration);
  void TakeDamage(int damage, BaseBullet* bullet) override;
  void Dead() override;
  void UpdateRealVelocity();
  void Disabled() { enabledMove = false; }
  /// Where the camera ray through a screen point meets the ground plane y = 0.
  Vector3 ConvertToWorldPosition(Vector2 screenPosition) const;

  /// Where the turret points to hit `target`: its yaw from the pivot to the target's body
  /// centre, its pitch from the muzzle to that centre.
  Vector3 AimDirection(const Transform& target) const;
  void LookForTarget();
  void ShootClosestVisible();
  void RefreshHealthBar();

  static constexpr MethodEntry<HeroTank> kMethods[] = {
      {"LookForTarget", &HeroTank::LookForTarget},
      {"ShootClosestVisible", &HeroTank::ShootClosestVisible},
  };

 protected:
  void Move();
  void RefillEnergy();
  void UpdateTurret();
  Quaternion SpringRotation(Quaternion current, Quaternion target);
  void ShowGunMesh();

 private:
  Sequence EmpEffect(float duration);
  void ArmShooting(float firstDelay, float period);
};

/// Mounts a copy of the weapon template `gunId` on the hero's object as its gun; false
/// (with an error logged) when there is no such template.
bool MountHeroGun(HeroTank& hero, const std::string& gunId);

/// The battle's hero tank (GameManager::hero), or nullptr without a session or hero.
HeroTank* BattleHero();

}  // namespace ts
