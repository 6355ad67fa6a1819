/*
 * Plays out a wreck in timed steps: Start may blast the turret off, DisableCollide later moves the
 * pieces to another layer, and the wreck is then destroyed. The draws come from one debris
 * generator kept in the engine's state.
 */
#include "battle/core/tank_scrap_generator.h"

#include <algorithm>

#include "platform/physics/layers.h"
#include "platform/physics/rigidbody.h"

namespace ts {

namespace {

struct DebrisRandomState {
  bool seeded = false;
  Rng rng;
};

void SetLayerInTree(GameObject& obj, int layer) {
  obj.SetLayer(layer);
  for (Transform* child : obj.transform().children()) SetLayerInTree(child->gameObject(), layer);
}

}  // namespace

Rng& DebrisRandom() {
  Engine& engine = Engine::Get();
  DebrisRandomState& s = engine.State<DebrisRandomState>();
  // Seeding again on a later call would restart the sequence and repeat the same draws.
  if (!s.seeded) {
    s.rng.Seed(engine.config().seed ^ 0x5eed'debc'0ffeULL);
    s.seeded = true;
  }
  return s.rng;
}

// With 35, the draws 1 to 34 of the possible 1 to 99 succeed.
bool TankScrapGenerator::DrawBlowOff(Rng& rng, int probability) { return rng.Range(1, 100) < probability; }

void TankScrapGenerator::Start() {
  Rng& rng = DebrisRandom();
  // The draw comes before the turret test, so a wreck without a turret still uses one number.
  if (DrawBlowOff(rng, turretExplodeProbability) && turret) {
    turretBlown = true;
    float force = rng.Range(explosionForceRandomRange.x, explosionForceRandomRange.y);
    Vector3 base = tankBase ? tankBase->position() : transform().position();
    float dx = rng.Range(-1.0f, 1.0f);
    float dz = rng.Range(-1.0f, 1.0f);
    turret->AddExplosionForce(force, base + Vector3(dx, 0, dz), 5, 1, ForceMode::VelocityChange);
  }
  Invoke("DisableCollide", DisappearTime, [this] { DisableCollide(); });
}

void TankScrapGenerator::DisableCollide() {
  // A negative layer number, for a name not found, becomes layer 0.
  const int water = std::max(0, LayerMask::NameToLayer("Water"));
  if (tankBase) {
    SetLayerInTree(tankBase->gameObject(), water);
    tankBase->SetIsKinematic(false);
  }
  if (turret) {
    SetLayerInTree(turret->gameObject(), water);
    turret->SetDrag(25);
  }
  Destroy(&gameObject(), sinkLifetime);
}

}  // namespace ts
