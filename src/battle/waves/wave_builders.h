#pragma once
// The wave spawner of a level built from its authored record (wave_content.h).
#include <string>

#include "battle/waves/wave_content.h"
#include "platform/engine.h"

namespace ts {

class SuperWaveSpawner;

/// Builds the spawner (with one child object per preset) into the scene being built.
/// Enemy and effect templates are looked up by id; they must be built already.
SuperWaveSpawner* BuildWaveSpawner(Engine& engine, const WaveSpawnerDef& def);

}  // namespace ts

namespace ts {

struct PowerWavesDef;
struct LevelSpawnersDef;
class WavesManager;

/// The power-based generator of a level: its catalogue (EnemiesManager) and its wave
/// manager, into the scene being built. Enemy templates must be built already.
WavesManager* BuildPowerWaves(Engine& engine, const PowerWavesDef& def);
/// A level's respawn points, timetable spawner, respawn spawners and bonus spots; with
/// `timetableWins` the timetable spawner ends the level (a survival level).
void BuildLevelSpawners(Engine& engine, const LevelSpawnersDef& def, const std::string& nameScene, bool timetableWins);

}  // namespace ts
