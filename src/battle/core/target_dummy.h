#pragma once
// Practice targets: stationary enemy-layer tank bodies on random points of the arena's
// navigation mesh, so shooting, damage, burning and death can be seen before real
// enemies exist. Each shows its health on a small bar.
#include <vector>

#include "battle/core/base_tank.h"
#include "battle/core/battle_content.h"
#include "platform/ui/graphic.h"

namespace ts {

class TargetDummy : public Behaviour<TargetDummy, BaseTank> {
 public:
  int maxHealth = 300;
  Ref<Image> healthFill;
  float burnBelow = 0.5f;
  int burnDamage = 4;
  float burnDuration = 3;
  float burnInterval = 0.5f;

  /// The tank body's rule; a hit that leaves the target below `burnBelow` of its health
  /// sets it burning when it is not already.
  void TakeDamage(int damage, BaseBullet* bullet) override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

 private:
  bool counted_ = false;
};

/// A template of one dummy (model, collider on "Enemies", tag "Enemy", health bar).
GameObject* BuildDummyTemplate(Engine& engine, const DummyDef& def);
/// `count` copies on random navigation-mesh points at least `def.minDistanceFromHero`
/// from `avoid` (closer points are used only when the mesh has no others); none without
/// a mesh.
std::vector<TargetDummy*> SpawnDummies(Engine& engine, const GameObject& dummyTemplate, const DummyDef& def, int count,
                                       Vector3 avoid);

}  // namespace ts
