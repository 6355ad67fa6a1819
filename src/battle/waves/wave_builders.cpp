/*
 * Turns parsed level records into objects of the scene being built, copying the authored numbers
 * and resolving enemy and effect ids to templates on the way. Lookups happen while building, so
 * templates have to exist first; an enemy id that finds none is logged and building goes on with a
 * null reference. The builders do not call each other, but they meet in the scene: the manager
 * from BuildPowerWaves spawns at the NewRespawnEnemies points that BuildLevelSpawners places,
 * looking them up by type at each wave start. Authored ground points are two-dimensional, and
 * their y becomes the world z.
 */
#include "battle/waves/wave_builders.h"

#include <algorithm>

#include "battle/enemies/enemy_tank.h"
#include "battle/waves/scripted_spawners.h"
#include "battle/waves/spawner_content.h"
#include "battle/waves/super_wave_spawner.h"
#include "battle/waves/waves_manager.h"
#include "battle/weapons/weapon_catalogue.h"
#include "platform/log.h"
#include "platform/physics/collider.h"
#include "platform/physics/layers.h"

namespace ts {

// The spawner's object is the parent of one child per preset, and each wave holds pointers to its
// presets. The numbers are copied unchecked, since ParseWaveSpawner has already bounded them; a
// record made in code has to respect the same limits.
SuperWaveSpawner* BuildWaveSpawner(Engine& engine, const WaveSpawnerDef& def) {
  GameObject* obj = engine.CreateObject("SuperWaveSpawner");
  auto* s = obj->AddComponent<SuperWaveSpawner>();
  s->canCallWin = def.canCallWin;
  s->startOnTrigger = def.startOnTrigger;
  s->spawnArea = static_cast<uint8_t>(def.spawnArea);
  s->percentageDropChest1 = def.percentageDropChest1;
  s->numberWaveAccessDropChest1 = def.numberWaveAccessDropChest1;
  if (!def.spawnFX.empty()) s->spawnFX = FindEffectTemplate(def.spawnFX);
  if (def.startOnTrigger) {
    obj->transform().SetPosition({def.triggerCenter.x, 0, def.triggerCenter.y});
    // A sensor for the hero alone, on the layer of the pickups: shots and sight lines cross it.
    obj->SetLayer(std::max(0, LayerMask::NameToLayer("Pickups")));
    auto* box = obj->AddComponent<BoxCollider>();
    box->SetIsTrigger(true);
    // The box is 4 high and centred 2 above the object, so it spans heights 0 to 4. A trigger size
    // of 6 by 8 at centre (10, 20) covers x 7 to 13 and z 16 to 24.
    box->SetSize({def.triggerSize.x, 4, def.triggerSize.y});
    box->SetCenter({0, 2, 0});
  }
  for (size_t w = 0; w < def.waves.size(); ++w) {
    WavesRandomizerContainer wave;
    wave.waveDuration = def.waves[w].waveDuration;
    for (const WavePresetDef& p : def.waves[w].presets) {
      auto* preset = engine.CreateObject(p.name, &obj->transform())->AddComponent<WavePreset>();
      for (const PresetGroupDef& g : p.groups) {
        PresetGroup group;
        group.groupSpawnPauseTime = g.groupSpawnPauseTime;
        for (const PresetSlotDef& slot : g.slots) {
          GameObject* t = engine.GetTemplate(slot.tank);
          EnemyTank* tank = t ? t->GetComponent<EnemyTank>() : nullptr;
          if (!tank) Log::Error("wave spawner: no enemy template " + slot.tank);
          // The slot is added even when its template was not found, with a null tank, so the group
          // keeps as many slots as the record.
          group.presetGroup.push_back({tank, slot.count});
        }
        preset->presetGroups.push_back(std::move(group));
      }
      // Has to follow the loop above, when the last group is in. The waveWeight of the record is
      // not carried over to the component.
      preset->RecomputeWeight();
      wave.randomWavesContainer.push_back(preset);
    }
    s->waves.push_back(std::move(wave));
  }
  return s;
}

}  // namespace ts

// ------------------------------------------------------------------ other spawners

namespace ts {

namespace {
// An empty id means "no enemy" and gives null without a log line. An unknown id, or a template
// without an EnemyTank, is logged and gives null too, so callers must accept null.
EnemyTank* EnemyTemplate(Engine& engine, const std::string& id) {
  GameObject* t = id.empty() ? nullptr : engine.GetTemplate(id);
  EnemyTank* tank = t ? t->GetComponent<EnemyTank>() : nullptr;
  if (!id.empty() && !tank) Log::Error("spawner: no enemy template " + id);
  return tank;
}
}  // namespace

// Catalogue and manager share one object. The text and animator that announce a wave are not set
// here, and the manager skips them while they are null.
WavesManager* BuildPowerWaves(Engine& engine, const PowerWavesDef& def) {
  GameObject* obj = engine.CreateObject("WavesManager");
  auto* catalogue = obj->AddComponent<EnemiesManager>();
  for (const PowerEnemyDef& e : def.enemies) {
    EnemyInfo info = e.info;
    // The record's info comes without its template, which is filled in here. An entry left with a
    // null prefab can still be drawn for a wave; AddEnemy then logs a warning and spawns nothing
    // for it.
    info.prefab = EnemyTemplate(engine, e.prefab);
    catalogue->enemies.push_back(std::move(info));
  }
  auto* w = obj->AddComponent<WavesManager>();
  w->powerLevels = def.powerLevels;
  w->constUpPowerWave = def.constUpPowerWave;
  w->delayNextWaveAfterLastEnemySpawn = def.delayNextWaveAfterLastEnemySpawn;
  w->delayNextWaveAfterLastEnemyDead = def.delayNextWaveAfterLastEnemyDead;
  w->intervalBetweenTanks = def.intervalBetweenTanks;
  return w;
}

// Each list may be empty and the timetable absent, in which case nothing is built for that part.
void BuildLevelSpawners(Engine& engine, const LevelSpawnersDef& def, const std::string& nameScene, bool timetableWins) {
  for (size_t i = 0; i < def.respawns.size(); ++i) {
    const RespawnPointDef& r = def.respawns[i];
    GameObject* p = engine.CreateObject("NewRespawnEnemies" + std::to_string(i));
    p->transform().SetPosition({r.at.x, 0, r.at.y});
    auto* point = p->AddComponent<NewRespawnEnemies>();
    // Without a target the reference stays null, and GetMoveToPosition answers with the point's
    // own position.
    if (r.hasMoveTo) {
      GameObject* to = engine.CreateObject("MoveTo", &p->transform());
      to->transform().SetPosition({r.moveTo.x, 0, r.moveTo.y});
      point->moveToPosition = &to->transform();
    }
  }
  if (def.timetable) {
    const TimetableDef& t = *def.timetable;
    GameObject* obj = engine.CreateObject(t.kind);
    // Just this exact kind selects the special spawner; other text falls back to the plain one,
    // though the object is still named after it. Both are handled through the base pointer from
    // here on.
    tankSpawner* s = t.kind == "TankSpawnerTevrin" ? obj->AddComponent<TankSpawnerTevrin>() : obj->AddComponent<tankSpawner>();
    s->canCallWin = timetableWins;
    if (!t.spawnFX.empty()) s->spawnFX = FindEffectTemplate(t.spawnFX);
    // The five separate fields are gathered into an array so that the list index can pick one.
    Ref<GameObject>* slots[] = {&s->enemy1, &s->enemy2, &s->enemy3, &s->enemy4, &s->enemy5};
    // Position matters: entry k fills field k + 1, and an entry without a template leaves its
    // field untouched instead of shifting the rest. A list of A, empty, C sets enemy1 and enemy3.
    // Entries after the fifth are ignored.
    for (size_t k = 0; k < 5 && k < t.enemies.size(); ++k)
      if (EnemyTank* e = EnemyTemplate(engine, t.enemies[k])) *slots[k] = &e->gameObject();
  }
  for (size_t i = 0; i < def.respawnEnemies.size(); ++i) {
    const RespawnEnemiesDef& r = def.respawnEnemies[i];
    GameObject* obj = engine.CreateObject("RespawnEnemies" + std::to_string(i));
    auto* s = obj->AddComponent<RespawnEnemies>();
    s->enemyPrefab = EnemyTemplate(engine, r.enemy);
    s->durationTimeRespawn = r.durationTimeRespawn;
    for (size_t k = 0; k < r.points.size(); ++k) {
      GameObject* p = engine.CreateObject("Point" + std::to_string(k), &obj->transform());
      p->transform().SetPosition({r.points[k].x, 0, r.points[k].y});
      // The point's marker: a respawn point without one is reported when used.
      engine.CreateObject("Marker", &p->transform());
    }
  }
  for (size_t i = 0; i < def.bonusSpots.size(); ++i) {
    const BonusSpotDef& b = def.bonusSpots[i];
    GameObject* obj = engine.CreateObject("InfiniteBonusSpawner" + std::to_string(i));
    obj->transform().SetPosition({b.at.x, 0, b.at.y});
    auto* s = obj->AddComponent<InfiniteBonusSpawner>();
    s->spawnDelay = b.spawnDelay;
    s->bonusKind = b.bonus;
    s->sceneName = nameScene;
  }
}

}  // namespace ts
