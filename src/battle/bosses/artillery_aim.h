#pragma once
// Where the bosses' artillery strikes land: ahead of the target by its velocity over a
// lead time, pulled back onto the ground in front of a wall the way there would cross,
// then scattered by a whole-number distance in a random direction.
#include "battle/enemies/enemy_tank.h"

namespace ts {

/// The ground point (y = 0) of one strike at the battle's target: lead `lead` seconds,
/// scatter up to `maxScatter` (a whole draw in [1, maxScatter)). False without a target.
bool ArtilleryPoint(float lead, int maxScatter, int areaMask, Vector3& point);

/// One strike from `prefab` at `point`, facing along `heading` on the ground, with the
/// tank's damage scaling.
BaseBullet* FireStrike(EnemyTank& tank, BaseBullet* prefab, Vector3 point, Vector3 heading);

}  // namespace ts
