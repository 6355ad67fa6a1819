#pragma once
// The enemy templates built from their authored records (enemy_content.h): body,
// agent, tank model, turret, gun and the kind's component, registered under the id.
#include <functional>
#include <vector>

#include "battle/enemies/enemy_content.h"
#include "platform/engine.h"

namespace ts {

class EnemyTank;
struct TankParts;

/// Adds the kind's component (and its own parts) to a template's root for the kinds a
/// higher layer supplies (the bosses). `parts` is the tank model already built on it.
using EnemyKindBuilder = std::function<EnemyTank*(Engine&, GameObject& root, const TankParts& parts, const EnemyDef&)>;
/// Registers (or replaces) the builder of `kind`.
void RegisterEnemyKindBuilder(EnemyKind kind, EnemyKindBuilder builder);

/// Builds the template and registers it under its id. The projectile must already be a
/// registered template (its component is the enemy's `bulletPrefab`). A kind without a
/// builder (a registered one, for the kinds of higher layers) is logged and gives nullptr.
GameObject* BuildEnemyTemplate(Engine& engine, const EnemyDef& def);
/// Builds every template (the weapon templates must be built already).
void BuildEnemyTemplates(Engine& engine, const std::vector<EnemyDef>& defs);

}  // namespace ts
