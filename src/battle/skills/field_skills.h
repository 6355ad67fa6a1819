#pragma once
// The skills that strike at a distance or change the field: supply drop, air support
// (with the run that fires its missiles), blinding aura (with the aura that marks the
// blinded), mines, power wave (with the travelling wave) and power charge (with the
// damaging shield carried during the dash). Mines and the charge also serve enemies: a
// boss keeps them on its own template with `isEnemy` set and fires them from its own
// logic; the skill finds out from its owner (BaseSkill::Owner) which side it is on.
//
// A tank thrown by a wave or charging as an enemy keeps its one body: its kinematic body
// is switched to dynamic for the move and back afterwards, never doubled.
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "battle/skills/base_skill.h"
#include "platform/audio/audio_clip.h"
#include "platform/physics/collider.h"
#include "platform/render/material.h"
#include "platform/render/render_components.h"

namespace ts {

class BaseBullet;
class EnemyTank;
class Rigidbody;
class NavMeshAgent;

/// Switches a tank's kinematic body to a free one for a push or a dash and back, or adds
/// a body for the move when the tank has none (and removes it again). Remembers what it
/// changed so the way back restores exactly that.
class FreeBodyLease {
 public:
  /// The body to drive; nullptr when the object is gone.
  Rigidbody* Take(GameObject& tank);
  /// Puts the body back as it was (kinematic, at rest, its constraints) or removes the
  /// added one. Safe to call twice or after the tank is gone.
  void Release();
  bool held() const { return held_; }
  Rigidbody* body() const { return body_.get(); }

 private:
  Ref<Rigidbody> body_;
  bool added_ = false, wasKinematic_ = false, hadGravity_ = false, held_ = false;
  uint32_t constraints_ = 0;
};

// ------------------------------------------------------------------ supply drop

class AirDropSkill : public Behaviour<AirDropSkill, BaseSkill> {
 public:
  Ref<GameObject> dropBox;
  /// The box's template name, looked up at the first use when `dropBox` is not set (the
  /// pickups are made with the level's rewards, after the tanks).
  std::string dropBoxTemplate;
  int dropBoxesCount = 0;
  /// Boxes dropped by the last use (for tests and the bot).
  int lastDropped = 0;

  void SkillMain(Vector3 distance) override;
};

// ------------------------------------------------------------------ air support

/// One strafing run: missiles fall along a 15-unit line ahead of it within 2 s, then it
/// removes itself. A run of no missiles removes itself at once.
class AirSupportManager : public Behaviour<AirSupportManager> {
 public:
  Ref<BaseBullet> missilePrefab;
  int missileCount = 0;
  float damageMultiplier = 1;  // the hero's koefAttackDamage when the run starts
  std::shared_ptr<const AudioClip> airSupportExp;
  int fired = 0;

  void Start() override;

 private:
  Sequence MissileSequence();
};

class AirSupportSkill : public Behaviour<AirSupportSkill, BaseSkill> {
 public:
  int missileCount = 0;
  Ref<AirSupportManager> airSupportSpawnerPrefab;

  void SkillMain(Vector3 distance) override;
};

// ------------------------------------------------------------------ blinding aura

class BlindAuraSpawner : public Behaviour<BlindAuraSpawner> {
 public:
  Ref<GameObject> explosionFX;
  Ref<GameObject> blindIcon;
  float duration = 0;
  float radius = 0;
  std::vector<Ref<GameObject>> icons;

  void Start() override;
  void Finish();
};

class BlindnessSkill : public Behaviour<BlindnessSkill, BaseSkill> {
 public:
  int radius = 10;
  float timeDuration = 5;
  Ref<BlindAuraSpawner> iconSpawner;
  int lastBlinded = 0;

  void SkillMain(Vector3 distance) override;
};

// ------------------------------------------------------------------ mines

class MineSkill : public Behaviour<MineSkill, BaseSkill> {
 public:
  Ref<BaseBullet> minePrefab;
  int countMines = 3;
  float radius = 2.5f;
  /// The mines of the last use (for tests).
  std::vector<Ref<BaseBullet>> lastMines;

  void SkillMain(Vector3 distance) override;
  /// Where the mines of one use go for a tank at `tank` whose back points along
  /// `backward` (unit length), before the navigation mesh and the spread: the angles of
  /// the fan, in degrees about the vertical axis.
  static std::vector<float> FanAngles(int count);
};

// ------------------------------------------------------------------ power wave

class PowerWaveEjector : public Behaviour<PowerWaveEjector> {
 public:
  Ref<Transform> fxContainer;
  Ref<CapsuleCollider> col;
  Ref<GroundSprite> front;  // the wave's look, widened with the capsule
  int wallDamage = 0;
  float pushDistance = 0;
  float stunDuration = 0;
  float waveDistance = 15;
  float waveSpeed = 20;
  float pushSpeed = 20;
  float pushTime = 0, startTime = 0, fullLiveTime = 0;
  int enemyBulletsLayer = -1;
  std::shared_ptr<const AudioClip> powerWaveSound;
  /// Tanks already thrown by this wave (once each, whichever of their colliders came in).
  std::set<uint64_t> affectedTanks;
  int thrown = 0, struck = 0;

  void Start() override;
  void FixedUpdate() override;
  void OnTriggerEnter(Collider& other) override;
  void Disable();
  /// Seconds of travel left.
  float Remaining() const;

 private:
  Sequence Throw(Ref<EnemyTank> enemy, std::shared_ptr<FreeBodyLease> lease, Ref<NavMeshAgent> agent);
};

class PowerWaveSkill : public Behaviour<PowerWaveSkill, BaseSkill> {
 public:
  int wallDamage = 0;
  float pushDistance = 0;
  float stunDuration = 0;
  Ref<PowerWaveEjector> ejectorPrefab;

  void SkillMain(Vector3 distance) override;
};

// ------------------------------------------------------------------ power charge

/// The damaging shield carried in a dash. Its layer says its side: on "Hero" it hits
/// enemies, on "Enemies" it hits the hero; each tank once per dash.
class PowerChargeEjector : public Behaviour<PowerChargeEjector> {
 public:
  int damage = 0;
  float duration = 0;  // seconds of emp on the victim
  float stopTime = 0;  // game time at which the dash ends
  std::shared_ptr<const AudioClip> impactSound;
  float soundVolume = 1;
  Ref<MeshRenderer> shell;  // faded in and out
  int hits = 0;

  void Start() override;
  void Update() override;
  void OnTriggerEnter(Collider& other) override;

 private:
  std::set<uint64_t> hit_;
  std::shared_ptr<Material> mat_;
  float alpha_ = 0;
  Color base_;
};

class PowerChargeSkill : public Behaviour<PowerChargeSkill, BaseSkill> {
 public:
  int damage = 0;
  int stunDuration = 0;
  float chargeDistance = 0;
  Ref<PowerChargeEjector> ejectorPrefab;
  uint32_t obstacles = 0;
  float speed = 20;
  Ref<Rigidbody> rb;
  /// Raised when an enemy's dash has ended (the boss lays its mines on it).
  bool dropMines = false;
  Ref<GameObject> enemyTelegraphSprite;
  /// The target of the last use and whether a dash runs (for tests and the bot).
  Vector3 lastTarget;
  bool charging = false;

  void SkillMain(Vector3 distance) override;
  /// The end of a dash from `from` along `direction` (unit length or zero): where a
  /// sphere of radius 0.7 cast from one unit behind touches `obstacles`, else the full
  /// `chargeDistance` ahead.
  Vector3 ChargeTarget(Vector3 from, Vector3 direction) const;

 private:
  Sequence HeroCharge(Vector3 target);
  Sequence EnemyCharge(Vector3 target);
  PowerChargeEjector* MakeEjector(Transform& parent, int dmg, float stopTime);
  std::shared_ptr<FreeBodyLease> lease_;
  Ref<PowerChargeEjector> ejector_;
};

}  // namespace ts
