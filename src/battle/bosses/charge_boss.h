#pragma once
// The charging boss: a heavy tank that chases the target and fires a fan of three shells
// plus three shotgun pellets; in reach and in sight it charges in a row of dashes (each
// telegraphed for a second, each leaving mines behind); and from time to time it drives
// to the middle of the arena and calls a barrage of thirty artillery strikes round the
// target. Its dash and its mines are skills on its own object, fired with `isEnemy` set.
//
// Five sequences run at once (MainState, Charge, Artilery, SkillCooldown, Mine) and
// coordinate through `inCharge`, `artillerySkill`, `chargeCooldown`, `chargesDone` and
// the charge skill's `dropMines`. Disorientation stops them all and puts the boss back
// into a plain state (no charge, no barrage, moving, its own stopping distance); when it
// ends, all of them start again. Every wait on another part has a timeout, so a dash that
// never ends or a middle it cannot reach do not hold the boss for the rest of the battle.
#include "battle/enemies/enemy_tank.h"

namespace ts {

class PowerChargeSkill;
class MineSkill;
class ArtilleryStrike;

class ChargeBoss : public Behaviour<ChargeBoss, EnemyTank> {
 public:
  Ref<BaseBullet> shotgunBulletPrefab;
  Vector3 headingToPlayer;
  float sqrAttackRadius = 0;
  float nextShootTime = 0;
  bool isVisualContactWithPlayer = false;
  Ref<PowerChargeSkill> chargeSkill;
  Ref<MineSkill> minesSkill;
  float chargeCooldown = 0;
  bool inCharge = false;
  int chargeInRowCount = 3;
  int chargesDone = 0;
  Ref<BaseBullet> artBullet;  // carries an ArtilleryStrike
  float artilleryCooldown = 20;
  bool artillerySkill = false;
  float stopDistance = 0;

  // Counters for reports, tests and the bot.
  int salvos = 0, telegraphs = 0, dashes = 0, mineDrops = 0, cooldowns = 0, barrages = 0, strikes = 0;
  /// True while the telegraph of a dash is shown (the boss turns before it dashes).
  bool telegraphing = false;

  static constexpr float kShellOffset = 0.8f;
  static constexpr int kPellets = 3;
  static constexpr int kBarrageStrikes = 30;
  static constexpr float kStrikeInterval = 0.3f;
  static constexpr float kTelegraphTime = 1;
  /// How close to the middle the boss must come before the barrage, horizontally.
  static constexpr float kMiddleReach = 0.1f;
  /// Seconds it may drive to the middle before it fires from where it stands.
  static constexpr float kMiddleTimeout = 15;
  /// Seconds beyond the dash's own length a dash may take before the row goes on.
  static constexpr float kDashSlack = 3;

  void Start() override;
  void Update() override;
  void Disorient() override;
  bool LookAroundForHero();
  void Shoot();
  /// One strike of the barrage round the target; nullptr without a target or template.
  BaseBullet* ArtilleryShoot();
  /// The ground point of the barrage's middle: the navigation mesh nearest to the world
  /// origin (the origin itself when the mesh has no point near it).
  static Vector3 MiddlePoint(int areaMask);

 private:
  void StartSpecials();
  Sequence MainState();
  Sequence Charge();
  Sequence Artilery();
  Sequence SkillCooldown();
  Sequence Mine();
  float DashTimeout() const;
};

}  // namespace ts
