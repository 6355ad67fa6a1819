#pragma once
// The authored weapons as typed records: impact effects (data/weapons/effects.json),
// projectiles (data/weapons/projectiles.json) and guns (data/weapons/guns.json). Each
// file maps ids to entries; ids are unique across the three files because they become
// the names of engine templates. Loading checks every reference (a gun's projectile, a
// projectile's effect, layer names against physics.json, sound names against the
// built-in clips) and throws ContentError naming the file and JSON path.
#include <filesystem>
#include <string>
#include <vector>

#include "content/emitter_content.h"
#include "content/json_reader.h"
#include "platform/color.h"
#include "platform/vector.h"

namespace ts {

/// An impact or explosion effect: particle emitters under a root that an `Explosion`
/// removes `delay` + `duration` seconds after it appears.
struct EffectDef {
  std::string id;
  float duration = 3;
  float delay = 0.05f;
  int damage = 10;              // told to ExplosionListener objects the collider touches
  float colliderRadius = 0;     // 0: no collider
  bool groundFlash = false;     // a fading scorch ring on the ground
  Color flashColor = Color(1, 0.6f, 0.2f, 0.8f);
  float flashSize = 2;
  std::vector<EmitterDef> particles;
};

/// How a projectile looks; every look is built from primitive meshes (see weapon_looks).
struct ProjectileLook {
  std::string kind = "bullet";  // bullet, bolt, shell, rocket, grenade, mine, beam, orb, strike
  Color color = Color::Hex(0xffd34d);
  Color glow = Color::Hex(0xfff0a0);
  float size = 0.2f;     // width of the body
  float length = 0.5f;   // along the flight direction
  bool trail = false;
  Color trailColor = Color(1, 0.8f, 0.4f, 0.8f);
  float trailTime = 0.2f;
  float trailWidth = 0.15f;
};

struct ProjectileDef {
  std::string id;
  std::string cls;        // BaseBullet, ExplosionBullet, GaussBullet, ... (the component)
  std::string layer;      // physics layer of the projectile's object
  std::string tag = "Untagged";  // "Missile": the reflecting barrier lets it pass
  int damage = 1;
  float startSpeed = 20;
  float radiusAttack = 10;
  std::string explosionFX;  // effect id or ""
  float colliderRadius = 0.2f;
  float mass = 1;
  bool useGravity = false;
  float drag = 0;
  // Per-class values; the parser accepts only the keys of the projectile's class.
  float explosionRadius = 5;
  std::string explosionSound;
  float soundVolume = 1;
  std::vector<std::string> rayHitLayer;
  bool gravity = false;
  float maxHeight = 4;
  float lifeDuration = 5;
  float aoeRadius = 1;
  float maxSpeed = 40;
  float timer = 2;
  // ArtilleryStrike: the warning time, the blast's reach and what it hurts (layer names;
  // none: the hero's layers).
  float telegraphTiming = 1;
  float damageRadius = 3;
  std::vector<std::string> mask;
  ProjectileLook look;
};

/// Look of the mesh shown on the hero's gun mount while the gun is carried.
struct GunModelDef {
  int barrels = 1;
  float length = 1.6f;
  float width = 0.2f;
  float spacing = 0.3f;
  Vector3 housing{0, 0, 0};  // a box at the breech; zero: none
  bool launcher = false;     // square tubes instead of round barrels
  Color color = Color::Hex(0x3a3f44);
};

struct GunDef {
  std::string id;
  std::string cls;     // OneGun, DoubleGun, TripleGun, ShotGun, BrowningGun, ExplosiveGun,
                       // GaussCannonGun, SeekerRocketsGun, GrenadeLaucher
  std::string bullet;  // projectile id
  float energyOneShoot = 45;
  float reloadDuration = 0.2f;
  std::string iconGun;
  std::string shootSound;
  GunModelDef model;
  float angleVariance = 10;
  int countBullets = 6;
  float maxDelayBetweenBullets = 0.1f;
  float radiusScatter = 3;
  float verticalForce = 0.4f;
};

struct WeaponContent {
  std::vector<EffectDef> effects;
  std::vector<ProjectileDef> projectiles;
  std::vector<GunDef> guns;
  const EffectDef* FindEffect(const std::string& id) const;
  const ProjectileDef* FindProjectile(const std::string& id) const;
  const GunDef* FindGun(const std::string& id) const;
};

/// Every projectile class the builder knows, and every gun class.
const std::vector<std::string>& ProjectileClasses();
const std::vector<std::string>& GunClasses();

/// One effect of the effects schema (also used by other content that shows particle
/// effects built by BuildEffectLook); its "particles" are emitters of emitter_content.h.
EffectDef ParseEffectDef(const std::string& id, const JsonNode& n);

/// Parses the three files from already loaded documents; `layerNames` and `tagNames` are
/// the authored physics layers and tags (references to others are errors).
WeaponContent ParseWeaponContent(const JsonNode& effects, const JsonNode& projectiles, const JsonNode& guns,
                                 const std::vector<std::string>& layerNames, const std::vector<std::string>& tagNames);
/// Reads data/weapons/*.json, and the layers and tags of physics.json, from the content
/// folder.
WeaponContent LoadWeaponContent(const std::filesystem::path& contentDir);

}  // namespace ts
