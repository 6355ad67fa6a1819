#pragma once
// The hero's drone: circles the hero on the navigation mesh at a random distance,
// rushes back when left behind and zaps the closest visible enemy near the hero at a
// fixed rate. Each "Drone" perk step adds one. It stops choosing destinations and
// zapping once the hero is gone.
#include <string>

#include "battle/core/base_game_element.h"
#include "platform/nav/nav_mesh_agent.h"

namespace ts {

struct DroneDef;
class HeroTank;

class DroneHero : public Behaviour<DroneHero, BaseGameElement> {
 public:
  Ref<NavMeshAgent> navMeshAgent;
  Ref<Transform> target;
  Vector3 targetPosition;
  float distanceLostTarget = 7;
  float minDistanceRadius = 2, maxDistanceRadius = 4;
  int lastAngleRandom = 0;
  float attackSpeed = 1;
  int damage = 1;
  float attackRadius = 5;
  float reloadDuration = 0;
  /// Flashed for a moment at each zap.
  Ref<GameObject> shootFX;
  float shootFXSeconds = 0.12f;
  /// Zaps that hit (for tests and run reports).
  int zaps = 0;

  void Start() override;
  void UpdateFrame() override;
  void InitTarget();
  Vector3 NextOrbitPoint();
  void Zap(float dt);

  static constexpr MethodEntry<DroneHero> kMethods[] = {
      {"InitTarget", &DroneHero::InitTarget},
  };

 private:
  HeroTank* Hero() const;
  float fxUntil_ = -1;
};

/// The drone template ("DroneHero"), made once per engine.
GameObject* BuildDroneTemplate(Engine& engine, const DroneDef& def);

}  // namespace ts
