#pragma once
// Guns turn one shot of the hero into projectiles. The hero decides when to shoot, pays
// `energyOneShoot` once per shot (however many projectiles the gun makes) and keeps the
// cadence from `reloadDuration`; the gun spawns copies of `bulletPrefab` at the muzzle
// and gives each its damage through the hero's damage rule (each projectile its own
// critical roll).
//
// A gun is a live component: on the hero's object (or a child of it) so that the
// shotgun's delayed pellets run and the damage rule finds the hero's numbers. Gun
// templates are built from data/weapons/guns.json; see weapon_catalogue.h to mount one.
//
// Yaw below is the muzzle's rotation about the vertical axis in degrees; a yaw offset
// keeps the muzzle's other two angles.
#include <memory>
#include <string>

#include "battle/weapons/base_bullet.h"
#include "platform/audio/audio_clip.h"
#include "platform/render/material.h"
#include "platform/render/mesh.h"

namespace ts {

class BaseGun : public Behaviour<BaseGun> {
 public:
  Ref<BaseBullet> bulletPrefab;  // projectile template
  float energyOneShoot = 45;     // energy one shot costs the hero
  float reloadDuration = 0.2f;   // base seconds between shots, before the hero's factors
  std::string iconGun;           // picture on a weapon box carrying this gun (an icon name)
  std::shared_ptr<const Mesh> gunModel;  // shown on the hero's gun mount while carried
  std::shared_ptr<Material> gunMaterial; // the look authored with the mesh
  std::shared_ptr<const AudioClip> shootSound;

  void Start() override {}
  /// One shot from the muzzle's pose at the moment of the call.
  virtual void Shoot(Transform& spawner) = 0;
  /// The shot sound at volume 1, when the gun has one.
  void PlaySound();

  /// A copy of `bulletPrefab` at the pose with its damage from the hero's damage rule;
  /// nullptr without a projectile template.
  BaseBullet* SpawnBullet(Vector3 position, Quaternion rotation);
  /// The hero's damage rule on `damage` (the template's), or `damage` when the gun has
  /// no hero.
  int CalculateDamage(int damage) const;
  /// The muzzle's rotation turned by `degrees` of yaw.
  static Quaternion WithYawOffset(const Transform& spawner, float degrees);
};

}  // namespace ts
