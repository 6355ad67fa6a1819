/*
 * Keeps a drone moving between random points around the hero and damages enemies from there. Start
 * schedules InitTarget, which gives the drone its target; UpdateFrame runs Zap first and chooses
 * the destination second, so the drone can zap even before it has a target. Zap searches from the
 * hero, while movement compares ground distances between drone and hero. BuildDroneTemplate
 * assembles the object once per engine and copies the tuning from a DroneDef.
 */
#include "battle/rewards/drone_hero.h"

#include <cmath>

#include "battle/core/game_manager.h"
#include "battle/enemies/enemy_tank.h"
#include "battle/hero/hero_params.h"
#include "battle/hero/hero_tank.h"
#include "battle/rewards/rewards_content.h"
#include "platform/mathf.h"
#include "platform/random.h"
#include "platform/render/mesh.h"
#include "platform/render/render_components.h"

namespace ts {

HeroTank* DroneHero::Hero() const {
  return BattleHero();
}

void DroneHero::Start() {
  navMeshAgent = gameObject().GetComponent<NavMeshAgent>();
  if (shootFX) shootFX->SetActive(false);
  Invoke("InitTarget", 0.1f);
}

// Runs 0.1 seconds after Start. The first destination is the hero's own position, so the drone
// closes in before NextOrbitPoint sends it round.
void DroneHero::InitTarget() {
  HeroTank* hero = Hero();
  target = hero ? &hero->transform() : nullptr;
  if (target) targetPosition = target->position();
}

// The angle is in whole degrees and keeps adding up, so successive points lie at least a quarter
// turn apart. With the hero at (0, 0), an angle of 120 and a radius of 3 the point is x = -1.5, z
// = 2.6; the height stays the drone's own.
Vector3 DroneHero::NextOrbitPoint() {
  lastAngleRandom += RewardsRandom().Range(90, 270);
  float r = RewardsRandom().Range(minDistanceRadius, maxDistanceRadius);
  float a = static_cast<float>(lastAngleRandom) * Mathf::Deg2Rad;
  Vector3 h = target ? target->position() : transform().position();
  return Vector3(h.x + std::cos(a) * r, transform().position().y, h.z + std::sin(a) * r);
}

// attackSpeed is the pause between zaps in seconds: reloadDuration is set to it after a hit and
// falls by dt. Without an enemy it falls on below zero, so the next one found is hit at once.
void DroneHero::Zap(float dt) {
  HeroTank* hero = Hero();
  if (reloadDuration <= 0 && hero) {
    // The hero's own search, so targets are near the hero, not the drone.
    Transform* found = hero->FindClosesVisible(attackRadius, false);
    EnemyTank* enemy = found ? found->gameObject().GetComponentInParent<EnemyTank>() : nullptr;
    if (enemy) {
      float koef = hero->heroParams ? hero->heroParams->koefAttackDamage : 1.0f;
      // The cast drops the fraction: a factor of 1.5 on 3 damage deals 4.
      enemy->TakeDamage(static_cast<int>(koef * static_cast<float>(damage)), nullptr);
      reloadDuration = attackSpeed;
      ++zaps;
      if (shootFX) {
        shootFX->SetActive(true);
        fxUntil_ = Time::time() + shootFXSeconds;
      }
    }
  }
  reloadDuration -= dt;
}

void DroneHero::UpdateFrame() {
  // Before the hero check, so a flash still goes out when the hero is gone.
  if (shootFX && shootFX->activeSelf() && Time::time() >= fxUntil_) shootFX->SetActive(false);
  if (!Hero()) return;  // the hero is gone: no new destinations, no zaps
  Zap(Time::deltaTime());
  if (!target || !navMeshAgent) return;
  Vector3 me = transform().position();
  Vector3 hero = target->position();
  // Measured on the ground, because the hover height would otherwise count as distance.
  float dh = Vector2(hero.x - me.x, hero.z - me.z).magnitude();
  if (dh > distanceLostTarget) {
    targetPosition = hero;
    navMeshAgent->speed = 10;
  } else if (Vector2(targetPosition.x - me.x, targetPosition.z - me.z).magnitude() < 0.1f) {
    targetPosition = NextOrbitPoint();
    navMeshAgent->speed = 5;
  }
  // Stuck against something: try another point. A path still being planned is not a
  // stop, or the drone would never get going.
  if (navMeshAgent->velocity().magnitude() < 0.05f && !navMeshAgent->pathPending()) targetPosition = NextOrbitPoint();
  navMeshAgent->SetDestination(targetPosition);
}

// The first call fixes the values: later calls return the registered template and do not read def.
GameObject* BuildDroneTemplate(Engine& engine, const DroneDef& def) {
  if (GameObject* t = engine.GetTemplate("DroneHero")) return t;
  GameObject* root = engine.CreateTemplate("DroneHero");
  root->transform().SetLocalPosition({0, def.height, 0});
  auto* agent = root->AddComponent<NavMeshAgent>();
  agent->speed = 5;
  agent->acceleration = 30;
  agent->angularSpeed = 720;
  agent->radius = 0.3f;
  agent->baseOffset = def.height;
  agent->autoBraking = false;
  GameObject* body = engine.CreateObject("Body", &root->transform());
  body->transform().SetLocalScale({0.7f, 0.25f, 0.7f});
  auto* mr = body->AddComponent<MeshRenderer>();
  mr->mesh = Meshes::Cylinder(10);
  mr->material = std::make_shared<Material>("Drone", Color::Hex(0x6fd3ff));
  mr->material->unlit = true;
  GameObject* rotor = engine.CreateObject("Rotor", &root->transform());
  rotor->transform().SetLocalPosition({0, 0.2f, 0});
  rotor->transform().SetLocalScale({1.3f, 0.04f, 0.18f});
  auto* rr = rotor->AddComponent<MeshRenderer>();
  rr->mesh = Meshes::Box();
  rr->material = std::make_shared<Material>("DroneRotor", Color::Hex(0x2a3038));
  GameObject* fx = engine.CreateObject("Zap", &root->transform());
  fx->transform().SetLocalScale({0.5f, 0.5f, 0.5f});
  auto* fr = fx->AddComponent<MeshRenderer>();
  fr->mesh = Meshes::Box();
  fr->material = std::make_shared<Material>("DroneZap", Color::Hex(0xfff27a));
  fr->material->unlit = true;
  auto* d = root->AddComponent<DroneHero>();
  d->distanceLostTarget = def.distanceLostTarget;
  d->minDistanceRadius = def.minDistanceRadius;
  d->maxDistanceRadius = def.maxDistanceRadius;
  d->attackSpeed = def.attackSpeed;
  d->damage = def.damage;
  d->attackRadius = def.attackRadius;
  d->shootFX = fx;
  engine.RegisterTemplate("DroneHero", root);
  return root;
}

}  // namespace ts
