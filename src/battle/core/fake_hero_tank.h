#pragma once
// The hero's decoy. The invisibility skill sends a running one wandering over the
// navigation mesh for `duration` seconds; the battle session leaves a switched-off one
// where the hero died, which only marks the place for the enemies.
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

}  // namespace ts
