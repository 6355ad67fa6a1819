/*
 * Pushes the figure's rigid bodies along one shared random direction, then schedules its removal.
 */
#include "battle/core/pellick_ragdoll.h"

#include "battle/core/tank_scrap_generator.h"
#include "platform/physics/rigidbody.h"

namespace ts {

Vector3 PellickRagdoll::DrawDirection(Rng& rng) {
  float x = static_cast<float>(rng.Range(-100, 100));
  float y = static_cast<float>(rng.Range(-100, 100));
  float z = static_cast<float>(rng.Range(-100, 100));
  Vector3 v(x, y, z);
  // A draw of (0, 0, 0) has no direction to normalise. (0, 30, -40) has length 50 and gives (0,
  // 0.6, -0.8).
  return v.magnitude() < 1e-5f ? Vector3::zero() : v.normalized();
}

void PellickRagdoll::Start() {
  Rng& rng = DebrisRandom();
  Vector3 direction = DrawDirection(rng);
  for (Rigidbody* body : gameObject().GetComponentsInChildren<Rigidbody>())
    body->AddForce(direction * static_cast<float>(DrawForce(rng)), ForceMode::Force);
  Destroy(&gameObject(), lifetime);
}

}  // namespace ts
