/*
 * Turns one call of Shoot into projectiles by choosing a position and a rotation for each, with
 * SpawnBullet as the shared path that copies the template and sets the damage. SpawnBullet may
 * return null, so the guns that push or spin the new body check it first. The shotgun alone
 * spreads its shot over time and therefore keeps the muzzle between calls.
 */
#include "battle/weapons/guns.h"

#include <algorithm>

#include "battle/weapons/weapon_links.h"

namespace ts {

// ------------------------------------------------------------------ BaseGun

void BaseGun::PlaySound() {
  if (shootSound) PlayWeaponSound(shootSound, 1);
}

int BaseGun::CalculateDamage(int damage) const { return WeaponLinks::GunDamage(*this, damage); }

BaseBullet* BaseGun::SpawnBullet(Vector3 position, Quaternion rotation) {
  if (!bulletPrefab) return nullptr;
  BaseBullet* b = Instantiate(*bulletPrefab, position, rotation);
  if (b) b->damage = CalculateDamage(bulletPrefab->damage);
  return b;
}

Quaternion BaseGun::WithYawOffset(const Transform& spawner, float degrees) {
  Vector3 e = spawner.eulerAngles();
  return Quaternion::Euler(e.x, e.y + degrees, e.z);
}

// ------------------------------------------------------------------ the kinds

void OneGun::Shoot(Transform& spawner) { SpawnBullet(spawner.position(), spawner.rotation()); }

void DoubleGun::Shoot(Transform& spawner) {
  SpawnBullet(spawner.position(), WithYawOffset(spawner, -angleVariance));
  SpawnBullet(spawner.position(), WithYawOffset(spawner, angleVariance));
}

void TripleGun::Shoot(Transform& spawner) {
  SpawnBullet(spawner.position(), WithYawOffset(spawner, -angleVariance));
  SpawnBullet(spawner.position(), WithYawOffset(spawner, 0));
  SpawnBullet(spawner.position(), WithYawOffset(spawner, angleVariance));
}

void ShotGun::Shoot(Transform& spawner) {
  spawnerTransform = &spawner;
  // Each pellet draws its own delay and reads the muzzle's pose only when it spawns, so pellets of
  // one shot follow a hero who moves or turns meanwhile.
  for (int i = 0; i < countBullets; ++i) Invoke("AddBullet", Random::Range(0.0f, maxDelayBetweenBullets));
}

void ShotGun::AddBullet() {
  if (!spawnerTransform) return;  // the muzzle is gone (the hero died between pellets)
  Transform& s = *spawnerTransform;
  // With an angleVariance of 10, a draw of -0.3 turns the pellet by -3 degrees of yaw.
  SpawnBullet(s.position(), WithYawOffset(s, angleVariance * Random::Range(-1.0f, 1.0f)));
}

void BrowningGun::Shoot(Transform& spawner) {
  SpawnBullet(spawner.position(), WithYawOffset(spawner, Random::Range(-radiusScatter, radiusScatter)));
}

void ExplosiveGun::Shoot(Transform& spawner) {
  Vector3 m = spawner.position();
  Vector3 f = spawner.forward();
  int roll = Random::Range(0, 360);
  // The roll is applied about the projectile's own forward axis, so it changes how the model sits
  // but not where it flies.
  Quaternion rot = Quaternion::LookRotation(f) * Quaternion::AngleAxis(static_cast<float>(roll), Vector3::forward());
  BaseBullet* b = SpawnBullet({m.x, kHeight, m.z}, rot);
  if (b && b->m_rb) b->m_rb->AddTorque(f * kSpin);
}

void GaussCannonGun::Shoot(Transform& spawner) { SpawnBullet(spawner.position(), spawner.rotation()); }

void SeekerRocketsGun::Shoot(Transform& spawner) {
  const int k = Random::Range(-1, 2);
  const Vector3 m = spawner.position();
  const Vector3 f = spawner.forward();
  const Vector3 r = spawner.right();
  const float side = static_cast<float>(k) * kTubeSpacing;
  // k = -1 or 1 shifts the start by one kTubeSpacing along the muzzle's right, and 0 keeps it
  // centred. The height comes from kHeight plus any tilt of that axis; the muzzle's own height is
  // not used.
  Vector3 p{m.x - f.x * kBack + r.x * side, r.y * side + kHeight, m.z - f.z * kBack + r.z * side};
  // For a level forward this sum points 45 degrees upward, so the rocket starts by climbing.
  SpawnBullet(p, Quaternion::LookRotation(f + Vector3::up()));
}

// Gives the correction that Shoot adds to verticalForce, growing with the square of the distance
// up to kFullRange. With a verticalForce of 0.5, half the full range gives -0.5 + 0.6 × 0.25 =
// -0.35, a net lift of 0.15; the full range or more gives 0.1, a net 0.6.
float GrenadeLaucher::Lift(float distance) const {
  if (distance < 0) return 0;
  float d2 = distance * distance;
  return -verticalForce + (0.1f + verticalForce) * std::min(d2 / (kFullRange * kFullRange), 1.0f);
}

void GrenadeLaucher::Shoot(Transform& spawner) {
  Vector3 m = spawner.position();
  BaseBullet* b = SpawnBullet({m.x, kHeight, m.z}, Random::rotation());
  if (!b || !b->m_rb) return;
  const float s = b->startSpeed;
  const Vector3 f = spawner.forward();
  Vector3 owner, target;
  // -1 stands for no target; Lift then returns 0, and the grenade gets the plain verticalForce.
  float d = WeaponLinks::GunOwnerAndTarget(*this, owner, target) ? Vector3::Distance(owner, target) : -1;
  float lift = Lift(d);
  // VelocityChange ignores the body's mass, so startSpeed acts directly as a speed.
  b->m_rb->AddForce({f.x * s, (lift + verticalForce) * s, f.z * s}, ForceMode::VelocityChange);
  b->m_rb->AddTorque(spawner.right() * kSpin, ForceMode::VelocityChange);
}

}  // namespace ts
