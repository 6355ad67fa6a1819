#pragma once
// The wave spawner of a level built from its authored record (wave_content.h).
#include "battle/waves/wave_content.h"
#include "platform/engine.h"

namespace ts {

class SuperWaveSpawner;

/// Builds the spawner (with one child object per preset) into the scene being built.
/// Enemy and effect templates are looked up by id; they must be built already.
SuperWaveSpawner* BuildWaveSpawner(Engine& engine, const WaveSpawnerDef& def);

}  // namespace ts
