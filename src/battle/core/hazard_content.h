#pragma once
// The authored numbers of the battlefield's debris and hazards ("battle.json", key
// "hazards"): the wreck a destroyed tank leaves, the crew figure thrown out of it, the
// fire trap and the destructible wall. Levels place traps and walls by the template
// names below (arena "pieces", listed in level_pieces.json).
#include <vector>

#include "content/emitter_content.h"
#include "content/json_reader.h"
#include "platform/color.h"
#include "platform/vector.h"

namespace ts {

struct WreckDef {
  int turretExplodeProbability = 35;      // percent
  Vector2 explosionForceRandomRange{6, 9}; // velocity change of a blown-off turret
  float DisappearTime = 3;                 // seconds until the pieces stop colliding
  float sinkLifetime = 2.5f;               // seconds the pieces sink before they go
  Color color = Color::Hex(0x2d2a27);      // burnt steel
  Color accent = Color::Hex(0x4a3b30);
};

struct RagdollDef {
  float lifetime = 4;
  float mass = 1;
  Color skin = Color::Hex(0xd8a47f);
  Color suit = Color::Hex(0x4b5d3a);
};

struct FireTrapDef {
  float duration = 3, warning = 1.2f, pause = 4;
  float dotDuration = 3, dotInterval = 0.5f;
  int dotDps = 6;
  Vector3 size{3, 1.5f, 3};  // the flame volume
  /// The flames: the first emitter alone is the warning, all of them the burn. Empty:
  /// the built-in flames.
  std::vector<EmitterDef> flames;
  Color plateColor = Color::Hex(0x3a3330);
};

struct DestroyableWallDef {
  int health = 100;
  Vector3 size{6, 2.4f, 1};
  Color color = Color::Hex(0x9a7b5c);
};

struct HazardsDef {
  WreckDef wreck;
  RagdollDef ragdoll;
  FireTrapDef fireTrap;
  DestroyableWallDef wall;
};

HazardsDef ParseHazards(const JsonNode& node);

/// Template names (the crew figure's is the one tanks.json names).
inline constexpr const char* kPellickRagdollTemplate = "PellickRagdoll";
inline constexpr const char* kFireTrapTemplate = "FireTrap";
inline constexpr const char* kDestroyableWallTemplate = "DestroyableWall";

}  // namespace ts
