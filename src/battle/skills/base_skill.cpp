#include "battle/skills/base_skill.h"

#include "battle/core/game_manager.h"
#include "battle/hero/hero_params.h"
#include "battle/hero/hero_tank.h"
#include "battle/weapons/weapon_links.h"

namespace ts {

namespace {
// The hero's skill activations in the running engine, for run reports.
struct HeroSkillUse {
  int activations = 0;
  std::map<std::string, int> byTitle;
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
  CancelInvoke("ReadyToUse");
  SkillMain(distance);
  ++activations;
  HeroSkillUse& use = Use();
  ++use.activations;
  ++use.byTitle[title];
  isReady = false;
  Invoke("ReadyToUse", cooldown, [this] { ReadyToUse(); });
  return true;
}

void BaseSkill::SkillMain(Vector3 /*distance*/) {}

void BaseSkill::ReadyToUse() { isReady = true; }

void BaseSkill::ResetCooldown() {
  CancelInvoke("ReadyToUse");
  ReadyToUse();
}

HeroTank* BaseSkill::Owner() const {
  HeroTank* hero = gameObject().GetComponent<HeroTank>();
  if (hero && !gameObject().engine().IsDestroyPending(*hero)) return hero;
  return nullptr;
}

HeroParams* BaseSkill::OwnerParams() const {
  HeroTank* hero = Owner();
  if (!hero) return nullptr;
  if (hero->heroParams) return hero->heroParams.get();
  return gameObject().GetComponent<HeroParams>();
}

void BaseSkill::PlaySkillSound() const {
  if (skillSound) PlayWeaponSound(skillSound, soundVolume);
}

}  // namespace ts
