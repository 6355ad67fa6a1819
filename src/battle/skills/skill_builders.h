#pragma once
// What the skill library (skill_content.h) becomes in the engine: the skill effect and
// decoy templates, and the skill components a hero carries.
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "battle/skills/skill_content.h"
#include "platform/engine.h"

namespace ts {

class BaseSkill;
class HeroTank;

/// Builds the skill effect and decoy templates and makes the library the one hero
/// templates take their skills from.
void BuildSkillTemplates(Engine& engine, const SkillLibrary& library);
/// LoadSkillLibrary then BuildSkillTemplates.
void LoadSkillTemplates(Engine& engine, const std::filesystem::path& contentDir);
/// The library of the last BuildSkillTemplates, or nullptr.
const SkillLibrary* ActiveSkillLibrary();

/// A skill component made from its definition on `obj`; nullptr for a kind not built.
BaseSkill* AddSkill(GameObject& obj, const SkillDef& def);

/// Makes the component of one skill kind on `obj` from its definition (AddSkill fills in
/// what every skill shares afterwards); nullptr when it cannot.
using SkillFactory = BaseSkill* (*)(GameObject& obj, const SkillDef& def);
/// How the layers above the skills (the summoned allies) add their kinds: AddSkill asks
/// the factory of a kind it does not make itself. Registering a kind again replaces its
/// factory. The factories are code, not battle state, so they outlive engines.
void RegisterSkillFactory(const std::string& kind, SkillFactory factory);
/// Fills the hero's two slots from the active library; a skill not built (or no
/// library) leaves its slot empty and is logged once per name in `reported`.
void AttachHeroSkills(HeroTank& hero, const std::vector<std::string>& names, std::set<std::string>& reported);

}  // namespace ts
