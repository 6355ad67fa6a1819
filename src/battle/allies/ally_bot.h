#pragma once
// When the bot pilot calls its allies: the turret once an enemy is near enough for the
// turret to reach, the drones once one is in their range of the hero. Registered with
// the bot's skill thumb (skills/skill_bot.h) by RegisterAllySkills.
#include <optional>

#include "platform/vector.h"

namespace ts {

class BaseSkill;
class HeroTank;

std::optional<bool> AllySkillWish(const BaseSkill& skill, HeroTank& hero, Vector2& aim);

}  // namespace ts
