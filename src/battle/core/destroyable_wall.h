#pragma once
// A wall placed in a level that shots break: a tank body (so projectiles and blasts damage
// it like a tank) whose look breaks in three steps, at three quarters, half and a quarter
// of its starting health, and that vanishes at 0 (no wreck, no crew).
#include <array>
#include <memory>

#include "battle/core/base_tank.h"

namespace ts {

struct Mesh;

class DestroyableWall : public Behaviour<DestroyableWall, BaseTank> {
 public:
  int health1 = 0, health2 = 0, health3 = 0;
  Ref<MeshRenderer> mf;
  /// Increasingly broken looks.
  std::array<std::shared_ptr<const Mesh>, 3> meshes;

  void Start() override;
  void TakeDamage(int damage, BaseBullet* bullet) override;
  void Dead() override;
  /// Which of `meshes` shows now: -1 for the intact look.
  int BrokenStep() const;

 private:
  int shown_ = -1;
};

}  // namespace ts
