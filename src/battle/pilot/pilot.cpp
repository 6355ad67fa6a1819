/*
 * Maps pilot names to kinds and back, and sets up a loaded battle for a pilot other than the
 * keyboard by disabling the attack areas and, for the bot, creating one object that holds its
 * components.
 */
#include "battle/pilot/pilot.h"

#include "battle/hero/aim_attack.h"
#include "battle/pilot/bot_pilot.h"
#include "battle/skills/skill_bot.h"

namespace ts {

std::optional<PilotKind> ParsePilot(std::string_view name) {
  if (name == "keyboard") return PilotKind::Keyboard;
  if (name == "idle") return PilotKind::Idle;
  if (name == "bot") return PilotKind::Bot;
  return std::nullopt;
}

const char* PilotName(PilotKind kind) {
  switch (kind) {
    case PilotKind::Keyboard: return "keyboard";
    case PilotKind::Idle: return "idle";
    case PilotKind::Bot: return "bot";
  }
  return "?";
}

void InstallPilot(Engine& engine, PilotKind kind, uint64_t seed) {
  if (kind == PilotKind::Keyboard) return;
  // Nobody holds the attack area: it must not start the shooting by itself.
  for (AimAttack* a : engine.FindObjectsOfType<AimAttack>(true)) a->SetEnabled(false);
  if (kind == PilotKind::Bot) {
    auto* bot = engine.CreateObject("BotPilot")->AddComponent<BotPilot>();
    // The seed has to be set before BotPilot::Start runs, since Start passes it to the random
    // source once.
    bot->seed = seed;
    bot->gameObject().AddComponent<BotSkillUser>();
  }
}

}  // namespace ts
