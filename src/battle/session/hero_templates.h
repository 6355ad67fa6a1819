#pragma once
// The hero tank templates ("heroes.json"): one per catalogue tank, registered under the
// catalogue's template name (TankInfo::prefab). Each names its gun (a weapon template
// id) and its two skills, and carries its numbers, body and procedural model.
//
// Template layout: root (named after the template) -> "Tank" (layer "Hero", tag "Hero":
// HeroTank, HeroParams, Rigidbody, BoxCollider, the gun, the hull model) and
// "TurretPivot" (the turret model with the gun mount and the muzzle), which the hull
// places on itself every frame.
#include <filesystem>
#include <string>
#include <vector>

#include "content/json_reader.h"
#include "content/tank_model.h"
#include "platform/engine.h"
#include "profile/profile_content.h"

namespace ts {

struct HeroTemplateDef {
  std::string tankId;
  std::string templateName;  // from the catalogue
  std::string gun;           // weapon template id
  std::vector<std::string> skills;  // two skill names
  // HeroParams
  float startMoveSpeed = 7.5f;
  float maxEnergy = 200;
  float currentEnergy = 100;
  float energyRecoveryInSecond = 100;
  float koefCriticalDamage = 1.5f;
  float attackSpeed = 1;
  int health = 50;
  // HeroTank / AutoAim / BaseTank
  float tankRotationSpeed = 360;
  float turretRotationSpeed = 360;
  int autoAimRadius = 20;
  float targetRefreshRate = 0.3f;
  // Body
  Vector3 colliderSize{2.1f, 1.1f, 2.8f};
  Vector3 colliderCenter{0, 0.55f, 0};
  float mass = 20;
  float drag = 8;
  float angularDrag = 10;
  TankLook look;
};

struct HeroTemplates {
  std::string file;
  std::vector<HeroTemplateDef> heroes;
  const HeroTemplateDef* Find(const std::string& tankId) const;
};

/// `catalogue`: every tank must have exactly one hero and every hero a tank; `knownGuns`:
/// the weapon template ids a hero may name (empty: any name is accepted).
HeroTemplates ParseHeroTemplates(const JsonNode& root, const TankCatalogue& catalogue,
                                 const std::vector<std::string>& knownGuns);
HeroTemplates LoadHeroTemplates(const std::filesystem::path& contentDir, const TankCatalogue& catalogue,
                                const std::vector<std::string>& knownGuns);

/// heroes.json checked against tanks.json and the guns of data/weapons.
HeroTemplates LoadHeroTemplates(const std::filesystem::path& contentDir);

/// Builds and registers every hero template. The gun is mounted from the weapon
/// templates; a gun that is not built is logged and left out. A skill that is not
/// built leaves its slot empty and is logged once per name.
void BuildHeroTemplates(Engine& engine, const HeroTemplates& heroes);
GameObject* BuildHeroTemplate(Engine& engine, const HeroTemplateDef& def);

}  // namespace ts
