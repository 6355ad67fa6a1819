#pragma once
// The bot pilot's thumb on the skill buttons: it presses a ready button when a player
// would (repair when hurt, a pulse into a group, a jump away from a crowd, a shield or
// a rage when the fight gets close), through the same press-drag-release a finger
// makes. Like the bot's driving it reads only what is on screen.
#include <optional>
#include <vector>

#include "platform/engine.h"

namespace ts {

class BaseSkill;
class ButtonSkill;
class HeroTank;

/// How a layer above the skills tells the bot when to fire the skills it adds: nullopt
/// for a skill it does not know, else whether to fire it now (with `aim` filled in).
using BotSkillWish = std::optional<bool> (*)(const BaseSkill& skill, HeroTank& hero, Vector2& aim);
/// Registering the same function again changes nothing. Code, not battle state.
void RegisterBotSkillWish(BotSkillWish wish);

class BotSkillUser : public Behaviour<BotSkillUser> {
 public:
  Vector2 viewHalfExtents{21, 12};
  float decisionInterval = 0.25f;
  /// Presses made (for tests).
  int presses = 0;

  void Update() override;
  /// Whether and where to fire `b` now; `aim` gets the finger vector.
  bool Wants(const ButtonSkill& b, HeroTank& hero, Vector2& aim) const;

 private:
  float nextDecision_ = 0;
};

}  // namespace ts
