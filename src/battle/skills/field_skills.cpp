/*
 * Carries out skills that act on the ground: dropping boxes and mines, calling a missile run,
 * blinding enemies, throwing them with a wave and dashing through them. A SkillMain works out a
 * direction or some spots, instantiates a prefab and fills in its fields; the spawned object's
 * Start reads several of these, so they must be set before it runs. Longer effects run as
 * sequences that wait on time or physics steps and check their references again afterwards, since
 * a tank can go in between. Where physics must move an enemy, its nav agent is off and
 * FreeBodyLease loosens its body; the body is given back before the agent returns.
 */
#include "battle/skills/field_skills.h"

#include <algorithm>
#include <cmath>

#include "battle/core/base_tank.h"
#include "battle/core/game_manager.h"
#include "battle/enemies/enemy_tank.h"
#include "battle/hero/hero_params.h"
#include "battle/hero/hero_tank.h"
#include "battle/weapons/base_bullet.h"
#include "battle/weapons/weapon_links.h"
#include "platform/log.h"
#include "platform/nav/nav_mesh.h"
#include "platform/nav/nav_mesh_agent.h"
#include "platform/physics/layers.h"
#include "platform/physics/physics.h"
#include "platform/physics/rigidbody.h"
#include "platform/render/effects.h"

namespace ts {

namespace {

Vector3 Flat(Vector3 v) { return Vector3(v.x, 0, v.z); }

// A direction on the ground: normalised, zero when shorter than 0.00001.
Vector3 GroundDirection(Vector3 v) {
  // Height goes first, so a steep vector still gives a full unit direction on the ground. Callers
  // compare the result with zero to choose a fallback.
  v = Flat(v);
  return v.magnitude() < 0.00001f ? Vector3::zero() : v.normalized();
}

// The hero's own body reference wins over a component lookup. The result is null when the tank has
// no body, so callers need a fallback.
Rigidbody* BodyOf(const BaseTank& tank) {
  if (auto* hero = dynamic_cast<const HeroTank*>(&tank))
    if (hero->rigidBody) return hero->rigidBody.get();
  return tank.gameObject().GetComponent<Rigidbody>();
}

Vector3 BodyPosition(const BaseTank& tank) {
  Rigidbody* rb = BodyOf(tank);
  return rb ? rb->position() : tank.transform().position();
}

// The electrified look on a victim for `seconds`.
void Electrify(Transform& victim, float seconds) {
  GameManager* gm = GameManager::instance;
  // Without the effect prefab or with no time to show, the victim simply gets no sparks; damage
  // and status are handled by the caller.
  if (!gm || !gm->empElectrizedFX || seconds <= 0) return;
  Engine& engine = victim.gameObject().engine();
  // Parented to the victim, so the sparks travel with it and need no upkeep here.
  GameObject* sparks = engine.Instantiate(*gm->empElectrizedFX, &victim);
  for (ParticleSystem* ps : sparks->GetComponentsInChildren<ParticleSystem>(true)) {
    ps->duration = std::max(0.01f, seconds);
    ps->Play(false);
  }
  engine.Destroy(sparks, seconds);
}

uint32_t EnemyLayerMask() {
  // The manager's mask counts only while a manager exists and the mask is not zero; otherwise the
  // layer is looked up by name.
  return GameManager::instance && GameManager::enemyLayer ? static_cast<uint32_t>(GameManager::enemyLayer)
                                                          : static_cast<uint32_t>(LayerMask::GetMask({"Enemies"}));
}

// The enemy tanks with a collider within `radius` of `centre`, each once, in the order
// of their first collider.
std::vector<EnemyTank*> EnemiesWithin(Vector3 centre, float radius) {
  std::vector<EnemyTank*> out;
  Engine& engine = Engine::Get();
  for (Collider* c : Physics::OverlapSphere(centre, radius, EnemyLayerMask())) {
    // A tank can have several colliders in the sphere, so each is traced to its tank and the list
    // is searched before adding. Tanks already dead or on their way out are left aside.
    auto* e = dynamic_cast<EnemyTank*>(TankBodyOf(*c));
    if (!e || engine.IsDestroyPending(*e) || e->currentHealth <= 0) continue;
    if (std::find(out.begin(), out.end(), e) == out.end()) out.push_back(e);
  }
  return out;
}

}  // namespace

// ------------------------------------------------------------------ body lease

Rigidbody* FreeBodyLease::Take(GameObject& tank) {
  // A second Take hands back the same body and leaves the saved settings alone. Saving again would
  // record the loosened state, and Release would then restore that instead of the original.
  if (held_) return body_.get();
  Rigidbody* rb = tank.GetComponent<Rigidbody>();
  // Remembers whether the body was created here, because Release removes such a body rather than
  // restoring it.
  added_ = rb == nullptr;
  if (!rb) rb = tank.AddComponent<Rigidbody>();
  wasKinematic_ = rb->isKinematic();
  hadGravity_ = rb->useGravity();
  constraints_ = rb->constraints();
  rb->SetIsKinematic(false);
  rb->SetUseGravity(false);
  // The body can slide over the ground but neither rise, sink nor turn, so a push stays flat.
  rb->SetConstraints(kFreezePositionY | kFreezeRotation);
  body_ = rb;
  held_ = true;
  return rb;
}

void FreeBodyLease::Release() {
  // Makes a repeated Release harmless, which Throw relies on: it releases on a hit and again at
  // its common exit.
  if (!held_) return;
  held_ = false;
  Rigidbody* rb = body_.get();
  body_ = nullptr;
  // With the body gone, or its object being destroyed, there is nothing left to restore.
  if (!rb || rb->gameObject().engine().IsBeingDestroyed(rb->gameObject())) return;
  if (added_) {
    rb->gameObject().engine().Destroy(rb);
    return;
  }
  // Stops the body before its old settings return, so one that was not kinematic does not keep
  // sliding from the push.
  rb->SetVelocity(Vector3::zero());
  rb->SetAngularVelocity(Vector3::zero());
  rb->SetConstraints(constraints_);
  rb->SetUseGravity(hadGravity_);
  rb->SetIsKinematic(wasKinematic_);
}

// ------------------------------------------------------------------ supply drop

void AirDropSkill::SkillMain(Vector3 /*distance*/) {
  lastDropped = 0;
  Engine& engine = gameObject().engine();
  if (!dropBox && !dropBoxTemplate.empty()) dropBox = engine.GetTemplate(dropBoxTemplate);
  if (!dropBox) return;
  const Vector3 from = transform().position();
  for (int box = 0; box < dropBoxesCount; ++box) {
    // Up to ten tries per box, each with a new random point and a wider search: radius 0 on the
    // first, 9 on the last. A box whose tries all miss the mesh is left out, so lastDropped can be
    // lower than dropBoxesCount.
    for (int t = 0; t < 10; ++t) {
      const Vector3 p = from + engine.random().insideUnitSphere() * 20.0f;
      NavMeshHit hit;
      if (!NavMesh::SamplePosition(p, hit, static_cast<float>(t), NavMesh::AllAreas)) continue;
      PlaySkillSound();
      engine.Instantiate(*dropBox, Vector3(hit.position.x, 0, hit.position.z), Quaternion::identity());
      ++lastDropped;
      break;
    }
  }
}

// ------------------------------------------------------------------ air support

void AirSupportSkill::SkillMain(Vector3 distance) {
  if (!airSupportSpawnerPrefab) return;
  Vector3 dir = GroundDirection(distance);
  // With no usable aim the run follows the way the skill faces, then world forward, because
  // LookRotation needs a direction that is not zero.
  if (dir == Vector3::zero()) dir = GroundDirection(transform().forward());
  if (dir == Vector3::zero()) dir = Vector3::forward();
  const Vector3 p = Flat(transform().position());
  AirSupportManager* run = gameObject().engine().Instantiate(*airSupportSpawnerPrefab, p, Quaternion::LookRotation(dir));
  // Start and MissileSequence read this count, so it has to be in place before Start runs.
  if (run) run->missileCount = missileCount;
}

void AirSupportManager::Start() {
  // A run of no missiles has nothing to space out (the interval would divide by zero)
  // and nothing to wait for: it goes at once.
  if (missileCount <= 0 || !missilePrefab) {
    Destroy(&gameObject());
    return;
  }
  HeroParams* params = nullptr;
  if (HeroTank* hero = BattleHero()) params = hero->Params();
  // Read once for the whole run, so a change to the hero's attack factor during the run does not
  // alter missiles still to come. Without a hero or params the factor is 1.
  damageMultiplier = params ? params->koefAttackDamage : 1.0f;
  if (airSupportExp) PlayWeaponSound(airSupportExp, 1);
  StartSequence("MissileSequence", MissileSequence());
}

Sequence AirSupportManager::MissileSequence() {
  const Vector3 p = transform().position();
  const Vector3 f = transform().forward();
  const Quaternion rot = transform().rotation();
  // The line of spawn points begins 7 units behind the run's origin and 10 above it, and is spread
  // over 15 units and 2 seconds. With 5 missiles the step is 3 units and the interval 0.4 s, so
  // they appear at -7, -4, -1, 2 and 5 along the run.
  const Vector3 first = p - f * 7.0f + Vector3::up() * 10.0f;
  const Vector3 step = f * (15.0f / static_cast<float>(missileCount));
  const float interval = 2.0f / static_cast<float>(missileCount);
  Engine& engine = gameObject().engine();
  for (int i = 0; i < missileCount; ++i) {
    co_await Wait(interval);
    // The prefab may have gone during the wait; leaving the loop still reaches the Destroy below.
    if (!missilePrefab) break;
    const float yaw = static_cast<float>(engine.random().Range(-2, 2));
    BaseBullet* m =
        engine.Instantiate(*missilePrefab, first + step * static_cast<float>(i), rot * Quaternion::Euler(45, yaw, 0));
    // Scaled from the prefab's damage and cut to a whole number: 15 at a factor of 1.5 gives 22.
    if (m) m->damage = static_cast<int>(damageMultiplier * static_cast<float>(missilePrefab->damage));
    ++fired;
  }
  Destroy(&gameObject());
}

// ------------------------------------------------------------------ blinding aura

void BlindnessSkill::SkillMain(Vector3 /*distance*/) {
  lastBlinded = 0;
  GameManager* gm = GameManager::instance;
  if (!gm || !gm->hero) return;
  // The search is centred on the skill's own transform, while the aura is placed at the hero's
  // ground position.
  for (EnemyTank* e : EnemiesWithin(transform().position(), static_cast<float>(radius))) {
    e->AddStatusEffect(timeDuration, EnemyTank::StatusEffect::blind);
    ++lastBlinded;
  }
  PlaySkillSound();
  if (!iconSpawner) return;
  BlindAuraSpawner* aura =
      gameObject().engine().Instantiate(*iconSpawner, Flat(gm->hero->transform().position()), Quaternion::identity());
  if (!aura) return;
  // The aura's Start uses both values, the radius to find the enemies to mark and the duration to
  // time Finish.
  aura->radius = static_cast<float>(radius);
  aura->duration = timeDuration;
  // The aura's ring shows its reach.
  for (GroundSprite* g : aura->gameObject().GetComponentsInChildren<GroundSprite>())
    g->size = {2.0f * static_cast<float>(radius), 2.0f * static_cast<float>(radius)};
}

void BlindAuraSpawner::Start() {
  Engine& engine = gameObject().engine();
  if (explosionFX) {
    GameObject* fx = engine.Instantiate(*explosionFX, transform().position(), Quaternion::identity());
    engine.Destroy(fx, 3);
  }
  // The aura searches for itself, around its own position, rather than taking the list of tanks
  // the skill blinded.
  if (blindIcon)
    for (EnemyTank* e : EnemiesWithin(transform().position(), radius))
      icons.push_back(engine.Instantiate(*blindIcon, &e->transform()));
  Invoke("Finish", duration, [this] { Finish(); });
}

void BlindAuraSpawner::Finish() {
  Engine& engine = gameObject().engine();
  // The icons are children of the enemies, not of the aura, so destroying the aura would leave
  // them behind. A reference is empty if its icon already went with its tank.
  for (const Ref<GameObject>& icon : icons)
    if (icon) engine.Destroy(icon.get());
  icons.clear();
  engine.Destroy(&gameObject());
}

// ------------------------------------------------------------------ mines

std::vector<float> MineSkill::FanAngles(int count) {
  std::vector<float> out;
  // Spaces the mines 30 degrees apart, centred on 0: a count of 1 gives 0, 3 gives -30, 0 and 30,
  // and 4 gives -45, -15, 15 and 45. A count of zero or less gives an empty list.
  for (int i = 0; i < count; ++i) out.push_back(30.0f * static_cast<float>(i) - (15.0f * static_cast<float>(count) - 15.0f));
  return out;
}

void MineSkill::SkillMain(Vector3 /*distance*/) {
  lastMines.clear();
  BaseTank* owner = Owner();
  if (!owner || !minePrefab || countMines <= 0) return;
  Engine& engine = gameObject().engine();
  Vector3 back;
  Vector3 tankPos;
  if (auto* hero = dynamic_cast<HeroTank*>(owner)) {
    Rigidbody* rb = BodyOf(*hero);
    const Vector3 v = rb ? Flat(rb->velocity()) : Vector3::zero();
    // A moving hero drops mines behind its motion, which may differ from its facing; a standing
    // one drops them behind its hull. Enemies go by facing alone.
    back = v.magnitude() < 0.00001f ? -GroundDirection(hero->transform().forward()) : -v.normalized();
    tankPos = BodyPosition(*hero);
  } else {
    back = -GroundDirection(owner->transform().forward());
    tankPos = owner->transform().position();
  }
  if (back == Vector3::zero()) back = Vector3::back();
  const Vector3 base = back * radius;
  std::vector<Vector3> points;
  for (float angle : FanAngles(countMines)) {
    Vector3 p = tankPos + Quaternion::Euler(0, angle, 0) * base;
    NavMeshHit hit;
    // Moves the spot onto the mesh if there is some within 3 units; otherwise the computed spot is
    // kept, so the number of mines does not shrink.
    if (NavMesh::SamplePosition(p, hit, 3, NavMesh::AllAreas)) p = Vector3(hit.position.x, p.y, hit.position.z);
    p.y = 0;
    points.push_back(p);
  }
  PlaySkillSound();
  // Mines that would lie on one another are shoved apart, forward and a little aside.
  const Vector3 forward = -back;
  auto* enemy = dynamic_cast<EnemyTank*>(owner);
  for (size_t j = 0; j < points.size(); ++j) {
    for (size_t k = 0; k < points.size(); ++k) {
      // The limit is a squared distance, so spots closer than about 0.32 units count as the same.
      // Points change in place: when two coincide, the first moves about a unit forward, and the
      // second then finds it far enough away and stays.
      if (k == j || (points[j] - points[k]).sqrMagnitude() >= 0.1f) continue;
      const float dx = engine.random().Range(-0.5f, 0.5f);
      const float dz = engine.random().Range(-0.5f, 0.5f);
      points[j] += forward + Vector3(dx, 0, dz);
    }
    Vector3 away = Flat(points[j] - tankPos);
    // Each mine faces away from the tank. A spot right at the tank has no direction to look in and
    // takes the identity rotation.
    const Quaternion rot = away.sqrMagnitude() > 1e-8f ? Quaternion::LookRotation(away) : Quaternion::identity();
    BaseBullet* mine = engine.Instantiate(*minePrefab, points[j], rot);
    if (!mine) continue;
    // An enemy's mines carry its damage factor, as everything an enemy creates does.
    if (enemy) mine->damage = static_cast<int>(enemy->damageMultiplier * static_cast<float>(minePrefab->damage));
    lastMines.push_back(mine);
  }
}

// ------------------------------------------------------------------ power wave

void PowerWaveSkill::SkillMain(Vector3 distance) {
  PlaySkillSound();
  BaseTank* owner = Owner();
  if (!ejectorPrefab || !owner) return;
  Vector3 dir = GroundDirection(distance);
  if (dir == Vector3::zero()) dir = GroundDirection(owner->transform().forward());
  if (dir == Vector3::zero()) dir = Vector3::forward();
  // The wave starts one unit ahead of its owner, as dir has length 1.
  const Vector3 at = Flat(BodyPosition(*owner)) + dir;
  PowerWaveEjector* wave = gameObject().engine().Instantiate(*ejectorPrefab, at, Quaternion::LookRotation(dir));
  if (!wave) return;
  wave->stunDuration = stunDuration;
  wave->wallDamage = wallDamage;
  // Start turns this into pushTime, so it must be set before Start runs; the stun and wall damage
  // are read only when a throw ends against something.
  wave->pushDistance = pushDistance;
}

// Seconds of flight the wave has left, held at zero once its time is up.
float PowerWaveEjector::Remaining() const { return std::max(0.0f, startTime + fullLiveTime - Time::time()); }

void PowerWaveEjector::Start() {
  if (powerWaveSound) PlayWeaponSound(powerWaveSound, 1);
  fullLiveTime = waveSpeed > 0 ? waveDistance / waveSpeed : 0;
  startTime = Time::time();
  Engine& engine = gameObject().engine();
  if (fxContainer) {
    // Detached with its world position kept, so the launch effect stays where the wave began and
    // lasts its own second.
    fxContainer->SetParent(nullptr, true);
    engine.Destroy(&fxContainer->gameObject(), 1);
  }
  // Time a tank needs to cover the push distance: 6 units at 12 a second take 0.5 s. A speed of
  // zero gives no push time instead of a division by zero.
  pushTime = pushSpeed > 0 ? pushDistance / pushSpeed : 0;
  enemyBulletsLayer = LayerMask::NameToLayer("EnemyBullets");
  if (auto* rb = gameObject().GetComponent<Rigidbody>()) rb->SetVelocity(transform().forward() * waveSpeed);
  Invoke("Disable", fullLiveTime, [this] { Disable(); });
}

void PowerWaveEjector::FixedUpdate() {
  // The wave widens from 1 to 7 units over its life, 4 at the halfway point. Collider and picture
  // share the figure, so what is seen matches what hits.
  const float k = fullLiveTime > 0 ? std::clamp((Time::time() - startTime) / fullLiveTime, 0.0f, 1.0f) : 1.0f;
  const float height = 1 + 6 * k;
  if (col) col->SetHeight(height);
  if (front) front->size = {height, front->size.y};
}

void PowerWaveEjector::OnTriggerEnter(Collider& other) {
  GameObject& go = other.gameObject();
  Engine& engine = gameObject().engine();
  // Bullets that meet the wave are destroyed. The check for a negative index covers a project
  // without that layer.
  if (enemyBulletsLayer >= 0 && go.layer() == enemyBulletsLayer) {
    BaseBullet* b = go.GetComponent<BaseBullet>();
    if (!b) b = go.GetComponentInParent<BaseBullet>();
    if (b && !engine.IsDestroyPending(*b)) b->DestroyBullet();
    return;
  }
  if (!go.CompareTag("Enemy")) return;
  auto* enemy = dynamic_cast<EnemyTank*>(TankBodyOf(other));
  // The insert comes last, so only a live enemy tank is recorded, and a second collider or a
  // second contact does not throw it again.
  if (!enemy || engine.IsDestroyPending(*enemy) || !affectedTanks.insert(enemy->id().packed()).second) return;
  ++thrown;
  // Covers the rest of the wave's flight plus the push, the same span Throw uses for its end, with
  // one physics step to spare.
  enemy->AddStatusEffect(Remaining() + pushTime + Time::fixedDeltaTime(), EnemyTank::StatusEffect::freeze);
  NavMeshAgent* agent = enemy->agent ? enemy->agent.get() : enemy->gameObject().GetComponent<NavMeshAgent>();
  // An active agent would steer the body against the push, so it is stopped and switched off until
  // Throw brings it back.
  if (agent && agent->enabled()) {
    if (agent->hasPath()) agent->ResetPath();
    agent->SetIsStopped(true);
    agent->SetEnabled(false);
  } else {
    agent = nullptr;  // an agent that was off stays off
  }
  // Shared with the Throw sequence, which keeps the lease alive after this call returns and gives
  // the body back.
  auto lease = std::make_shared<FreeBodyLease>();
  Rigidbody* rb = lease->Take(enemy->gameObject());
  rb->SetVelocity(transform().forward() * pushSpeed);
  StartSequence(Throw(enemy, lease, agent));
}

Sequence PowerWaveEjector::Throw(Ref<EnemyTank> enemy, std::shared_ptr<FreeBodyLease> lease, Ref<NavMeshAgent> agent) {
  co_await NextPhysicsStep();
  const float end = Time::time() + pushTime + Remaining();
  // The first two physics steps only measure: the movement between them gives d0, the line the
  // tank was really thrown along, and later steps are compared with it.
  Vector3 last = enemy && lease->body() ? lease->body()->position() : Vector3::zero();
  co_await NextPhysicsStep();
  Vector3 d0;
  if (enemy && lease->body()) {
    Vector3 now = lease->body()->position();
    d0 = GroundDirection(now - last);
    last = now;
  }
  while (enemy && lease->held() && Time::time() < end) {
    co_await NextPhysicsStep();
    if (!enemy || !lease->body()) break;
    const Vector3 now = lease->body()->position();
    const Vector3 d = GroundDirection(now - last);
    last = now;
    // A step in the same direction means the flight goes on. A tank that stops dead gives a zero
    // direction, which differs from the unit vector d0, so a head-on stop counts as a strike just
    // like a deflection.
    if ((d - d0).sqrMagnitude() < 1e-10f) continue;
    // Knocked off its line: it struck something.
    ++struck;
    enemy->AddStatusEffect(stunDuration, EnemyTank::StatusEffect::emp);
    // The body gets its own settings back before the damage, which may finish off the tank.
    lease->Release();
    enemy->TakeDamage(WeaponLinks::HeroDamage(wallDamage), nullptr);
    break;
  }
  // Reached on every way out of the loop; after a strike it does nothing more.
  lease->Release();
  if (enemy && agent) {
    // The agent is enabled first and then warped to where the push left the tank, so it does not
    // resume from its old place. A tank that is rooted stays stopped.
    agent->SetEnabled(true);
    agent->Warp(enemy->transform().position());
    agent->SetIsStopped(enemy->isRooted);
  }
}

void PowerWaveEjector::Disable() {
  // No new victims from here on, but the object stays for the push and stun time plus a second,
  // because the throws already begun run as its sequences.
  if (col) col->SetEnabled(false);
  Destroy(&gameObject(), stunDuration + pushTime + 1);
}

// ------------------------------------------------------------------ power charge

Vector3 PowerChargeSkill::ChargeTarget(Vector3 from, Vector3 n) const {
  RaycastHit hit;
  // The sphere flies at the hull's height, so the ground under it is not a hit.
  const Vector3 lift = Vector3::up() * 0.8f;
  // The sweep starts one unit behind the tank, so something right in front of it is still met. The
  // target keeps the tank's own height rather than that of the hit.
  if (n != Vector3::zero() && Physics::SphereCast(from - n + lift, 0.7f, n, hit, chargeDistance, obstacles))
    return Vector3(hit.point.x, from.y, hit.point.z);
  // A zero direction gives the starting point itself, a charge of no length.
  return from + n * chargeDistance;
}

PowerChargeEjector* PowerChargeSkill::MakeEjector(Transform& parent, int dmg, float stopTime) {
  if (!ejectorPrefab) return nullptr;
  PowerChargeEjector* e = gameObject().engine().Instantiate(*ejectorPrefab, &parent);
  if (!e) return nullptr;
  e->damage = dmg;
  e->duration = static_cast<float>(stunDuration);
  e->stopTime = stopTime;
  // Kept so that the charge can remove its ejector when the dash ends.
  ejector_ = e;
  return e;
}

void PowerChargeSkill::SkillMain(Vector3 distance) {
  PlaySkillSound();
  BaseTank* owner = Owner();
  if (!owner || charging) return;
  Vector3 n = GroundDirection(distance);
  // A release over the button's centre charges straight ahead.
  if (n == Vector3::zero()) n = GroundDirection(owner->transform().forward());
  if (auto* hero = dynamic_cast<HeroTank*>(owner)) {
    const Vector3 t = BodyPosition(*hero);
    lastTarget = ChargeTarget(t, n);
    // Blocks another charge until the sequence clears it. It is set before the sequence starts,
    // since an early exit there also clears it.
    charging = true;
    StartSequence("Charge", HeroCharge(lastTarget));
  } else {
    if (!lease_) lease_ = std::make_shared<FreeBodyLease>();
    // An enemy's body is loosened so that velocity can carry it; a hero's is used as it is.
    rb = lease_->Take(owner->gameObject());
    const Vector3 t = rb->position();
    lastTarget = ChargeTarget(t, n);
    charging = true;
    StartSequence("Charge", EnemyCharge(lastTarget));
  }
}

Sequence PowerChargeSkill::HeroCharge(Vector3 target) {
  Ref<HeroTank> hero = HeroOwner();
  if (!hero) {
    charging = false;
    co_return;
  }
  Ref<Collider> col = hero->gameObject().GetComponent<Collider>();
  Ref<Rigidbody> body = BodyOf(*hero);
  Vector3 v = Flat(target - BodyPosition(*hero));
  hero->enabledMove = false;
  hero->enabledAttack = false;
  // The dash runs with the collider off, so the obstacle check made for the target is what limits
  // its length.
  if (col) col->SetEnabled(false);
  if (body && v.sqrMagnitude() > 1e-8f) body->SetRotation(Quaternion::LookRotation(v));
  co_await NextPhysicsStep();
  // The dash ends by time, not by arrival: 12 units at speed 24 last 0.5 s. The floor of 0.01
  // keeps a zero speed from dividing by zero.
  const float end = Time::time() + v.magnitude() / std::max(0.01f, speed);
  PowerChargeEjector* ej = hero ? MakeEjector(transform(), hero->Params() ? hero->Params()->CalculateDamage(damage) : damage, end) : nullptr;
  (void)ej;
  const Vector3 velocity = v.sqrMagnitude() > 1e-8f ? v.normalized() * speed : Vector3::zero();
  while (hero && Time::time() < end) {
    // Set again before every physics step, so nothing that slows the body in between shortens the
    // dash.
    if (body) body->SetVelocity(velocity);
    co_await NextPhysicsStep();
  }
  // Leaves a slow roll of one unit a second, in place of the full dash speed.
  if (body) body->SetVelocity(GroundDirection(body->transform().forward()));
  if (ejector_) gameObject().engine().Destroy(&ejector_->gameObject());
  ejector_ = nullptr;
  if (col) col->SetEnabled(true);
  // Control returns one physics step after the collider does.
  co_await NextPhysicsStep();
  if (hero) {
    hero->enabledMove = true;
    hero->enabledAttack = true;
  }
  charging = false;
}

Sequence PowerChargeSkill::EnemyCharge(Vector3 target) {
  Ref<EnemyTank> enemy = EnemyOwner();
  dropMines = false;
  if (!enemy) {
    // The body was already taken in SkillMain, so this exit must give it back too.
    if (lease_) lease_->Release();
    charging = false;
    co_return;
  }
  Ref<Collider> col = enemy->gameObject().GetComponent<Collider>();
  Ref<NavMeshAgent> agent = enemy->agent ? enemy->agent.get() : enemy->gameObject().GetComponent<NavMeshAgent>();
  // Measured before the one-second wait, so the dash keeps the line and length chosen at the start
  // even if its target has moved.
  const Vector3 v = Flat(target - (rb ? rb->position() : enemy->transform().position()));
  if (col) col->SetEnabled(false);
  co_await Wait(1);
  // The agent would drag the body back to its own idea of where it stands.
  const bool agentWasOn = agent && agent->enabled();
  if (agentWasOn) agent->SetEnabled(false);
  // Counted from after the wait, so the warning second does not eat into the dash.
  const float end = Time::time() + v.magnitude() / std::max(0.01f, speed);
  const Vector3 velocity = v.sqrMagnitude() > 1e-8f ? v.normalized() * speed : Vector3::zero();
  if (enemy) MakeEjector(enemy->transform(), damage, end);
  if (enemyTelegraphSprite) enemyTelegraphSprite->SetActive(false);
  while (enemy && Time::time() < end) {
    if (rb) rb->SetVelocity(velocity);
    co_await NextPhysicsStep();
  }
  if (ejector_) gameObject().engine().Destroy(&ejector_->gameObject());
  ejector_ = nullptr;
  if (col) col->SetEnabled(true);
  // Down from the start of the charge and raised only once the dash is over.
  dropMines = true;
  // The body returns to its own settings before the agent takes over again. An agent that was off
  // beforehand is left off.
  if (lease_) lease_->Release();
  rb = nullptr;
  if (enemy && agentWasOn && agent) {
    agent->SetEnabled(true);
    agent->Warp(enemy->transform().position());
    agent->SetIsStopped(enemy->isRooted);
  }
  charging = false;
}

void PowerChargeEjector::Start() {
  if (shell && shell->material) {
    // A copy of its own, so fading this shell does not change other objects that share the
    // material.
    mat_ = std::make_shared<Material>(*shell->material);
    base_ = mat_->color;
    shell->material = mat_;
  }
  alpha_ = 0;
}

void PowerChargeEjector::Update() {
  // Fades in at 5 a second, holds, and fades out over the last 0.1 s of the dash.
  const float dt = Time::deltaTime();
  // Full strength takes 0.2 s to reach, so a dash shorter than about 0.3 s starts to fade out
  // before getting there.
  if (Time::time() < stopTime - 0.1f) alpha_ = std::min(1.0f, alpha_ + 5 * dt);
  else alpha_ = std::max(0.0f, alpha_ - 10 * dt);
  if (mat_) mat_->color = Color(base_.r, base_.g, base_.b, base_.a * alpha_);
}

void PowerChargeEjector::OnTriggerEnter(Collider& other) {
  // The ejector's layer tells whose charge it is: one on the hero's layer hurts enemies, one on
  // the enemies' layer hurts the hero, and other pairings are ignored.
  const int own = gameObject().layer();
  GameObject& go = other.gameObject();
  Engine& engine = gameObject().engine();
  BaseTank* victim = TankBodyOf(other);
  if (!victim || engine.IsDestroyPending(*victim) || victim->currentHealth <= 0) return;
  if (own == LayerMask::NameToLayer("Hero") && go.CompareTag("Enemy")) {
    auto* enemy = dynamic_cast<EnemyTank*>(victim);
    // Each tank is hit once per charge, however many colliders it has or how often it touches the
    // ejector.
    if (!enemy || !hit_.insert(enemy->id().packed()).second) return;
    enemy->AddStatusEffect(duration, EnemyTank::StatusEffect::emp);
    enemy->TakeDamage(damage, nullptr);
  } else if (own == LayerMask::NameToLayer("Enemies") && go.layer() == LayerMask::NameToLayer("Hero")) {
    auto* hero = dynamic_cast<HeroTank*>(victim);
    if (!hero || !hit_.insert(hero->id().packed()).second) return;
    hero->SetEffect(HeroTank::StatusEffect::emp, duration);
    hero->TakeDamage(damage, nullptr);
  } else {
    return;
  }
  ++hits;
  if (impactSound) PlayWeaponSound(impactSound, soundVolume);
  // Checked again because the damage above may have destroyed the victim, and the sparks would be
  // attached to it.
  if (!engine.IsDestroyPending(*victim)) Electrify(victim->transform(), duration);
}

}  // namespace ts
