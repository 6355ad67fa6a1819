#pragma once
// One battle: from the level chosen (the main menu's battle button, a restart, a command
// that starts a level) to the next such start. A battle may span several loads of its
// level scene (a continuation after the hero's death resumes at the wave where it fell),
// so what it carries across them lives in the engine, scoped to the battle:
//
//   static inline BattleValue<int> killedEnemies{0};
//
// Everything else a scene sets up itself when it starts, and lives in the engine with an
// engine-wide scope (EngineValue, EngineSlot). A new engine starts with all of it fresh.
#include "platform/engine.h"

namespace ts {

/// The scope of per-battle state (see Engine::ResetStates).
struct BattleScope {};

template <class T>
using BattleValue = EngineValue<T, BattleScope>;

/// Begins a battle: every per-battle value returns to its initial value. The one call
/// for it; call before the level's scenes start.
inline void BeginBattle(Engine& engine) { engine.ResetStates<BattleScope>(); }

}  // namespace ts
