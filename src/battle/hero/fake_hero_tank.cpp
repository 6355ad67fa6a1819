/*
 * Runs a decoy in one of two ways. A live one starts two endless sequences and a timed death in
 * Start, then moves and turns its turret at random while ignoring damage. LeaveDecoy builds the
 * other kind from a bare object, disabled, and makes it the enemies' target.
 */
#include "battle/hero/fake_hero_tank.h"

#include <algorithm>

#include "battle/core/game_manager.h"
#include "battle/core/tank_scrap_generator.h"
#include "platform/physics/rigidbody.h"
#include "platform/physics/layers.h"
#include "platform/physics/rigidbody.h"

namespace ts {

void FakeHeroTank::Start() {
  agent = gameObject().GetComponent<NavMeshAgent>();
  GetMeshRenders();
  StartSequence("Wandering", Wandering());
  StartSequence("TurnTurret", TurnTurret());
  // The string must match the entry in kMethods.
  Invoke("Dead", duration);
}

Sequence FakeHeroTank::Wandering() {
  for (;;) {
    if (agent) {
      Vector3 dir = Random::onUnitSphere();
      // Adding stoppingDistance puts the point beyond the range at which the agent would already
      // count as arrived: with 2, it lies 12 units away.
      agent->SetDestination(transform().position() + dir * (agent->stoppingDistance + 10));
    }
    co_await Wait(Random::Range(0.2f, 2.0f));
  }
}

Sequence FakeHeroTank::TurnTurret() {
  for (;;) {
    Vector2 p = Random::insideUnitCircle();
    Vector3 look(p.x, 0, p.y);
    // A point almost at the centre gives no usable direction, so the previous heading stays.
    if (look.sqrMagnitude() > 1e-10f) targetTurretRotation = Quaternion::LookRotation(look);
    co_await Wait(Random::Range(0.5f, 3.0f));
  }
}

void FakeHeroTank::Update() {
  if (turret)
    turret->SetRotation(
        Quaternion::RotateTowards(turret->rotation(), targetTurretRotation, turretRotationSpeed * Time::deltaTime()));
}

void FakeHeroTank::FixedUpdate() { UpdateRealVelocity(); }

void FakeHeroTank::OnDestroy() {}

// The empty body replaces the hero's damage handling, so hits never lead to Dead.
void FakeHeroTank::TakeDamage(int /*damage*/, BaseBullet* /*bullet*/) {}

void FakeHeroTank::Dead() {
  Engine& engine = gameObject().engine();
  if (deathEffect) {
    GameObject* wreck = engine.Instantiate(*deathEffect, transform().position(), Quaternion::identity());
    if (auto* scrap = wreck ? wreck->GetComponent<TankScrapGenerator>() : nullptr) TurnWreckPieces(*scrap);
  }
  for (TrailRenderer* trail : gameObject().GetComponentsInChildren<TrailRenderer>(true)) {
    GameObject& t = trail->gameObject();
    // A trail on the decoy itself goes with it; those on children are detached, stop emitting and
    // last for their own trail time, so they can fade out.
    if (&t == &gameObject()) continue;
    t.transform().SetParent(nullptr, true);
    trail->emitting = false;
    engine.Destroy(&t, trail->time);
  }
  engine.Destroy(&gameObject());
}

FakeHeroTank* LeaveDecoy(GameManager& gm) {
  Vector3 pos;
  Quaternion rot;
  // Read before enemyTarget is overwritten below; the current target takes precedence over the
  // hero.
  if (gm.enemyTarget) {
    pos = gm.enemyTarget->transform().position();
    rot = gm.enemyTarget->transform().rotation();
  } else if (gm.hero) {
    pos = gm.hero->transform().position();
    rot = gm.hero->transform().rotation();
  }
  GameObject* obj = gm.gameObject().engine().CreateObject("FakeHeroTank");
  obj->transform().SetPositionAndRotation(pos, rot);
  // A negative index for an unknown layer name becomes layer 0.
  obj->SetLayer(std::max(0, LayerMask::NameToLayer("FakeHero")));
  auto* rb = obj->AddComponent<Rigidbody>();
  rb->SetIsKinematic(true);
  rb->SetUseGravity(false);
  auto* decoy = obj->AddComponent<FakeHeroTank>();
  decoy->rigidBody = rb;
  decoy->turret = &obj->transform();
  // Disabled before Start can run, so it neither wanders nor sets the death timer.
  decoy->SetEnabled(false);
  gm.enemyTarget = decoy;
  return decoy;
}

}  // namespace ts
