/*
 * Flies the missiles by adding forces in each physics step and ends them, like the stationary
 * charge, in an area blast. Start launches and sets the timer, FixedUpdate compares the current
 * speed with the top speed to choose the thrust, and a contact or the timer leads to the end of
 * the flight. The ending methods pass through BeginEnd before doing damage, so that one projectile
 * bursts once however many triggers arrive. The hero's missiles damage the enemy mask, the
 * enemies' ones the hero mask.
 */
#include "battle/weapons/missiles.h"

#include <algorithm>
#include <cmath>

#include "battle/core/base_tank.h"
#include "battle/core/game_manager.h"
#include "battle/weapons/weapon_links.h"
#include "platform/mathf.h"
#include "platform/physics/physics.h"

namespace ts {

// ------------------------------------------------------------------ HomingMissile

void HomingMissile::Start() {
  frameCounter = Random::Range(0.0f, 2 * Mathf::PI);
  if (m_rb) m_rb->SetVelocity(transform().forward() * kLaunchSpeed);
  // Range is enforced by time: the burst is scheduled at launch, whether or not a target was ever
  // found.
  Invoke("ExplodeAoE", RangeTime());
  sqrMaxSpeed = maxSpeed * maxSpeed;
  if (!target) SetTarget(WeaponLinks::HeroTarget());
}

void HomingMissile::SetTarget(Transform* t) {
  target = t;
  targetAgent = t ? t->gameObject().GetComponentInParent<NavMeshAgent>() : nullptr;
  // Chasing the agent's own transform keeps position and velocity from the same object, even when
  // the caller passed a child such as a collider.
  if (targetAgent) target = &targetAgent->transform();
}

Vector3 HomingMissile::TargetVelocity() const {
  if (targetAgent) return targetAgent->velocity();
  if (target)
    if (Rigidbody* rb = target->gameObject().GetComponentInParent<Rigidbody>()) return rb->velocity();
  return Vector3::zero();
}

void HomingMissile::DisableEngine() {
  engineDisabled = true;
  target = nullptr;
  targetAgent = nullptr;
  // The repeating search must stop here, or it could hand the dead missile a new target.
  CancelInvoke("LookForNewTarget");
  lookingForTarget = false;
  if (m_rb) m_rb->SetUseGravity(true);
}

void HomingMissile::FixedUpdate() {
  if (ended_ || !m_rb) return;
  const Vector3 pos = m_rb->position();
  const float h = kCruiseHeight - pos.y;
  // h exceeds the cruise height exactly when pos.y is negative: at y = -0.5, h is 3.5, which is
  // more than 3.
  if (h > kCruiseHeight) {  // below the ground plane
    ExplodeAoE();
    return;
  }
  const Vector3 v = m_rb->velocity();
  if (engineDisabled) {
    if (v.sqrMagnitude() > 1e-10f) m_rb->SetRotation(Quaternion::LookRotation(v));
    return;
  }
  speedKoef = sqrMaxSpeed > 0 ? v.sqrMagnitude() / sqrMaxSpeed : 1;
  const Vector3 fwd = transform().forward();
  Vector3 weave;
  if (target) {
    // Aims half a second ahead: a target moving at 4 units per second is led by 2 units.
    targetVect = target->position() - pos + TargetVelocity() * 0.5f;
    // The limit is squared, so this is 6 units. Inside it the real height difference stays in the
    // vector and the missile dives at the target.
    if (targetVect.sqrMagnitude() > 36) {
      targetVect.y = h;  // far away: cruise at height 3
    } else if (speedKoef > 0.15f) {
      m_rb->AddForce(fwd * speedKoef * -2.0f, ForceMode::Impulse);  // brake for the last metres
    }
  } else {
    targetVect = {fwd.x, h, fwd.z};
    // The weave grows with the speed, and its push sideways adds speed; beyond the top
    // speed that loop would run away, so the weave stops growing there.
    weave = transform().right() * (std::sin(frameCounter) * 100 * Mathf::Clamp01(speedKoef));
    frameCounter += Time::deltaTime();
    if (!lookingForTarget) {
      lookingForTarget = true;
      // The flag keeps later physics steps from stacking further repeating searches;
      // LookForNewTarget clears it once it finds something.
      InvokeRepeating("LookForNewTarget", 0, kSearchEvery);
    }
  }
  // Thrust falls with the square of the speed: with maxSpeed 40 and a speed of 20, speedKoef is
  // 0.25 and thrust 30; at 40 or faster it is 0.
  const float thrust = maxSpeed * (1 - Mathf::Clamp01(speedKoef));
  const Vector3 dir = targetVect.magnitude() < 1e-5f ? Vector3::zero() : targetVect.normalized();
  m_rb->AddForce(weave + dir * thrust);
  if (v.sqrMagnitude() > 1e-10f) m_rb->SetRotation(Quaternion::LookRotation(v));
}

void HomingMissile::OnTriggerEnter(Collider& other) {
  if (ended_) return;
  // Sensors and pickups are not something to explode on; tanks and solid things are.
  if (ContactOf(other) == BulletContact::FlyOn && !other.gameObject().CompareTag("Hero")) return;
  ExplodeAoE();
}

void HomingMissile::ExplodeAoE() {
  // BeginEnd comes first because a contact, the range timer and DestroyBullet can each call this
  // for the same missile.
  if (!BeginEnd()) return;
  CancelInvoke();
  Vector3 p = transform().position();
  const int dmg = damage;
  AreaDamage(p, aoeRadius, WeaponLinks::EnemyMask(), [dmg] { return dmg; });
  SpawnEffect(explosionFX, p, Quaternion::identity(), aoeRadius);
  DetachTrails(gameObject());
  Destroy(&gameObject());
}

void HomingMissile::LookForNewTarget() {
  if (ended_) return;
  // The box reaches 5 units each way from a centre 5 units ahead, so it starts at the missile and
  // covers 10 units forward, turned with it.
  const Vector3 centre = transform().position() + transform().forward() * 5;
  std::vector<Collider*> found =
      Physics::OverlapBox(centre, {5, 5, 5}, transform().rotation(), WeaponLinks::EnemyMask());
  if (found.empty()) return;
  CancelInvoke("LookForNewTarget");
  lookingForTarget = false;
  Collider* best = nullptr;
  float bestSqr = 0;
  for (Collider* c : found) {
    // Distance is measured from the centre of the box, not from the missile, so an enemy near the
    // middle of the view beats one right at the nose.
    float d = (c->transform().position() - centre).sqrMagnitude();
    if (!best || d < bestSqr) {
      best = c;
      bestSqr = d;
    }
  }
  BaseTank* tank = TankBodyOf(*best);
  SetTarget(tank ? &tank->transform() : &best->transform());
}

// ------------------------------------------------------------------ UnguidedMissile

void UnguidedMissile::Start() {
  if (m_rb) {
    m_rb->SetVelocity(transform().forward() * startSpeed);
    m_rb->AddTorque(transform().forward() * 360);
  }
  // The end of range removes the object directly instead of calling DestroyBullet, which is where
  // the area damage is dealt.
  Destroy(&gameObject(), RangeTime());
  randomOffset = Random::Range(0.0f, 2 * Mathf::PI);
}

void UnguidedMissile::FixedUpdate() {
  if (ended_ || !m_rb) return;
  // The sideways push swings through a full cycle in 2π ÷ 7, about 0.9 seconds; the random phase
  // keeps missiles of one salvo from swaying together.
  m_rb->AddForce(transform().forward() * startSpeed +
                 transform().right() * (kWobbleForce * std::sin(kWobbleRate * Time::time() + randomOffset)));
  Vector3 v = m_rb->velocity();
  if (v.sqrMagnitude() > 1e-10f) m_rb->SetRotation(Quaternion::LookRotation(v));
}

void UnguidedMissile::DestroyBullet() {
  if (!BeginEnd()) return;
  Vector3 p = transform().position();
  const int dmg = damage;
  AreaDamage(p, aoeRadius, WeaponLinks::EnemyMask(), [dmg] { return dmg; });
  SpawnEffect(explosionFX, p, Quaternion::identity());
  DetachTrails(gameObject());
  Destroy(&gameObject());
}

// ------------------------------------------------------------------ EnemyHomingMissile

namespace {

// Where the battle's target is and how fast it goes: its rigid body when it has one.
bool EnemyMissileTarget(Vector3& position, Vector3& velocity) {
  GameManager* gm = GameManager::instance;
  BaseTank* t = gm ? gm->enemyTarget.get() : nullptr;
  if (!t) return false;
  if (Rigidbody* rb = t->gameObject().GetComponent<Rigidbody>()) {
    position = rb->position();
    velocity = rb->velocity();
  } else {
    position = t->transform().position();
    velocity = Vector3::zero();
  }
  return true;
}

}  // namespace

void EnemyHomingMissile::Start() {
  if (m_rb) m_rb->AddForce(transform().forward() * startSpeed, ForceMode::VelocityChange);
  Invoke("DisableEngine", RangeTime());
  sqrMaxSpeed = maxSpeed * maxSpeed;
  randomOffset = Random::Range(0.0f, 2 * Mathf::PI);
}

// Faster flight means wider curves: 7 degrees per step at rest, 6 at top speed. The floor matters
// only once speedKoef passes 7, where the limit would turn negative.
float EnemyHomingMissile::MaxTurnPerStep() const { return std::max(0.0f, 7 - speedKoef); }

void EnemyHomingMissile::FixedUpdate() {
  if (ended_ || !m_rb) return;
  const Vector3 pos = m_rb->position();
  if (pos.y < -2) {  // through the floor: nothing left to touch
    Explode();
    return;
  }
  const Vector3 v = m_rb->velocity();
  speedKoef = sqrMaxSpeed > 0 ? v.sqrMagnitude() / sqrMaxSpeed : 1;
  Vector3 tp, tv;
  // Without a target the previous vector stays in force, so the missile holds its last heading.
  if (EnemyMissileTarget(tp, tv)) targetVect = tp + tv / 10 - pos + Vector3(0, 1, 0);
  // Blends from maxSpeed at rest down to 1 at top speed: with maxSpeed 20 and a speed of 10,
  // speedKoef is 0.25 and thrust 20 - 19 × 0.25 = 15.25.
  const float thrust = maxSpeed + (1 - maxSpeed) * Mathf::Clamp01(speedKoef);
  const float weave = kWeaveForce * std::sin(Time::time() + randomOffset);
  m_rb->AddForce(transform().forward() * thrust + transform().right() * weave);
  if (targetVect.sqrMagnitude() > 1e-10f)
    m_rb->SetRotation(Quaternion::RotateTowards(m_rb->rotation(), Quaternion::LookRotation(targetVect), MaxTurnPerStep()));
}

void EnemyHomingMissile::Update() {
  if (!engine || !m_rb) return;
  const Vector3 v = m_rb->velocity();
  if (Vector3::Dot(targetVect, v) <= -0.2f) return;
  const Vector3 look = v * (2 * Vector3::Dot(v, targetVect)) - targetVect;
  if (look.sqrMagnitude() < 1e-10f) return;
  // Scaling by frame time makes the nozzle turn at up to 360 degrees per second at any frame rate,
  // so 7.2 degrees in a frame of 0.02 seconds.
  engine->SetRotation(Quaternion::RotateTowards(engine->rotation(), Quaternion::LookRotation(look), 360 * Time::deltaTime()));
}

// Reached from the range timer or from TakeEmp; cancelling the timer stops a second run after a
// pulse. sqrMaxSpeed is left alone, so speedKoef is still measured against the launch value of
// maxSpeed.
void EnemyHomingMissile::DisableEngine() {
  engineOn = false;
  CancelInvoke("DisableEngine");
  if (m_rb) m_rb->SetUseGravity(true);
  maxSpeed = 0;
  if (engineFire) engineFire->Stop(true, true);
}

void EnemyHomingMissile::OnTriggerEnter(Collider& other) {
  if (ended_) return;
  // A bullet's rules: the reflecting barrier, the shield bubble and a reflecting hero let
  // it on; pickups and mines sit on layers it never touches.
  if (ContactOf(other) == BulletContact::FlyOn) return;
  Explode();
}

void EnemyHomingMissile::Explode() {
  if (!BeginEnd()) return;
  CancelInvoke();
  const Vector3 p = transform().position();
  const int dmg = damage;
  AreaDamage(p, aoeRadius, WeaponLinks::HeroMask(), [dmg] { return dmg; });
  SpawnEffect(explosionFX, p, Quaternion::identity(), aoeRadius);
  if (explosion) PlayWeaponSound(explosion, 0.5f);
  DetachTrails(gameObject());
  Destroy(&gameObject());
}

// ------------------------------------------------------------------ EnemyBlast

void EnemyBlast::Start() {
  if (!BeginEnd()) return;
  const Vector3 p = transform().position();
  const int dmg = damage;
  lastHits = AreaDamage(p, explosionRadius, WeaponLinks::HeroMask(), [dmg] { return dmg; });
  // The effect is placed at height 0 whatever the charge's own height, while the damage is
  // measured from its real position.
  SpawnEffect(explosionFX, {p.x, 0, p.z}, Quaternion::identity(), explosionRadius);
  if (explosionSound) PlayWeaponSound(explosionSound, soundVolume);
  Destroy(&gameObject());
}

}  // namespace ts
