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
