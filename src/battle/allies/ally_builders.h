#pragma once
// The summoned allies in the engine: the turret and laser-drone templates and the skill
// components that set them down, made from their skill definitions (skill_content.h).
#include <string>

#include "battle/skills/skill_content.h"
#include "platform/engine.h"

namespace ts {

class BaseSkill;

/// Lets AddSkill (skills/skill_builders.h) make "TurretSkill" and "LaserDronesSkill".
/// Idempotent; the hero templates call it before they attach skills.
void RegisterAllySkills();

/// The ally templates of one skill definition, registered under the skill's name
/// ("Ally/Turret/<name>", "Ally/LaserDroneSquadron/<name>", "Ally/LaserDrone/<name>").
GameObject* BuildTurretTemplate(Engine& engine, const SkillDef& def);
GameObject* BuildDroneSquadronTemplate(Engine& engine, const SkillDef& def);

}  // namespace ts
