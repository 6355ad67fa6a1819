/*
 * Works out the aim of a heavy salvo and fires it as three shells and a number of pellets.
 * SalvoAim gives the rotation, and FireSalvo spawns everything around it, taking each pellet's
 * speed from PelletSpeed and, when no fixed number is set, leaving the count to RunSpray.
 */
#include "battle/enemies/salvo.h"

#include <algorithm>
#include <cstdlib>

#include "battle/weapons/base_bullet.h"

namespace ts {

// Example: a shell speed of 20, `a` = -6 and a jitter of 0.1 give 20 - 4 + 0.6 = 16.6. The loss
// stops at 4, while the jitter's share keeps growing with the angle.
float PelletSpeed(float shellSpeed, int a, float jitter) {
  const int m = std::abs(a);
  return shellSpeed - static_cast<float>(std::min(m, 4)) + static_cast<float>(m) * jitter;
}

int RunSpray(const std::function<int()>& draw, const std::function<void()>& fire) {
  int fired = 0;
  // The limit is drawn anew before every pellet: after 12 pellets a draw of 15 fires another,
  // while a draw of 11 ends the spray at 12.
  while (fired < draw()) {
    fire();
    ++fired;
  }
  return fired;
}

Quaternion SalvoAim(const EnemyTank& tank) {
  const Transform* muzzle = tank.spawnerBulletTransform.get();
  if (tank.isDisoriented && muzzle) return muzzle->rotation();
  Vector3 tp, tv;
  const Vector3 me = tank.transform().position();
  Vector3 to = muzzle ? muzzle->forward() : tank.transform().forward();
  // A target moving at 4 units per second is led by 2 units. The direction is taken from the
  // tank's root and then levelled.
  if (EnemyTank::TargetMotion(tp, tv)) to = tp + tv * 0.5f - me;
  to.y = 0;
  const Quaternion look = to.sqrMagnitude() > 1e-10f ? Quaternion::LookRotation(to) : tank.transform().rotation();
  return look * Quaternion::Euler(0, static_cast<float>(Random::Range(-7, 7)), 0);
}

int FireSalvo(EnemyTank& tank, BaseBullet* pellet, Quaternion aim, const SalvoShape& shape) {
  const Transform* muzzle = tank.spawnerBulletTransform.get();
  if (!muzzle) return 0;
  const Vector3 m = muzzle->position();
  // Shells and pellets start at height 1 whatever the muzzle's height.
  const Vector3 p(m.x, 1, m.z);
  const float o = shape.shellOffset;
  tank.SpawnFrom(tank.bulletPrefab.get(), p + (aim * Vector3::forward()) * o, aim);
  tank.SpawnFrom(tank.bulletPrefab.get(), p + (aim * Vector3::right()) * o, aim * Quaternion::Euler(0, 1, 0));
  tank.SpawnFrom(tank.bulletPrefab.get(), p - (aim * Vector3::right()) * o, aim * Quaternion::Euler(0, -1, 0));
  const float shellSpeed = tank.bulletPrefab ? tank.bulletPrefab->startSpeed : 0;
  int count = 0;
  auto one = [&, pellet] {
    const int a = Random::Range(-7, 7);
    BaseBullet* b = tank.SpawnFrom(pellet, p, aim * Quaternion::Euler(0, static_cast<float>(a), 0));
    if (b) b->startSpeed = PelletSpeed(shellSpeed, a, Random::Range(-0.2f, 0.2f));
    ++count;
  };
  // Zero is a valid fixed count and fires no pellets; only a negative one selects the random
  // spray.
  if (shape.fixedPellets >= 0) {
    for (int i = 0; i < shape.fixedPellets; ++i) one();
  } else {
    RunSpray([] { return Random::Range(10, 20); }, one);
  }
  if (tank.shootFX) tank.shootFX->Play();
  return count;
}

}  // namespace ts
