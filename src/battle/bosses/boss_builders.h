#pragma once
// The boss kinds of this layer in the enemy templates: RegisterBossKinds adds their
// builders to the enemy templates' builder (enemies/enemy_builders.h). Call it before
// the enemy templates are built; the skill templates must be built first, as a boss
// takes its skills from the active skill library.
#include <string>
#include <vector>

#include "battle/enemies/enemy_content.h"

namespace ts {

/// Registers the builders of the boss kinds (idempotent).
void RegisterBossKinds();

/// The problems of the bosses' skill names against the skill library of `contentDir`:
/// one line per template that names a skill the library lacks or one of the wrong kind.
std::vector<std::string> CheckBossSkills(const std::vector<EnemyDef>& enemies, const std::filesystem::path& contentDir);

}  // namespace ts
