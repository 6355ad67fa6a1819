#pragma once
// The authored skills ("skills/skills.json"): every skill a tank may name, with what
// its button and the garage show, its cooldown, its aiming kind, its sound and its own
// numbers and effects; the skill effects; the decoy; the skill buttons' layout. Skills
// of kinds not built yet are listed too, so a tank naming one is not a typo: its slot
// stays empty (logged once). A skill marked "isEnemy" is one a boss carries. Every problem is a ContentError naming file and JSON path.
// skill_builders.h makes the templates and the skill components from these records.
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "battle/core/battle_content.h"
#include "content/json_reader.h"

namespace ts {

struct SkillDef {
  std::string name;    // what tanks and hero templates name
  std::string kind;    // the skill class
  bool built = false;  // the kind exists in this build
  std::string title, description, icon, iconLarge, telegraphSprite;
  float cooldown = 1;
  int typeActivate = 0;  // TypeActivateSkill
  std::string sound;
  float soundVolume = 1;
  /// The kind's own numbers and effect names, checked at load.
  std::map<std::string, float> numbers;
  std::map<std::string, std::string> effects;
  /// Projectile templates of data/weapons (mines, missiles), by key; checked against the
  /// weapons by CheckHeroSkills.
  std::map<std::string, std::string> projectiles;
  /// Built-in sounds of the kind's own objects (a run's blast, a wave, a charge's impact).
  std::map<std::string, std::string> sounds;
  /// Fired by an enemy's own logic (a boss): its looks take the enemy side.
  bool isEnemy = false;
  bool hasColor = false;  // material colour (double damage)
  Color color = Color::white();
};

struct SkillButtonsDef {
  float size = 130;                                  // canvas units
  std::vector<Vector2> positions{{-330, 150}, {-170, 270}};  // from the bottom-right corner
  float telegraphScale = 10;                         // world units of a full drag
  Color buttonColor = Color(0.1f, 0.14f, 0.2f, 0.75f);
  Color shadeColor = Color(0, 0, 0, 0.6f);
  Color arrowColor = Color(0.4f, 0.85f, 1, 0.8f);
  Color areaColor = Color(1, 0.8f, 0.3f, 0.8f);
};

/// What a shield effect adds to its emitters: a ring on the ground, and the effect shown
/// where shots touch the bubble.
struct ShieldLook {
  float ringSize = 0;  // 0: no ring
  Color ringColor = Color::white();
  std::string hexes;   // an effect of the library, or ""
};

struct SkillLibrary {
  std::string file;
  std::vector<SkillDef> skills;
  std::map<std::string, BattleEffectDef> effects;
  std::map<std::string, ShieldLook> shieldLooks;  // by effect name
  float decoySpeed = 6;
  SkillButtonsDef buttons;
  const SkillDef* Find(const std::string& name) const;
};

SkillLibrary ParseSkillLibrary(const JsonNode& root);
SkillLibrary LoadSkillLibrary(const std::filesystem::path& contentDir);
/// Every skill kind content may name (built or not), in the order of the lists.
std::vector<std::string> SkillKinds();
/// The skill library and heroes.json together: every skill a hero names must be listed;
/// the projectiles the skills name must be in data/weapons.
void CheckHeroSkills(const std::filesystem::path& contentDir);

}  // namespace ts
