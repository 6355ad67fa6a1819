#pragma once
// The catalogue of passive skills shown in the garage. A long-lived singleton.
#include <string>
#include <vector>

#include "platform/engine.h"
#include "profile/tank_info.h"

namespace ts {

class PassiveSkillsManager : public Behaviour<PassiveSkillsManager> {
 public:
  static inline EngineSlot<PassiveSkillsManager> instance;

  std::vector<PassiveSkill> passiveSkills;

  void Awake() override;
  void OnDestroy() override;

  /// First skill with this id; `rank` is ignored.
  const PassiveSkill* GetPassiveSkill(const std::string& id, int rank = 0) const;
  /// The next rank's levelOpened for the first skill with this id; 0 when none.
  int32_t GetNextLevelOpened(const std::string& skillId) const;
  /// levelOpened of the first rank above the level of the tank selected in the garage;
  /// 0 when no rank is above it.
  int32_t GetNextLevelOpened(const PassiveSkill& skill) const;
};

}  // namespace ts
