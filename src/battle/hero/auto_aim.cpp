/*
 * Collects the colliders in a sphere and starts from the first one found, replacing it whenever a
 * nearer one passes a ray test.
 */
#include "battle/hero/auto_aim.h"

#include "battle/core/game_manager.h"
#include "platform/physics/physics.h"

namespace ts {

Transform* AutoAim::FindClosesVisible(float radius, bool hero) {
  uint32_t mask = hero ? GameManager::heroLayer : GameManager::enemyLayer;
  Vector3 own = transform().position();
  std::vector<Collider*> found = Physics::OverlapSphere(own, radius, mask);
  if (found.empty()) return nullptr;
  Collider* candidate = found.front();
  float best = (candidate->transform().position() - own).sqrMagnitude();
  Vector3 eye(own.x, 1, own.z);
  for (Collider* c : found) {
    Vector3 to = c->transform().position() - own;
    float d = to.sqrMagnitude();
    // Distance is tested first, so no ray is cast for a collider that could not win: with best at
    // 25, one at squared distance 36 is skipped.
    if (d >= best) continue;
    RaycastHit hit;
    if (Physics::Raycast(eye, to, hit, radius, maskAutoAimRaycast) && &hit.collider->gameObject() == &c->gameObject()) {
      candidate = c;
      best = d;
    }
  }
  return &candidate->transform();
}

}  // namespace ts
