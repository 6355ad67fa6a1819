/*
 * Gates a skill's use, runs its work and keeps the hero's tallies for reports. The hero's path
 * checks readiness, does the work, counts it and schedules the return of readiness; an enemy's
 * path does the work and raises the skill's own counter alone. The tallies live in the running
 * engine's state, so they are shared by all skills of that engine, and the report functions read
 * them without needing an engine.
 */
#include "battle/skills/base_skill.h"

#include "battle/core/game_manager.h"
#include "battle/enemies/enemy_tank.h"
#include "battle/hero/hero_params.h"
#include "battle/hero/hero_tank.h"
#include "battle/weapons/weapon_links.h"

namespace ts {

namespace {
// The hero's skill activations in the running engine, for run reports.
struct HeroSkillUse {
  int activations = 0;
  std::map<std::string, int> byTitle;
  std::map<std::string, int> byName;
};
HeroSkillUse& Use() { return Engine::Get().State<HeroSkillUse>(); }
// Reading: none with no engine running.
const HeroSkillUse& Seen() {
  static const HeroSkillUse none;
  const Engine* e = Engine::Current();
  const HeroSkillUse* use = e ? e->FindState<HeroSkillUse>() : nullptr;
  return use ? *use : none;
}
}  // namespace

const std::map<std::string, int>& HeroSkillActivationsByTitle() { return Seen().byTitle; }
const std::map<std::string, int>& HeroSkillActivationsByName() { return Seen().byName; }

std::string SkillUsesResultKey() {
  std::string out;
  for (const auto& [name, n] : Seen().byName) out += (out.empty() ? "" : ",") + name + ":" + std::to_string(n);
  return " skill_uses=" + (out.empty() ? std::string("none") : out);
}

int HeroSkillActivations() { return Seen().activations; }
void ResetHeroSkillActivations() { Use() = {}; }

bool BaseSkill::Activate(Vector2 distance2) {
  const Vector3 distance(distance2.x, 0, distance2.y);
  if (isEnemy) {
    SkillMain(distance);
    ++activations;
    return true;
  }
  if (!isReady || !GameManager::isHeroAlive) return false;
  // A call left over from an earlier use would otherwise end the new cooldown too soon.
  CancelInvoke("ReadyToUse");
  SkillMain(distance);
  ++activations;
  HeroSkillUse& use = Use();
  ++use.activations;
  ++use.byTitle[title];
  // Skills made in code have no content name, so they are counted under their title.
  ++use.byName[skillName.empty() ? title : skillName];
  // Set after the skill's work, so a ResetCooldown made inside SkillMain does not survive this
  // use.
  isReady = false;
  Invoke("ReadyToUse", cooldown, [this] { ReadyToUse(); });
  return true;
}

void BaseSkill::SkillMain(Vector3 /*distance*/) {}

void BaseSkill::ReadyToUse() { isReady = true; }

void BaseSkill::ResetCooldown() {
  // Without this the pending call would still fire later, possibly in the middle of the next
  // cooldown.
  CancelInvoke("ReadyToUse");
  ReadyToUse();
}

BaseTank* BaseSkill::Owner() const {
  // A skill sits on its tank's object, or below it (a boss keeps its skills on a child).
  BaseTank* tank = gameObject().GetComponent<BaseTank>();
  if (!tank) tank = gameObject().GetComponentInParent<BaseTank>();
  if (tank && !gameObject().engine().IsDestroyPending(*tank)) return tank;
  return nullptr;
}

HeroTank* BaseSkill::HeroOwner() const { return dynamic_cast<HeroTank*>(Owner()); }

EnemyTank* BaseSkill::EnemyOwner() const { return dynamic_cast<EnemyTank*>(Owner()); }

HeroParams* BaseSkill::OwnerParams() const {
  HeroTank* hero = HeroOwner();
  if (!hero) return nullptr;
  // The tank's own link comes first; the lookup on the skill's object is the fallback.
  if (hero->heroParams) return hero->heroParams.get();
  return gameObject().GetComponent<HeroParams>();
}

void BaseSkill::PlaySkillSound() const {
  if (skillSound) PlayWeaponSound(skillSound, soundVolume);
}

}  // namespace ts
