/*
 * Finds skills by a linear scan over their ids and works out which rank opens next for the tank
 * selected in the garage.
 */
#include "profile/passive_skills_manager.h"

#include "platform/singleton.h"
#include "profile/player_manager.h"

namespace ts {


void PassiveSkillsManager::Awake() { ClaimPersistentInstance(instance, *this); }

void PassiveSkillsManager::OnDestroy() { ReleaseInstance(instance, *this); }

const PassiveSkill* PassiveSkillsManager::GetPassiveSkill(const std::string& id, int /*rank*/) const {
  for (const auto& s : passiveSkills)
    if (s.id == id) return &s;
  return nullptr;
}

int32_t PassiveSkillsManager::GetNextLevelOpened(const std::string& skillId) const {
  const PassiveSkill* s = GetPassiveSkill(skillId);
  return s ? GetNextLevelOpened(*s) : 0;
}

int32_t PassiveSkillsManager::GetNextLevelOpened(const PassiveSkill& skill) const {
  // Stays 0 without a player manager, a selection or saved data, so the first rank with a positive
  // levelOpened is returned.
  int32_t level = 0;
  if (PlayerManager* pm = PlayerManager::instance) {
    const auto& sel = pm->garage.selectedGarageTankId;
    if (sel)
      if (const TankSavedData* d = pm->GetTankData(*sel)) level = d->level;
  }
  // Relies on ranks in ascending order: with 3, 6, 9 and level 6, it returns 9.
  for (const auto& r : skill.ranks)
    if (r.levelOpened > level) return r.levelOpened;
  return 0;
}

}  // namespace ts
