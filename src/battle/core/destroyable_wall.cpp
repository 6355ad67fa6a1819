/*
 * Turns the health left after a hit into one of three broken meshes, using thresholds that Start
 * takes once from the health the wall has then.
 */
#include "battle/core/destroyable_wall.h"

namespace ts {

void DestroyableWall::Start() {
  const int h = currentHealth;
  health1 = static_cast<int>(static_cast<float>(h) * 0.75f);
  health2 = static_cast<int>(static_cast<float>(h) * 0.5f);
  health3 = static_cast<int>(static_cast<float>(h) * 0.25f);
}

void DestroyableWall::TakeDamage(int damage, BaseBullet* bullet) {
  if (currentHealth <= 0) return;
  BaseTank::TakeDamage(damage, bullet);
  if (currentHealth <= 0) return;
  int step = shown_;
  // Strict comparisons, worst step first: 50 starting health gives thresholds 37, 25 and 12, so 37
  // still looks intact and 36 shows step 0.
  if (currentHealth < health3) step = 2;
  else if (currentHealth < health2) step = 1;
  else if (currentHealth < health1) step = 0;
  if (step != shown_) {
    shown_ = step;
    if (mf && meshes[static_cast<size_t>(step)]) mf->mesh = meshes[static_cast<size_t>(step)];
  }
}

int DestroyableWall::BrokenStep() const { return shown_; }

void DestroyableWall::Dead() { Destroy(&gameObject()); }

}  // namespace ts
