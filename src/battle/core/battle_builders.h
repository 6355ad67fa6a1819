#pragma once
// What the battle's authored records become in the engine: particle systems and effect
// templates of emitters, and the battle-wide templates (floating damage texts, the
// flame, EMP and death effects). The records are read in battle_content.h and
// content/emitter_content.h.
#include <string>

#include "battle/core/battle_content.h"
#include "content/emitter_content.h"
#include "platform/engine.h"
#include "platform/render/effects.h"

namespace ts {

/// Sets every value of `ps` from the emitter (its local offset and rotation are the
/// host object's). The particle cap fits the emitter: every burst of the particles' life
/// and the rate over one cycle (or over a lifetime, looping).
void FillParticleSystem(ParticleSystem& ps, const EmitterDef& e);

/// A template of particle emitters under one root.
GameObject* BuildEffectTemplate(Engine& engine, const std::string& name, const BattleEffectDef& def);

/// Builds and registers the templates of battle_content.h (again on every call: the
/// latest wins).
void BuildBattleTemplates(Engine& engine, const BattleContent& content);

}  // namespace ts
