#pragma once
// Target finding shared by the hero, its drones and its turrets: the closest enemy in
// sight within a radius. Each of them is a gun carrier for the weapons (what its guns
// aim at, its damage rule, its barrier); only the hero's tank fills those in.
#include <cstdint>

#include "battle/core/base_tank.h"
#include "battle/weapons/weapon_links.h"

namespace ts {

class AutoAim : public Behaviour<AutoAim, BaseTank>, public GunCarrier {
 public:
  /// Search radius in world units.
  int autoAimRadius = 20;
  /// Seconds between target searches.
  float targetRefreshRate = 0.3f;
  /// Ground marker under the current target (from the hero's floating interface).
  Ref<Transform> targetMarker;
  /// What blocks or counts for the line-of-sight ray (authored; not the battle-wide mask).
  uint32_t maskAutoAimRaycast = 0;

  /// The closest collider on the hero layers (hero) or the enemy layer within radius
  /// that a ray from (x, 1, z) reaches first; the first one found stands as candidate
  /// without a sight test. nullptr when nothing is in range.
  Transform* FindClosesVisible(float radius, bool hero);

  Transform& CarrierTransform() const override { return transform(); }
};

}  // namespace ts
