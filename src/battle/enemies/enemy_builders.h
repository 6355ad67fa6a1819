#pragma once
// The enemy templates built from their authored records (enemy_content.h): body,
// agent, tank model, turret, gun and the kind's component, registered under the id.
#include <vector>

#include "battle/enemies/enemy_content.h"
#include "platform/engine.h"

namespace ts {

/// Builds the template and registers it under its id. The projectile must already be a
/// registered template (its component is the enemy's `bulletPrefab`).
GameObject* BuildEnemyTemplate(Engine& engine, const EnemyDef& def);
/// Builds every template (the weapon templates must be built already).
void BuildEnemyTemplates(Engine& engine, const std::vector<EnemyDef>& defs);

}  // namespace ts
