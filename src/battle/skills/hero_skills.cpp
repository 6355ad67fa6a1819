/*
 * Carries out the hero's own skills and the trigger reactions of two shield effects. A timed skill
 * changes values on HeroTank or HeroParams in SkillMain and leaves the undoing to a named delayed
 * call, which looks the owner up again because it may be gone by then. Teleport and the pulse do
 * their work within one call and leave only short-lived effects behind. GameManager is shared: it
 * supplies materials, effects and layer masks, and its enemyTarget is what invisibility switches
 * to the decoy and back. The barrier, the hex flash and FollowTarget are not skills and run from
 * engine callbacks alone.
 */
#include "battle/skills/hero_skills.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "battle/core/base_tank.h"
#include "battle/hero/fake_hero_tank.h"
#include "battle/core/game_manager.h"
#include "battle/enemies/enemy_tank.h"
#include "battle/hero/hero_params.h"
#include "battle/hero/hero_tank.h"
#include "battle/weapons/base_bullet.h"
#include "battle/weapons/weapon_links.h"
#include "battle/weapons/missiles.h"
#include "platform/log.h"
#include "platform/nav/nav_mesh.h"
#include "platform/physics/collider.h"
#include "platform/physics/layers.h"
#include "platform/physics/physics.h"
#include "platform/physics/rigidbody.h"
#include "platform/render/effects.h"
#include "platform/render/render_components.h"

namespace ts {

namespace {

// Returns nullptr when the template is not set, so callers may pass an optional effect without
// checking it first. A lifetime of zero or less leaves the object in place with no timed removal.
GameObject* SpawnFor(const Ref<GameObject>& tmpl, Vector3 pos, Quaternion rot, float lifetime) {
  if (!tmpl) return nullptr;
  Engine& engine = Engine::Get();
  GameObject* go = engine.Instantiate(*tmpl, pos, rot);
  if (go && lifetime > 0) engine.Destroy(go, lifetime);
  return go;
}

}  // namespace

// --- repair

void RepairSkill::Start() { countTimes = static_cast<int>(timeDuration); }

// The first tick is scheduled with no delay and the rest one second apart: a timeDuration of 5
// heals at about 0, 1, 2, 3 and 4 seconds. The default 0.5 truncates to 0, yet still gives one
// tick, because IncHealth heals before it tests the counter.
void RepairSkill::SkillMain(Vector3 /*distance*/) {
  countTimes = static_cast<int>(timeDuration);
  PlaySkillSound();
  HeroTank* hero = HeroOwner();
  // A new course of repair replaces one still running, so the ticks never double up.
  CancelInvoke("IncHealth");
  // The effect of a course that was cut short is ended here, since its own last tick will not come
  // to do it.
  if (healFX) StopAndDestroyEffect(*healFX, 4);
  healFX = nullptr;
  if (effectRepairPrefab && hero) healFX = gameObject().engine().Instantiate(*effectRepairPrefab, &hero->transform());
  InvokeRepeating("IncHealth", 0, 1, [this] { IncHealth(); });
}

void RepairSkill::IncHealth() {
  Log::Info("RepairSkill IncHealth");
  HeroTank* hero = HeroOwner();
  // A hero at zero health is not healed, so a running course cannot bring it back. The tick is
  // still counted below, so the course ends on time. With 200 maximum health and 15 percent, a
  // tick gives 30.
  if (GameManager::instance && hero && hero->currentHealth > 0)
    hero->IncCurrentHealth(static_cast<float>(hero->GetMaxHealth() * healthPercentage / 100));
  --countTimes;
  // Testing for zero or less, not for equality, also stops a course that began at 0 and is now at
  // -1.
  if (countTimes <= 0) {
    CancelInvoke("IncHealth");
    if (healFX) StopAndDestroyEffect(*healFX, 4);
    healFX = nullptr;
  }
}

// --- absorbing shield

void AbsorbShieldSkill::SkillMain(Vector3 /*distance*/) {
  PlaySkillSound();
  HeroTank* hero = HeroOwner();
  HeroParams* params = OwnerParams();
  if (!hero || !params) return;
  // The fraction is cut off: a healthKoef of 0.25 on 1001 maximum health grants 250 points.
  energyShieldBonus = static_cast<int>(healthKoef * static_cast<float>(hero->GetMaxHealth()));
  params->energyShield += energyShieldBonus;
  Ref<GameObject> effect;
  if (fxPrefab) {
    effect = gameObject().engine().Instantiate(*fxPrefab, hero->transform().position(), Quaternion::identity());
    // Reuses a FollowTarget the template already carries, so the effect never gets a second one
    // from here.
    FollowTarget* follow = effect->GetComponent<FollowTarget>();
    if (!follow) follow = effect->AddComponent<FollowTarget>();
    follow->target = &hero->transform();
    fx = effect;
  }
  // Each use takes back what it gave, so two overlapping shields end one by one.
  const int bonus = energyShieldBonus;
  // The amount is captured by value because energyShieldBonus is overwritten by the next use.
  Invoke("DisableAbsorbShield", timeDuration, [this, bonus] { DisableAbsorbShield(bonus); });
  StartSequence("WatchShield", WatchShield(effect, timeDuration));
}

// Damage may have eaten part of the grant, so the result is floored at zero: of 250 granted points
// with 150 left, taking back 250 leaves 0, not -100.
void AbsorbShieldSkill::DisableAbsorbShield(int bonus) {
  if (HeroParams* params = OwnerParams()) params->energyShield = std::max(0, params->energyShield - bonus);
}

// Checks once a frame and removes the effect as soon as the shield total is used up, the time is
// over or the owner's params are gone. The effect comes in as a parameter because `fx` points at
// the newest use only. Shield points are not touched here; that is left to DisableAbsorbShield.
Sequence AbsorbShieldSkill::WatchShield(Ref<GameObject> effect, float duration) {
  const float end = Time::time() + duration;
  for (;;) {
    HeroParams* params = OwnerParams();
    if (!params || params->energyShield <= 0 || Time::time() >= end) break;
    co_await NextFrame();
  }
  if (effect) gameObject().engine().Destroy(effect.get());
}

// --- double damage

void DamageX2Skill::SkillMain(Vector3 /*distance*/) {
  HeroTank* hero = HeroOwner();
  HeroParams* params = OwnerParams();
  if (!hero || !params) return;
  // Factors multiply, so overlapping uses unwind in any order: 1 becomes 2, then 4, and the two
  // ends bring it back to 2 and 1. The bonus applies even without a GameManager; only the visuals
  // below depend on one.
  params->koefAttackDamage *= 2;
  if (GameManager::instance) {
    if (doubleDamageMat) hero->ReplaceTankMaterialWithTimer(doubleDamageMat, timeDuration);
    if (doubleDamageAura) hero->AddFXWithTimer(*doubleDamageAura, &hero->transform(), timeDuration);
    if (doubleDamageGunFX && hero->spawnerBulletTransform)
      hero->AddFXWithTimer(*doubleDamageGunFX, hero->spawnerBulletTransform.get(), timeDuration);
  }
  Invoke("DisableDamageX2", timeDuration, [this] {
    if (HeroParams* p = OwnerParams()) p->koefAttackDamage *= 0.5f;
  });
}

// --- enrage

void EnrageSkill::SkillMain(Vector3 /*distance*/) {
  HeroTank* hero = HeroOwner();
  HeroParams* params = OwnerParams();
  if (!hero || !params) return;
  params->koefAttackDamage *= damageMultiplier;
  hero->koefIncomeDamage *= incomeDamageMultiplier;
  params->attackSpeed *= attackSpeedMultiplier;
  // Must follow the attackSpeed change, so that the reload time is refreshed with the new value;
  // DisableBerserkMode keeps the same order.
  hero->RefreshReloadDuration();
  PlaySkillSound();
  if (berserkerAura) hero->AddFXWithTimer(*berserkerAura, &hero->transform(), timeDuration);
  Invoke("DisableBerserkMode", timeDuration, [this] { DisableBerserkMode(); });
}

// Divides out the multipliers as they stand at the end, not as they were at use. They must
// therefore be nonzero and stay unchanged while the effect runs, or the hero keeps a leftover
// factor. With the defaults, damage goes from 1 to 1.5 and back to 1, up to float rounding.
void EnrageSkill::DisableBerserkMode() {
  HeroTank* hero = HeroOwner();
  HeroParams* params = OwnerParams();
  if (!hero || !params) return;
  params->koefAttackDamage *= 1.0f / damageMultiplier;
  hero->koefIncomeDamage *= 1.0f / incomeDamageMultiplier;
  params->attackSpeed *= 1.0f / attackSpeedMultiplier;
  hero->RefreshReloadDuration();
}

// --- invisibility

void InvisibilitySkill::SkillMain(Vector3 /*distance*/) {
  HeroTank* hero = HeroOwner();
  HeroParams* params = OwnerParams();
  if (!hero || !params) return;
  params->moveSpeed *= moveSpeedMultiplier;
  // NameToLayer gives -1 for an unknown name; the clamp turns that into layer 0, a valid index.
  hero->gameObject().SetLayer(std::max(0, LayerMask::NameToLayer("Invisible")));
  PlaySkillSound();
  GameManager* gm = GameManager::instance;
  if (clonePrefab) {
    Engine& engine = gameObject().engine();
    GameObject* decoy = engine.Instantiate(*clonePrefab, hero->transform().position(), hero->transform().rotation());
    if (FakeHeroTank* fake = decoy->GetComponent<FakeHeroTank>()) {
      fake->duration = timeDuration;
      fakeHero = fake;
      DressDecoy(*decoy, *hero);
      if (gm) gm->enemyTarget = fake;
    }
  }
  Invoke("DisableInvisibility", timeDuration, [this] { DisableInvisibility(); });
  // Comes after DressDecoy, so that a decoy part with no ownMats entry copies the material the
  // hero wore before this swap.
  if (gm && gm->invisibilityMat) hero->ReplaceTankMaterialWithTimer(gm->invisibilityMat, timeDuration);
}

// Rebuilds the hero's look from bare objects: an empty turret at the hero turret's pose, then one
// object for each renderer that has a mesh. Parts from under the hero's turret go under the new
// one, so they turn with it; the rest hang on the decoy itself. The decoy should already stand at
// the hero's pose, since the parts are placed in world space.
void InvisibilitySkill::DressDecoy(GameObject& decoy, HeroTank& hero) const {
  Engine& engine = gameObject().engine();
  FakeHeroTank* fake = decoy.GetComponent<FakeHeroTank>();
  GameObject* turret = engine.CreateObject("Turret", &decoy.transform());
  if (hero.turret) turret->transform().SetPositionAndRotation(hero.turret->position(), hero.turret->rotation());
  if (fake) fake->turret = &turret->transform();
  if (hero.meshRends.empty()) hero.GetMeshRenders();
  for (size_t i = 0; i < hero.meshRends.size(); ++i) {
    const Ref<MeshRenderer>& r = hero.meshRends[i];
    if (!r || !r->mesh) continue;
    const Transform& src = r->transform();
    const bool onTurret = hero.turret && src.IsChildOf(*hero.turret);
    GameObject* part = engine.CreateObject(r->gameObject().name, onTurret ? &turret->transform() : &decoy.transform());
    part->transform().SetPositionAndRotation(src.position(), src.rotation());
    // World scale is written as local scale, which matches the hero only while the decoy's root
    // and turret have unit scale.
    part->transform().SetLocalScale(src.lossyScale());
    auto* mr = part->AddComponent<MeshRenderer>();
    mr->mesh = r->mesh;
    // The decoy wears the hero's own skin part by part, whatever the hero wears now.
    mr->material = i < hero.ownMats.size() && hero.ownMats[i] ? hero.ownMats[i] : r->material;
    // Each group keeps its last part here, as later parts overwrite earlier ones.
    if (fake) (onTurret ? fake->turretModelMesh : fake->baseModelMesh) = mr;
  }
  // Has to wait until the parts exist, so that the decoy's own renderer list can include them.
  if (fake) fake->GetMeshRenders();
}

void InvisibilitySkill::DisableInvisibility() {
  HeroTank* hero = HeroOwner();
  GameManager* gm = GameManager::instance;
  // Done before the hero check's early return would matter to it: with no hero the target is left
  // as it is, never set to null.
  if (gm && hero) gm->enemyTarget = hero;
  if (!hero) return;
  hero->gameObject().SetLayer(std::max(0, LayerMask::NameToLayer("Hero")));
  if (HeroParams* params = OwnerParams()) params->moveSpeed *= 1.0f / moveSpeedMultiplier;
}

// --- teleport

bool TeleportSkill::FindDestination(Vector3 from, Vector3 direction, Vector3& destination) const {
  // The jump is flattened, and a direction too short to normalise becomes zero, which makes each
  // candidate the starting point itself.
  direction.y = 0;
  Vector3 dir = direction.magnitude() < 0.00001f ? Vector3::zero() : direction.normalized();
  const Vector3 offset = dir * static_cast<float>(teleportDistance);
  // A zero distance still sets the hero down where it stands.
  const int tries = std::max(1, teleportDistance);
  for (int i = 0; i < tries; ++i) {
    // Shortens the jump by one unit per try and takes the first candidate with walkable ground
    // within 2 units. With a distance of 10 the tries lie 10, 9, 8 and so on down to 1 unit ahead,
    // so the longest possible jump wins.
    Vector3 candidate = from + Vector3::ClampMagnitude(offset, static_cast<float>(teleportDistance - i));
    NavMeshHit hit;
    if (NavMesh::SamplePosition(candidate, hit, 2, NavMesh::AllAreas)) {
      destination = hit.position;
      return true;
    }
  }
  return false;
}

void TeleportSkill::SkillMain(Vector3 distance) {
  HeroTank* hero = HeroOwner();
  if (!hero) return;
  Rigidbody* rb = hero->rigidBody ? hero->rigidBody.get() : hero->gameObject().GetComponent<Rigidbody>();
  const Vector3 start = rb ? rb->position() : hero->transform().position();
  const Quaternion fxRot = teleportationPlaceFX ? teleportationPlaceFX->transform().rotation() : Quaternion::identity();
  // The departure effect and the sound come before the search, so they play even when no landing
  // point is found and the hero stays put.
  SpawnFor(teleportationPlaceFX, start, fxRot, 1);
  PlaySkillSound();
  Vector3 dest;
  if (!FindDestination(start, distance, dest)) return;

  Engine& engine = gameObject().engine();
  // A trail that moved with the hero would draw a line across the whole jump. The old trail object
  // is therefore left behind to fade for its own trail time, while a copy under the same parent
  // goes along with the hero.
  for (TrailRenderer* trail : hero->gameObject().GetComponentsInChildren<TrailRenderer>(true)) {
    GameObject& old = trail->gameObject();
    // A trail on the hero's root object is skipped, because detaching and destroying it would
    // destroy the hero.
    if (&old == &hero->gameObject()) continue;
    Transform* parent = old.transform().parent();
    GameObject* copy = engine.Instantiate(old, parent);
    copy->name = old.name;
    old.transform().SetParent(nullptr, true);
    engine.Destroy(&old, trail->time);
  }
  // Only x and z of the found point are used; the hero lands at height 0.
  const Vector3 target(dest.x, 0, dest.z);
  // Body and transform are both set, so that neither holds the old position after the jump.
  if (rb) rb->SetPosition(target);
  hero->transform().SetPosition(target);
  SpawnFor(teleportationPlaceFX, target, fxRot, 1);
  const Vector3 between = target - Vector3(start.x, 0, start.z);
  // A jump of almost no length has no direction to turn the streak along. Otherwise the streak
  // sits at the midpoint with half the distance as its z scale, so a 10-unit jump gives 5.
  if (teleportationTrailFX && between.magnitude() > 1e-4f) {
    GameObject* streak =
        SpawnFor(teleportationTrailFX, (Vector3(start.x, 0, start.z) + target) * 0.5f, Quaternion::LookRotation(between), 1);
    if (streak) streak->transform().SetLocalScale({1, 1, between.magnitude() * 0.5f});
  }
}

// --- electromagnetic pulse

void EMPSkill::SkillMain(Vector3 /*distance*/) {
  GameManager* gm = GameManager::instance;
  Log::Info("GameManager.instance.enemies count = " + std::to_string(gm ? gm->enemies.size() : 0));
  Engine& engine = gameObject().engine();
  const Vector3 centre = transform().position();
  if (gm && gm->empMainFX) {
    GameObject* ring = SpawnFor(gm->empMainFX, centre, Quaternion::identity(), 3);
    if (ring && radius != 10) {
      const float r = static_cast<float>(radius);
      ring->transform().SetLocalScale({r, r, r});
    }
  }
  PlaySkillSound();
  const float r = static_cast<float>(radius);
  lastEnemiesHit = 0;
  lastMissilesStopped = 0;
  // One pulse stuns an enemy once, however many colliders it has.
  std::set<EnemyTank*> stunned;
  const uint32_t enemyMask = gm ? GameManager::enemyLayer : LayerMask::GetMask({"Enemies"}).value;
  for (Collider* c : Physics::OverlapSphere(centre, r, enemyMask)) {
    EnemyTank* enemy = dynamic_cast<EnemyTank*>(TankBodyOf(*c));
    // The insert fails for an enemy already in the set, so its further colliders add neither stun,
    // count nor sparks.
    if (!enemy || engine.IsDestroyPending(*enemy) || !stunned.insert(enemy).second) continue;
    enemy->AddStatusEffect(duration, EnemyTank::StatusEffect::emp);
    ++lastEnemiesHit;
    if (gm && gm->empElectrizedFX) {
      GameObject* sparks = engine.Instantiate(*gm->empElectrizedFX, &c->transform());
      for (ParticleSystem* ps : sparks->GetComponentsInChildren<ParticleSystem>(true)) {
        // The floor keeps a zero duration from reaching the particle system.
        ps->duration = std::max(0.01f, duration);
        ps->Play(false);
      }
      engine.Destroy(sparks, duration);
    }
  }
  const uint32_t bulletMask = gm ? GameManager::enemyBullets : LayerMask::GetMask({"EnemyBullets"}).value;
  // Every enemy projectile in reach hears the pulse; those with an engine (homing
  // missiles, whichever kind fires them) lose it. A projectile kind with an engine
  // answers through BaseBullet::TakeEmp.
  for (Collider* c : Physics::OverlapSphere(centre, r, bulletMask)) {
    BaseBullet* bullet = c->gameObject().GetComponent<BaseBullet>();
    // The collider may sit on a child of the projectile, so the parents are searched as well.
    if (!bullet) bullet = c->gameObject().GetComponentInParent<BaseBullet>();
    if (bullet && !engine.IsDestroyPending(*bullet) && bullet->TakeEmp()) ++lastMissilesStopped;
  }
}

// --- reflect barrier

Vector3 ReflectBarrier::Reflect(Vector3 v, Vector3 p, Vector3 c) {
  v.y = 0;
  Vector3 d(p.x - c.x, 0, p.z - c.z);
  // A mirror about the barrier's surface at the touching point: the normal must be a
  // unit vector, or bullets touching near the centre would fly on through the hero.
  const float m = d.magnitude();
  // At the centre itself there is no normal to mirror about, so the bullet goes straight back.
  if (m < 1e-5f) return -v;
  d = d / m;
  // Flips the part of the velocity along the normal and keeps the rest, so speed is preserved.
  // With v = (0, 0, -10) and d = (0.6, 0, 0.8) the dot product is -8, and the result is (9.6, 0,
  // 2.8), still of length 10.
  return v - d * (2 * Vector3::Dot(v, d));
}

void ReflectBarrier::OnTriggerEnter(Collider& other) {
  GameObject& go = other.gameObject();
  if (go.tag == "Missile") return;
  BaseBullet* bullet = go.GetComponent<BaseBullet>();
  if (!bullet) bullet = go.GetComponentInParent<BaseBullet>();
  Rigidbody* rb = other.attachedRigidbody();
  if (!bullet || !rb) return;
  Engine& engine = gameObject().engine();
  // A bullet already turned back stays pending for destruction, so another touch must not produce
  // a second reflected one.
  if (engine.IsDestroyPending(*bullet)) return;
  const Vector3 p = rb->position();
  const Vector3 dir = Reflect(rb->velocity(), p, transform().position());
  // Position and direction are read before this. The incoming bullet goes even when no replacement
  // follows, as with an unset template or a bullet at rest.
  engine.Destroy(&bullet->gameObject());
  if (!reflectedBulletPrefab || dir.sqrMagnitude() < 1e-8f) return;
  BaseBullet* back = engine.Instantiate(*reflectedBulletPrefab, Vector3(p.x, 1, p.z), Quaternion::LookRotation(dir));
  if (!back) return;
  HeroTank* hero = BattleHero();
  // Damage starts from the reflected template, not from the bullet that came in, and passes
  // through the hero's damage calculation when params are available.
  back->damage = hero && hero->heroParams ? hero->heroParams->CalculateDamage(reflectedBulletPrefab->damage)
                                          : reflectedBulletPrefab->damage;
}

// --- hex hits

void DefenseHexesFXGenerator::OnTriggerEnter(Collider& other) {
  if (!fxPrefab) return;
  // The tank inside the bubble is not a hit on it.
  GameManager* gm = GameManager::instance;
  if (gm && gm->hero && other.transform().IsChildOf(*gm->hero->transform().root())) return;
  const Vector3 own = transform().position();
  // Places the flash towards the other object's origin but at most 2 units out: something 5 units
  // away gets its hex at 2, something at 1.5 gets it at 1.5.
  Vector3 offset = Vector3::ClampMagnitude(other.transform().position() - own, 2);
  Quaternion rot = offset.sqrMagnitude() > 1e-8f ? Quaternion::LookRotation(offset) : Quaternion::identity();
  GameObject* hex = gameObject().engine().Instantiate(*fxPrefab, &transform());
  hex->transform().SetPositionAndRotation(own + offset, rot);
}

// --- follow

void FollowTarget::LateUpdate() {
  // The effect is not a child of its target, so it has to remove itself when the target goes. Only
  // position is copied; rotation stays the effect's own.
  if (!target || gameObject().engine().IsBeingDestroyed(target->gameObject())) {
    gameObject().engine().Destroy(&gameObject());
    return;
  }
  transform().SetPosition(target->position());
}

}  // namespace ts
