#pragma once
// The heavy gunners' salvo (the damage dealer and the charging boss): a fan of three
// shells around an aim rotation plus a spray of shotgun pellets whose wide ones fly
// slower.
#include <functional>

#include "battle/enemies/enemy_tank.h"

namespace ts {

/// Speed of a pellet turned `a` whole degrees off the aim: the shell's speed, minus
/// up to 4 for the turn, plus |a| × `jitter` (`jitter` a draw in [-0.2, 0.2]).
float PelletSpeed(float shellSpeed, int a, float jitter);

/// A random spray: before each pellet `draw()` gives a number (in [10, 20) in play);
/// `fire()` fires the pellet while fewer than that number have been fired, so a spray
/// has 10 to 19 pellets and ends at the first draw not above the count. Returns the count.
int RunSpray(const std::function<int()>& draw, const std::function<void()>& fire);

struct SalvoShape {
  float shellOffset = 0.3f;  // units from the muzzle of the middle and the outer shells
  int fixedPellets = -1;     // -1: the random spray of SprayPelletCount
};

/// Fires one salvo of `tank` from its muzzle: aim rotation `aim`; shells from its
/// `bulletPrefab`, pellets from `pellet`. Returns the number of pellets fired.
int FireSalvo(EnemyTank& tank, BaseBullet* pellet, Quaternion aim, const SalvoShape& shape);

/// The aim of a salvo: along the muzzle while disoriented, else at the target's body
/// half a second ahead, turned by a whole-degree draw in [-7, 7).
Quaternion SalvoAim(const EnemyTank& tank);

}  // namespace ts
