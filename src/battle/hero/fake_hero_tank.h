#pragma once
// The hero's decoy. The invisibility skill sends a running one wandering over the
// navigation mesh for `duration` seconds; a dead hero leaves a switched-off one where it
// fell (LeaveDecoy), which only marks the place for the enemies.
#include "battle/hero/hero_tank.h"
#include "platform/nav/nav_mesh_agent.h"

namespace ts {

class FakeHeroTank : public Behaviour<FakeHeroTank, HeroTank> {
 public:
  /// Seconds the running decoy lives.
  float duration = 6;
  Ref<MeshRenderer> turretModelMesh;
  Ref<MeshRenderer> baseModelMesh;
  Ref<NavMeshAgent> agent;
  Quaternion targetTurretRotation = Quaternion::identity();

  void Start() override;
  void Update() override;
  void FixedUpdate() override;
  void OnDestroy() override;
  void TakeDamage(int damage, BaseBullet* bullet) override;
  void Dead() override;

  void CallDead() { Dead(); }
  static constexpr MethodEntry<FakeHeroTank> kMethods[] = {{"Dead", &FakeHeroTank::CallDead}};

 private:
  Sequence Wandering();
  Sequence TurnTurret();
};

class GameManager;

/// The hero has just been destroyed: a stationary, switched-off decoy takes its place as
/// what the enemies aim at, where the target (or else the hero) last stood.
FakeHeroTank* LeaveDecoy(GameManager& gm);

}  // namespace ts
