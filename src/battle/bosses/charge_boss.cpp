/*
 * Runs the charging boss as cooperating sequences around a few shared flags. Update refreshes the
 * heading to the target, which sight, gun alignment, the turn before a dash and the strikes all
 * read. Charge and Artilery each test the other's flag before raising their own, and MainState
 * gives up driving while either is set. Charge hands each dash to the skill, then waits for Mine
 * to see the skill's mine signal and raise chargesDone, which releases the next dash.
 */
#include "battle/bosses/charge_boss.h"

#include <algorithm>
#include <cmath>

#include "battle/bosses/artillery_aim.h"
#include "battle/core/game_manager.h"
#include "battle/enemies/salvo.h"
#include "battle/skills/field_skills.h"
#include "battle/weapons/artillery_strike.h"
#include "battle/weapons/base_bullet.h"
#include "platform/log.h"
#include "platform/nav/nav_mesh.h"
#include "platform/physics/physics.h"

namespace ts {

namespace {
Vector3 Flat(Vector3 v) { return Vector3(v.x, 0, v.z); }
}  // namespace

void ChargeBoss::Start() {
  BaseStart();
  sqrAttackRadius = attackRadius * attackRadius;
  // The barrage sets the agent's stopping distance to 0, so the original is kept here to be
  // restored afterwards.
  stopDistance = agent ? agent->stoppingDistance : 0;
  if (chargeSkill && chargeSkill->enemyTelegraphSprite) chargeSkill->enemyTelegraphSprite->SetActive(false);
  StartSequence("MainState", MainState());
  StartSpecials();
}

void ChargeBoss::StartSpecials() {
  StartSequence("Charge", Charge());
  StartSequence("Artilery", Artilery());
}

bool ChargeBoss::LookAroundForHero() {
  isVisualContactWithPlayer = StandardSight(headingToPlayer);
  return isVisualContactWithPlayer;
}

void ChargeBoss::Update() {
  if (isSilinced || isDisoriented || !turret) return;
  BaseTank* target = Target();
  if (!target) return;
  // Set before the inCharge exit below, because Charge turns the hull by this heading while the
  // turret is locked.
  headingToPlayer = target->transform().position() - transform().position();
  if (inCharge) {
    turret->SetLocalRotation(Quaternion::identity());
    return;
  }
  // A zero vector gives no direction to look along.
  if (headingToPlayer.sqrMagnitude() < 1e-8f) return;
  const float speed = isVisualContactWithPlayer ? turretRotationSpeed : 90;
  turret->SetRotation(TurnTowards(turret->rotation(), Quaternion::LookRotation(headingToPlayer), speed, Time::deltaTime()));
}

Sequence ChargeBoss::MainState() {
  co_await NextPhysicsStep();
  for (;;) {
    // Chase until the target is in sight.
    while (!LookAroundForHero() || inCharge) {
      // During a barrage the boss is driving to the middle, and a chase destination set here would
      // replace that one.
      if (isRooted || inCharge || artillerySkill) {
        co_await NextPhysicsStep();
      } else {
        if (BaseTank* target = Target()) SetDestination(target->transform().position() + Random::onUnitSphere() * 3);
        co_await Wait(ChaseWait());
      }
    }
    // Drops the last chase point, which was a random spot 3 units from the target; the fight below
    // heads for the target itself.
    ClearPath();
    // Fight: close in and fire whenever the gun lines up.
    do {
      co_await NextPhysicsStep();
      if (!inCharge && !artillerySkill)
        if (BaseTank* target = Target()) SetDestination(target->transform().position());
      // Firing needs the reload to be over and the muzzle within 10 degrees of the target. A
      // barrage does not block it, since only the driving above tests artillerySkill.
      if (!isSilinced && spawnerBulletTransform && Time::time() > nextShootTime &&
          AlignedWithin(headingToPlayer, spawnerBulletTransform->forward(), 10)) {
        nextShootTime = Time::time() + reloadDuration;
        Shoot();
      }
    } while (LookAroundForHero());
  }
}

void ChargeBoss::Shoot() {
  if (inCharge) return;
  FireSalvo(*this, shotgunBulletPrefab.get(), SalvoAim(*this),
            SalvoShape{.shellOffset = kShellOffset, .fixedPellets = kPellets});
  ++salvos;
}

// A chargeDistance of 12 at speed 6 gives 1 + 2 + 3 = 6 seconds. The 0.01 floor keeps a zero speed
// from dividing by zero.
float ChargeBoss::DashTimeout() const {
  const float reach = chargeSkill ? chargeSkill->chargeDistance / std::max(0.01f, chargeSkill->speed) : 0;
  // The skill holds its dash for a second of its own before it moves.
  return 1 + reach + kDashSlack;
}

Sequence ChargeBoss::Charge() {
  for (;;) {
    inCharge = false;
    StartSequence("SkillCooldown", SkillCooldown());
    // Ready: the hero (not a decoy) in reach and in sight, no barrage under way.
    for (;;) {
      co_await NextFrame();
      if (!chargeSkill || chargeSkill->charging || chargeCooldown > 0 || !isVisualContactWithPlayer || artillerySkill)
        continue;
      GameManager* gm = GameManager::instance;
      BaseTank* hero = gm ? gm->hero.get() : nullptr;
      if (!hero || !GameManager::isHeroAlive) continue;
      if (Vector3::Distance(hero->transform().position(), transform().position()) <= chargeSkill->chargeDistance) break;
    }
    // There is no wait between the artillerySkill test that ends the loop above and raising
    // inCharge. Adding one would let a barrage start in the gap.
    chargesDone = 0;
    inCharge = true;
    Log::Info("Boss Skill Activated(Charge)");
    StopMovement();
    for (int i = 0; i < chargeInRowCount && chargeSkill; ++i) {
      GameObject* sprite = chargeSkill->enemyTelegraphSprite.get();
      if (sprite) sprite->SetActive(true);
      telegraphing = true;
      ++telegraphs;
      const float step = Time::fixedDeltaTime();
      // Turns the hull towards the target for the telegraph time in physics steps; a step of 0.02
      // gives about 50 turns.
      for (float t = kTelegraphTime; t > 0; t -= step) {
        const Vector3 look = Flat(headingToPlayer);
        if (look.sqrMagnitude() > 1e-8f)
          transform().SetRotation(TurnTowards(transform().rotation(), Quaternion::LookRotation(look), turretRotationSpeed, step));
        co_await NextPhysicsStep();
        // The skill can go away during any wait, so it is tested again before use.
        if (!chargeSkill) break;
      }
      telegraphing = false;
      if (!chargeSkill) break;
      // The arrow sits ahead of the root and turns with it, so its offset points the way the
      // player was warned of.
      const Vector3 along = sprite ? sprite->transform().position() - transform().position() : transform().forward();
      // A signal left from an earlier dash would make the new Mine drop mines at once and count
      // this dash as done.
      chargeSkill->dropMines = false;
      chargeSkill->SkillMain(along);
      ++dashes;
      StopSequence("Mine");
      StartSequence("Mine", Mine());
      const float deadline = Time::time() + DashTimeout();
      while (chargesDone <= i && Time::time() < deadline) co_await NextPhysicsStep();
      // Dash i is complete once chargesDone reaches i + 1, so the first dash waits for 1.
      if (chargesDone <= i) {
        // The dash never ended (or never began): the row ends here.
        Log::Warning("charging boss: a dash did not end in time; the row of dashes stops");
        StopSequence("Mine");
        break;
      }
    }
    if (chargeSkill && chargeSkill->enemyTelegraphSprite) chargeSkill->enemyTelegraphSprite->SetActive(false);
    // A rooted boss must stay put even though the row is over.
    if (!isRooted) ContinueMovement();
  }
}

Sequence ChargeBoss::SkillCooldown() {
  ++cooldowns;
  chargeCooldown = chargeSkill ? chargeSkill->cooldown : 0;
  while (chargeCooldown > 0) {
    co_await NextFrame();
    chargeCooldown -= Time::deltaTime();
  }
}

// Waits for the skill to raise dropMines, then lays mines and counts the dash. On timeout it
// leaves without counting, and Charge ends the row by its own deadline.
Sequence ChargeBoss::Mine() {
  const float deadline = Time::time() + DashTimeout();
  while (chargeSkill && !chargeSkill->dropMines) {
    if (Time::time() >= deadline) co_return;
    co_await NextFrame();
  }
  if (!chargeSkill) co_return;
  if (minesSkill) minesSkill->Activate(Vector2(0, 0));
  chargeSkill->dropMines = false;
  ++mineDrops;
  // Counted even without a mine skill, otherwise the row would stop after its first dash.
  ++chargesDone;
}

Vector3 ChargeBoss::MiddlePoint(int areaMask) {
  NavMeshHit hit;
  if (NavMesh::SamplePosition(Vector3::zero(), hit, 20, areaMask)) return Flat(hit.position);
  return Vector3::zero();
}

Sequence ChargeBoss::Artilery() {
  float c = artilleryCooldown - Time::deltaTime();
  for (;;) {
    Vector3 middle;
    float drivingSince = 0;
    for (;;) {
      co_await NextFrame();
      // The countdown also runs during a row of dashes, so a barrage that falls due then starts
      // once inCharge clears.
      if (c < 0 && !inCharge) {
        if (!artillerySkill) {
          artillerySkill = true;
          // With its usual stopping distance the agent could halt before coming within
          // kMiddleReach of the middle.
          if (agent) agent->stoppingDistance = 0;
          middle = MiddlePoint(agent ? agent->areaMask : NavMesh::AllAreas);
          SetDestination(middle);
          drivingSince = Time::time();
        } else if (agent && !agent->hasPath() && !agent->pathPending()) {
          SetDestination(middle);  // the path was cleared (a shove, a root): ask again
        }
        const float off = Flat(transform().position() - middle).magnitude();
        // Where the middle cannot be reached the barrage comes from where the boss stands.
        if (off <= kMiddleReach || Time::time() - drivingSince >= kMiddleTimeout) break;
      } else {
        c -= Time::deltaTime();
      }
    }
    StopMovement();
    ++barrages;
    // Thirty strikes 0.3 seconds apart: the first falls at once and the last after 29 × 0.3 = 8.7
    // seconds.
    for (int k = 0; k < kBarrageStrikes; ++k) {
      if (k > 0) co_await Wait(kStrikeInterval);
      if (!GameManager::isHeroAlive) break;  // nobody left to strike at
      ArtilleryShoot();
    }
    co_await Wait(kStrikeInterval);
    // The cooldown restarts only after the barrage, so the drive and the strikes do not eat into
    // it.
    c = artilleryCooldown;
    artillerySkill = false;
    if (!isRooted) ContinueMovement();
    if (agent) agent->stoppingDistance = stopDistance;
  }
}

BaseBullet* ChargeBoss::ArtilleryShoot() {
  Vector3 at;
  // The lead is drawn anew for each strike, 0.5 to 1.2 seconds, so a target moving at 10 units a
  // second is led by 5 to 12 units before scatter.
  if (!artBullet || !ArtilleryPoint(Random::Range(0.5f, 1.2f), 10, agent ? agent->areaMask : NavMesh::AllAreas, at))
    return nullptr;
  BaseBullet* b = FireStrike(*this, artBullet.get(), at, headingToPlayer);
  if (b) ++strikes;
  return b;
}

// Handles both ends of the effect: with isDisoriented set it enters the state, otherwise it
// resumes normal behaviour.
void ChargeBoss::Disorient() {
  if (isDisoriented) {
    for (const char* s : {"MainState", "Charge", "Artilery", "SkillCooldown", "Mine"}) StopSequence(s);
    // Back to a plain tank: no row of dashes, no barrage, moving with its own stopping
    // distance (a dash already under way ends on the skill's own time).
    inCharge = false;
    artillerySkill = false;
    telegraphing = false;
    if (chargeSkill && chargeSkill->enemyTelegraphSprite) chargeSkill->enemyTelegraphSprite->SetActive(false);
    if (agent) agent->stoppingDistance = stopDistance;
    if (!isRooted) ContinueMovement();
    ClearPath();
    StartSequence("RandomDisorientMovement", RandomDisorientMovement());
    // Uses the normal Shoot and reload time. Shoot does nothing while inCharge is set, so that
    // flag has to be cleared first.
    StartSequence("RandomDisorientShooting", RandomDisorientShooting(&nextShootTime, [this] { Shoot(); }));
  } else {
    // A dash under way when disorientation began may have raised this with no Mine running to take
    // it.
    if (chargeSkill) chargeSkill->dropMines = false;
    StartSequence("MainState", MainState());
    StartSpecials();
  }
}

}  // namespace ts
