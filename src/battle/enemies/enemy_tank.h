#pragma once
// The common base of every enemy: registration with the battle session, the scaling
// hooks of the two wave spawners, the health bar, the reward on death, the three status
// effects the hero's skills and bonuses inflict (EMP, freeze, blindness) and the random
// wandering of a blinded enemy. Each kind supplies its own behaviour sequences and its
// reaction to disorientation (`Disorient`).
//
// Status applications are counted, not refreshed: each one ends on its own after its
// duration and an effect lasts until its last application has ended.
#include <memory>
#include <string>

#include "battle/core/base_tank.h"
#include "platform/audio/audio_clip.h"
#include "platform/nav/nav_mesh_agent.h"
#include "platform/physics/collider.h"

namespace ts {

class BaseBullet;
struct EnemyInfo;

class EnemyTank : public Behaviour<EnemyTank, BaseTank> {
 public:
  enum class StatusEffect : int { emp = 0, freeze = 1, blind = 2 };

  // --- authored
  int startHealth = 1;
  /// Factor on the damage of every projectile, strike or beam the enemy creates.
  float damageMultiplier = 1;
  float reloadDuration = 1;   // seconds between two shots or bursts
  float attackRadius = 10;    // sight and attack range, world units
  Ref<Transform> HPBar;       // optional; its local x-scale shows the health fraction
  int deadExpirience = 20;
  /// Difficulty weight of the template, summed by the wave presets.
  int weight = 1000000;
  Ref<BaseBullet> bulletPrefab;  // main projectile template
  std::shared_ptr<const AudioClip> shootSound;
  float soundVolume = 1;
  Ref<AudioSource> soundSource;

  // --- state
  Ref<NavMeshAgent> agent;
  bool isRooted = false;
  bool isSilinced = false;
  bool isDisoriented = false;
  bool isRootedBefore = false, isSilincedBefore = false, isDisorientedBefore = false;
  int emp = 0, freeze = 0, blind = 0;

  void TakeDamage(int damage, BaseBullet* bullet) override;
  /// Announces the kill (TankKilled, core/battle_events.h: the session, the wave
  /// spawner and the rewards react to it in their stated order), then dies as a tank.
  void Dead() override;
  /// Called exactly when `isDisoriented` changes; every kind supplies it.
  virtual void Disorient() = 0;

  /// Scaling by the power-based wave generator, before the first frame. Writes the
  /// projectile template shared by every enemy made from this enemy template.
  void SetParams(const EnemyInfo& info);
  void AddStatusEffect(float duration, StatusEffect effect);
  void CheckStatusEffects();
  void StopMovement();
  void ContinueMovement();
  /// The target's rigid-body position and velocity (the speed it really drives at: the
  /// hero drives its body by velocity); its transform and zero without a body. False
  /// without a target.
  static bool TargetMotion(Vector3& position, Vector3& velocity);
  /// A copy of `prefab` at the pose with the damage scaling applied (nullptr without one).
  BaseBullet* SpawnFrom(BaseBullet* prefab, Vector3 position, Quaternion rotation);

  void LateUpdate() override;
  /// Runs before each physics step; kinds that have their own call it first.
  void FixedUpdate() override;
  /// An agent-driven body is kinematic: nothing stops it, and a tank it drives into is
  /// shoved aside, through a thin wall or into an obstacle when pinned against one. So an
  /// enemy never drives into the battle's target: in contact (centres closer than the two
  /// bodies' half diagonals) it drops the part of its velocity that points at the target
  /// and its path (its behaviour plans again from where it stands), and what its agent
  /// moved it towards the target since the last step is undone by a nudge, before the
  /// physics step sees it. True when it had to hold back.
  bool KeepOffTarget();

 protected:
  /// The first-frame work every kind runs before its own.
  void BaseStart();
  Sequence TakeOfStatusEffect(float duration, StatusEffect effect);
  Sequence RandomDisorientMovement();
  /// Disoriented firing: `shot` is the kind's own shot, `nextShootTime` its field.
  Sequence RandomDisorientShooting(float* nextShootTime, std::function<void()> shot);
  /// The firing sound, once, when the game's sound is on.
  void PlayShootSound();
  /// A copy of the main projectile at the pose with the damage scaling applied.
  BaseBullet* SpawnProjectile(Vector3 position, Quaternion rotation);
  /// The battle's target (hero or decoy), or nullptr.
  static BaseTank* Target();
  /// Standard sight check: heading with aim height 1, range, one ray for "Hero".
  bool StandardSight(Vector3& heading) const;
  /// The sight ray alone: within `attackRadius` along `heading`, the first thing hit
  /// (triggers ignored) is the hero.
  bool SightRay(Vector3 heading) const;

  /// remaining path length / speed, clamped to [0.1, 2].
  float ChaseWait() const;
  /// Clears the agent's path when it has one.
  void ClearPath();
  void SetDestination(Vector3 p);

 private:
  bool registered_ = false;
  Ref<BoxCollider> body_;
  Vector3 lastPosition_;
};

const char* StatusEffectName(EnemyTank::StatusEffect e);

/// The angle between `a` and `b` is below `degrees`, or either has zero length (the
/// firing rule of the kinds that wait for their gun to line up).
bool AlignedWithin(Vector3 a, Vector3 b, float degrees);

/// Turns `from` towards `to` by at most `degreesPerSecond` × `dt`.
Quaternion TurnTowards(Quaternion from, Quaternion to, float degreesPerSecond, float dt);

}  // namespace ts
