#pragma once
// The built weapon templates, looked up by the ids of data/weapons/*.json.
//
//   LoadWeaponTemplates(engine, ContentDir());          // once, at content load
//   BaseBullet* shell = FindProjectileTemplate("EnemyShell");
//   BaseBullet* b = Instantiate(*shell, muzzle.position(), muzzle.rotation());
//   b->damage = myDamage;                                // the spawner sets damage
//   BaseGun* gun = MountGun("TripleCannon", heroObject); // a live gun on the hero
//
// Every template is also registered with the engine as "Weapon/<id>", so
// Engine::GetTemplate finds it too. Templates live as long as the engine (they survive
// scene loads) and must not be changed by a battle except where the game says so (an
// enemy may write a projectile template's damage).
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "battle/weapons/base_bullet.h"
#include "battle/weapons/base_gun.h"
#include "battle/weapons/weapon_content.h"
#include "platform/engine.h"

namespace ts {

/// Builds a template for every effect, projectile and gun of `content` and registers
/// them. Building twice replaces the registrations with new templates.
void BuildWeaponTemplates(Engine& engine, const WeaponContent& content);
/// Loads data/weapons/*.json from the content folder and builds the templates; throws
/// ContentError (file and JSON path) on a broken file, building nothing.
void LoadWeaponTemplates(Engine& engine, const std::filesystem::path& contentDir);
/// True once the running engine has weapon templates.
bool WeaponTemplatesLoaded();

/// Templates of the running engine by id; nullptr for an unknown id.
BaseBullet* FindProjectileTemplate(std::string_view id);
BaseGun* FindGunTemplate(std::string_view id);
GameObject* FindEffectTemplate(std::string_view id);
/// The ids built, sorted.
std::vector<std::string> ProjectileTemplateIds();
std::vector<std::string> GunTemplateIds();
std::vector<std::string> EffectTemplateIds();

/// A live copy of the gun template `id` as a child object of `holder` (named "Gun"),
/// or nullptr for an unknown id. The gun finds the hero's numbers up its hierarchy.
BaseGun* MountGun(std::string_view id, GameObject& holder);
/// The same gun as a component copied onto `holder` itself (for a template that keeps
/// its gun beside the tank's own components).
BaseGun* AddGunCopy(const BaseGun& gunTemplate, GameObject& holder);

/// The engine template name of a weapon id ("Weapon/<id>").
std::string WeaponTemplateName(std::string_view id);

}  // namespace ts
