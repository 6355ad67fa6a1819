#pragma once
// Pilots: the source of the hero's input. The person (keyboard, mouse, touch, gamepad
// through the battle screen's controls), nobody, or a program that plays like a fair
// player. Every pilot drives the hero through the same fields a person's controls write
// (`joystickDir`, StartShooting/StopShooting), so the game never knows which one it is.
#include <optional>
#include <string>
#include <string_view>

#include "platform/engine.h"

namespace ts {

enum class PilotKind { Keyboard, Idle, Bot };

std::optional<PilotKind> ParsePilot(std::string_view name);
const char* PilotName(PilotKind kind);

/// Sets the pilot up in the running battle scene (after it has loaded). Keyboard: the
/// scene's controls as they are. Idle: the attack area does not start the shooting (the
/// keys and joysticks stay, so a script still drives the hero). Bot: a BotPilot object
/// (its decisions draw on their own random source seeded with `seed`).
void InstallPilot(Engine& engine, PilotKind kind, uint64_t seed);

}  // namespace ts
