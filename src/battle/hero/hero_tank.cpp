/*
 * Runs the hero through three loops that share a few fields. Each frame turns the turret and shows
 * the energy; each physics step drives the hull from joystickDir, refills energy and measures the
 * real speed; timed calls search for a target and fire. The search leaves its result in
 * closestTarget, which both the turret and the shooting read. Shots are limited by energy and by
 * nextShootTime, which outlives a stop and restart of shooting. Damage passes armour, then the
 * shield, then health, and ends in Dead.
 */
#include "battle/hero/hero_tank.h"

#include "platform/audio/sound_manager.h"

#include <algorithm>
#include <cmath>

#include "battle/core/battle_menu.h"
#include "battle/core/game_manager.h"
#include "battle/hero/fake_hero_tank.h"
#include "battle/hero/hero_death.h"
#include "battle/hero/hero_in_game_ui.h"
#include "battle/hero/hero_params.h"
#include "battle/weapons/base_gun.h"
#include "battle/weapons/weapon_catalogue.h"
#include "platform/log.h"
#include "platform/mathf.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"

namespace ts {

namespace {
// A wait that makes a delayed call due in the next frame, never in the current one.
constexpr float kNextFrameWait = 1e-6f;
}  // namespace

void HeroTank::Awake() {
  if (!rigidBody) rigidBody = gameObject().GetComponent<Rigidbody>();
  // Without this start value the first measured velocity would be a jump from the origin to the
  // spawn point.
  if (rigidBody) lastRbPosition = rigidBody->position();
}

void HeroTank::Start() {
  GameManager::isHeroAlive = true;
  heroParams = gameObject().GetComponent<HeroParams>();
  if (EffectsMuted() && movement) movement->SetEnabled(false);
  heroInGameUI = FindObjectOfType<HeroInGameUI>(true);
  if (heroInGameUI) {
    heroInGameUI->followed = &transform();
    if (heroInGameUI->healthBar)
      if (auto* r = heroInGameUI->healthBar->gameObject().GetComponentInChildren<MeshRenderer>(true))
        healthBarMat = r->material;
    targetMarker = heroInGameUI->targetMarker;
    if (targetMarker) {
      // The marker leaves the UI object to be placed in world coordinates; y = -1 parks it below
      // the ground plane while there is no target.
      targetMarker->SetParent(nullptr, true);
      targetMarker->SetPosition(Vector3(0, -1, 0));
    }
  }
  // HeroParams fills its health in Awake, so this read must come after that.
  if (heroParams) currentHealth = heroParams->health;
  RefreshReloadDuration();
  ShowGunMesh();
  GetMeshRenders();
  RefreshHealthBar();
  // Delayed calls name their method by a string listed in kMethods; rename both together.
  InvokeRepeating("LookForTarget", 0, targetRefreshRate);
  if (targetMarker) targetMarker->gameObject().SetActive(true);
}

void HeroTank::OnDestroy() {
  // The marker lives at the scene root; it must not outlive the hero.
  if (targetMarker) Destroy(&targetMarker->gameObject());
}

// Without parameters the current health counts as its own maximum, so healing cannot raise it.
int HeroTank::GetMaxHealth() const { return heroParams ? heroParams->health : currentHealth; }

void HeroTank::Update() {
  if (heroInGameUI && heroParams) {
    float percent = heroParams->maxEnergy > 0 ? heroParams->currentEnergy / heroParams->maxEnergy * 100.0f : 0.0f;
    heroInGameUI->RefreshOverheat(percent);
  }
  UpdateTurret();
}

void HeroTank::UpdateTurret() {
  if (!turret) return;
  float dt = Time::deltaTime();
  Quaternion rot = turret->rotation();
  if (closestTarget) {
    Vector3 tp = closestTarget->position();
    if (targetMarker) targetMarker->SetPosition(Vector3(tp.x, 0.1f, tp.z));
    Vector3 dir = AimDirection(*closestTarget);
    // A direction of no length has no heading, so the turret then keeps the rotation it has.
    if (dir.sqrMagnitude() > 1e-10f) rot = Quaternion::RotateTowards(rot, Quaternion::LookRotation(dir), turretRotationSpeed * dt);
  } else {
    if (targetMarker) targetMarker->SetPosition(Vector3(0, -1, 0));
    rot = Quaternion::RotateTowards(rot, transform().rotation(), 180.0f * dt);
  }
  // The turret is not a child of the hull, so it would stay behind if its position were not copied
  // here.
  turret->SetPositionAndRotation(transform().position(), rot);
}

Vector3 HeroTank::AimDirection(const Transform& target) const {
  // The body's centre, not its root: a shot aimed at the root of a low tank from a muzzle
  // above its roof flies level over it.
  Vector3 aim = target.position();
  if (auto* box = target.gameObject().GetComponent<BoxCollider>()) aim = target.TransformPoint(box->center());
  const Vector3 pivot = turret ? turret->position() : transform().position();
  const Vector3 muzzle = spawnerBulletTransform ? spawnerBulletTransform->position() : pivot;
  // Yaw from the pivot (the muzzle swings with the turret); pitch from the muzzle, so that
  // the shot's line runs through the aim point.
  Vector3 flat(aim.x - pivot.x, 0, aim.z - pivot.z);
  const float reach = Vector3(aim.x - muzzle.x, 0, aim.z - muzzle.z).magnitude();
  // Too short for UpdateTurret's length check, so a target right at the pivot leaves the turret
  // still.
  if (flat.sqrMagnitude() < 1e-10f) return flat;
  if (reach < 1e-3f) return flat;  // right under the muzzle: no pitch to aim with
  // The horizontal part gets the muzzle's distance as its length, which makes the slope right for
  // the muzzle. With the muzzle 2 ahead of the pivot at height 1.5 and an aim point 10 ahead at
  // height 0.5, reach is 8 and the shot drops 1 over 8.
  return flat.normalized() * reach + Vector3(0, aim.y - muzzle.y, 0);
}

void HeroTank::FixedUpdate() {
  Move();
  RefillEnergy();
  UpdateRealVelocity();
}

void HeroTank::Move() {
  if (!enabledMove || !rigidBody || !heroParams) return;
  if (joystickDir.sqrMagnitude() < 1e-10f) {
    if (baseAnimator) baseAnimator->SetFloat("speed", 0);
    if (movement) movement->mute = true;
    return;
  }
  // Full speed is reached at a quarter of the stick's travel: a wish of 0.1 gives 0.4 of
  // moveSpeed, and 0.25 or more gives all of it.
  Vector3 v = Vector3::ClampMagnitude(joystickDir, 0.25f) * 4.0f;
  rigidBody->SetVelocity(v * heroParams->moveSpeed);
  if (movement) movement->mute = false;
  Vector3 fwd = transform().forward();
  float angle = (fwd.sqrMagnitude() > 0 && joystickDir.sqrMagnitude() > 0) ? Vector3::Angle(fwd, joystickDir) : 0;
  // The velocity follows the wish either way; only the hull's facing is flipped. A wish straight
  // back (180 degrees) therefore leaves the hull facing forward while it drives backwards, and the
  // animator gets a negative speed.
  bool reverse = angle >= 120.0f;
  Vector3 facing = reverse ? -joystickDir : joystickDir;
  Quaternion current = rigidBody->rotation();
  rigidBody->MoveRotation(SpringRotation(current, Quaternion::LookRotation(facing)));
  if (baseAnimator) baseAnimator->SetFloat("speed", reverse ? -v.sqrMagnitude() : v.sqrMagnitude());
}

// Each step adds the turn still missing to _vrotation and then pulls that sum back towards no
// rotation, which gives the hull its springy swing. The turn is expressed in the hull's own frame,
// hence the multiplication on the right of current.
Quaternion HeroTank::SpringRotation(Quaternion current, Quaternion target) {
  Quaternion delta = Quaternion::Inverse(current) * target;
  _vrotation = _vrotation * delta;
  float speed = heroParams ? heroParams->moveSpeed : 0;
  float t = speed * speed - (rigidBody ? rigidBody->velocity().sqrMagnitude() : 0);
  // The pull is 0.4 at full speed and up to 0.8 when the tank is slower than moveSpeed, so a slow
  // hull swings less.
  float s = 0.4f + 0.4f * Mathf::Clamp01(t);
  _vrotation = Quaternion::Slerp(_vrotation, Quaternion::identity(), s);
  // Caps the turn of one step: 360 degrees per second over a 0.02 s step allows 7.2 degrees.
  return Quaternion::RotateTowards(current, current * _vrotation, tankRotationSpeed * Time::fixedDeltaTime());
}

void HeroTank::RefillEnergy() {
  if (!heroParams) return;
  heroParams->currentEnergy = std::min(heroParams->maxEnergy,
                                       heroParams->currentEnergy + heroParams->energyRecoveryInSecond * Time::fixedDeltaTime());
}

// Measured from positions rather than read from the body, so a tank held by an obstacle shows the
// speed it really makes.
void HeroTank::UpdateRealVelocity() {
  Vector3 p = rigidBody ? rigidBody->position() : transform().position();
  float dt = Time::fixedDeltaTime();
  if (dt > 0) realVelocity = (p - lastRbPosition) / dt;
  lastRbPosition = p;
}

void HeroTank::LookForTarget() { closestTarget = FindClosesVisible(static_cast<float>(autoAimRadius), false); }

void HeroTank::ArmShooting(float firstDelay, float period) {
  // Only one cadence may be pending; a second repeating call beside it would fire extra shots.
  CancelInvoke("ShootClosestVisible");
  InvokeRepeating("ShootClosestVisible", firstDelay, period);
}

void HeroTank::StartShooting() {
  if (shootTrigger) return;
  float koef = heroParams ? heroParams->koefAttackSpeed : 1.0f;
  // The rest of the reload still has to pass, so tapping cannot speed up the fire: with
  // nextShootTime at 10.5, a restart at 10.2 waits 0.3 s. A time already past gives 0.
  ArmShooting(Mathf::Clamp(nextShootTime - Time::time(), 0.0f, 60.0f), reloadDuration * koef);
  shootTrigger = true;
}

void HeroTank::StopShooting() {
  if (!shootTrigger) return;
  CancelInvoke("ShootClosestVisible");
  shootTrigger = false;
  LookForTarget();
}


// Runs on every beat of the cadence and either fires, skips the beat or re-arms the cadence for
// later. Energy is taken only when a shot leaves.
void HeroTank::ShootClosestVisible() {
  if (!heroParams || !gun) return;
  float cost = gun->energyOneShoot;
  if (heroParams->currentEnergy < cost || !enabledAttack) {
    float shortfall = cost - heroParams->currentEnergy;
    if (shortfall > 0 && !(heroParams->energyRecoveryInSecond > 0)) {
      // Without a refill the energy never suffices: nothing waits for it. A later change
      // of the refill (the attack-speed bonus) re-arms the cadence through
      // RefreshReloadDuration.
      CancelInvoke("ShootClosestVisible");
      return;
    }
    // Waits just until the refill covers the cost: 20 missing at 100 per second is 0.2 s. With
    // enough energy but the attack off, the wait is 0 and the next line raises it.
    float wait = shortfall > 0 ? shortfall / heroParams->energyRecoveryInSecond : 0;
    // "At once" is the next frame: a call due now would run again within this frame's
    // delayed calls, over and over, while the attack stays off.
    ArmShooting(std::max(wait, kNextFrameWait), reloadDuration);
    return;
  }
  // The cadence keeps running without a target, so the first beat after one is found can fire.
  if (!closestTarget) return;
  gun->Shoot(*spawnerBulletTransform);
  gun->PlaySound();
  heroParams->currentEnergy -= cost;
  nextShootTime = Time::time() + reloadDuration;
  if (shootFX) shootFX->Play();
  ++shotsFired;
}

// Works out the time between shots from the gun and the bonuses: 1 s at attack speed 1.25 with a
// rapid-fire bonus is 1 / 1.25 / 2 = 0.4 s. Further rapid-fire bonuses do not shorten it more.
// Call it after changing the gun, attackSpeed, rapidFire or the energy refill.
void HeroTank::RefreshReloadDuration() {
  if (!gun) return;
  float f = heroParams && heroParams->rapidFire >= 2 ? 2.0f : 1.0f;
  float attackSpeed = heroParams ? heroParams->attackSpeed : 1.0f;
  reloadDuration = gun->reloadDuration / attackSpeed / f;
  // The cadence is re-armed while shooting is on, also when it waits for energy that has
  // no refill (no call is pending then).
  if (shootTrigger)
    ArmShooting(Mathf::Clamp((nextShootTime - Time::time()) / f, 0.0f, 60.0f), reloadDuration);
}

void HeroTank::SetGun(BaseGun* value) {
  gun = value;
  RefreshReloadDuration();
  ShowGunMesh();
}

void HeroTank::ShowGunMesh() {
  if (!gun || !gunModel) return;
  auto* r = gunModel->GetComponent<MeshRenderer>();
  if (!r) return;
  if (gun->gunModel) {
    r->mesh = gun->gunModel;
    // The muzzle sits just past the tip of whichever gun is mounted.
    if (spawnerBulletTransform && spawnerBulletTransform->parent() == &gunModel->transform()) {
      Vector3 p = spawnerBulletTransform->localPosition();
      // A mesh ending at z = 1.4 puts the muzzle at 1.5. This holds only in the model's own space,
      // hence the parent check above.
      p.z = gun->gunModel->boundsMax.z + 0.1f;
      spawnerBulletTransform->SetLocalPosition(p);
    }
  }
  GameManager* gm = GameManager::instance;
  if (gm && gm->weaponsMat) r->material = gm->weaponsMat;
  else if (gun->gunMaterial) r->material = gun->gunMaterial;
}

// Sets the gun field alone. Start then works out the reload time and shows the mesh, so this
// belongs before Start; SetGun does all of it for a later change.
bool MountHeroGun(HeroTank& hero, const std::string& gunId) {
  BaseGun* g = MountGun(gunId, hero.gameObject());
  if (!g) {
    Log::Error("HeroTank: gun \"" + gunId + "\" is not among the weapon templates; the hero has no gun");
    return false;
  }
  hero.gun = g;
  return true;
}

void HeroTank::RefreshHealthBar() {
  if (!heroInGameUI) return;
  int maxHealth = GetMaxHealth();
  heroInGameUI->RefreshHealth(maxHealth > 0 ? static_cast<float>(currentHealth) / static_cast<float>(maxHealth) * 100.0f : 0);
  if (healthBarMat) healthBarMat->SetInt("_hp", std::min(maxHealth, 10000));
}

// The fraction is dropped, so 2.9 heals 2. The result stays between 0 and the maximum, and
// reaching 0 here does not call Dead.
void HeroTank::IncCurrentHealth(float value) {
  currentHealth = std::clamp(currentHealth + static_cast<int>(value), 0, GetMaxHealth());
  RefreshHealthBar();
}

void HeroTank::TakeDamage(int damage, BaseBullet* /*bullet*/) {
  // A hero with no health left ignores further hits, which keeps a second hit from running Dead
  // again.
  if ((heroParams && heroParams->isImmortal) || currentHealth <= 0) return;
  float armor = heroParams ? heroParams->armor : 0;
  // Armour of 0.25 against a factor of 1 turns 40 damage into 30. The lower bound keeps armour
  // above the factor from healing the hero.
  int dmg = std::max(0, static_cast<int>((koefIncomeDamage - armor) * static_cast<float>(damage)));
  GameManager* gm = GameManager::instance;
  if (gm && gm->enableFloatingDamage) gm->SpawnPlayerFloatingDamageText(transform().position(), dmg, false);
  if (heroParams && heroParams->energyShield > 0) {
    // The shield takes what it can and the rest goes on: 10 of shield against 30 leaves 20 for
    // health. The number floated above is the one before the shield.
    int absorbed = std::min(heroParams->energyShield, dmg);
    heroParams->energyShield -= absorbed;
    dmg -= absorbed;
  }
  currentHealth -= dmg;
  if (currentHealth <= 0) Dead();
  RefreshHealthBar();
}

HeroParams* HeroTank::Params() const {
  // heroParams is filled in Start; callers that come earlier get the component by lookup.
  if (heroParams) return heroParams.get();
  return gameObject().GetComponent<HeroParams>();
}

GunDamageRule* HeroTank::DamageRule() const { return Params(); }

bool HeroTank::ReflectsEnemyShots() const {
  HeroParams* p = Params();
  return p && p->isReflectBarrier;
}

HeroTank* BattleHero() {
  GameManager* gm = GameManager::instance;
  return gm ? dynamic_cast<HeroTank*>(gm->hero.get()) : nullptr;
}

void HeroTank::Dead() {
  Log::Info("HeroTank Dead");
  if (BattleMenu::instance) BattleMenu::instance->ShowGameOver();
  if (heroInGameUI) Destroy(&heroInGameUI->gameObject());
  if (targetMarker) Destroy(&targetMarker->gameObject());
  LeaveHeroWreck(*this);
  // Whatever the hero summoned (its drones) leaves with it.
  HeroDown down{this, transform().position()};
  BattleEvents::Of(gameObject().engine()).heroDeaths.Emit(down);
  if (GameManager* gm = GameManager::instance) {
    gm->PlayerIsDestroyed();
    LeaveDecoy(*gm);
  }
  // The turret hangs under the root beside the hull, so destroying the hull alone would leave it
  // standing.
  if (Transform* root = transform().parent()) Destroy(&root->gameObject());
  GameManager::isHeroAlive = false;
  BaseTank::Dead();
}

void HeroTank::SetEffect(StatusEffect effect, float duration) {
  if (effect == StatusEffect::emp) StartSequence("EmpEffect", EmpEffect(duration));
}

// Stuns the hero across frames: the code after the wait runs once the duration has passed.
// Meanwhile Move returns early and a running cadence with enough energy retries every frame, so
// fire resumes right after the stun.
Sequence HeroTank::EmpEffect(float duration) {
  enabledMove = false;
  enabledAttack = false;
  if (GameManager::instance && GameManager::instance->empMat) ReplaceTankMaterial(GameManager::instance->empMat);
  co_await Wait(duration);
  enabledMove = true;
  enabledAttack = true;
  RestoreOwnMaterials();
}

Vector3 HeroTank::ConvertToWorldPosition(Vector2 screenPosition) const {
  Camera* cam = Camera::main();
  if (!cam) return Vector3::zero();
  // A ray that misses the ground gives the origin, which callers cannot tell from a real hit
  // there.
  return cam->ScreenToGroundPoint(screenPosition, 0).value_or(Vector3::zero());
}

}  // namespace ts
