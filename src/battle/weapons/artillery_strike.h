#pragma once
// The artillery shell: a telegraphed strike created on a ground point. It shows its
// warning (a ring of the blast's size that fills up) for `telegraphTiming` seconds, then
// blasts every tank within `damageRadius` on its own `mask` and goes half a second later.
// It does not fly and touches nothing on its way; whoever fires it reads
// `telegraphTiming` from the template to lead its aim.
#include <cstdint>

#include "battle/weapons/base_bullet.h"

namespace ts {

class GroundSprite;

class ArtilleryStrike : public Behaviour<ArtilleryStrike, BaseBullet> {
 public:
  /// The blast's effect, shown at a point up to half a unit off the shell (optional).
  Ref<GameObject> artilleryStrikeFX;
  float telegraphTiming = 1;  // seconds from creation to the blast  [Limit: >= 0]
  float damageRadius = 3;     // world units
  /// What the blast hurts; 0 means the hero's layers.
  uint32_t mask = 0;
  /// The warning's filling disc (part of the look; optional).
  Ref<GroundSprite> warningFill;

  /// Blasts made by this shell (0 or 1; for tests).
  int blasts = 0;

  void Start() override;
  void Update() override;
  void OnTriggerEnter(Collider&) override {}
  void DoExplosions();
  /// A shell ends only by its blast and its own timer.
  void DestroyBullet() override {}

  static constexpr MethodEntry<ArtilleryStrike> kMethods[] = {{"DoExplosions", &ArtilleryStrike::DoExplosions}};

 private:
  float born_ = 0;
};

}  // namespace ts
