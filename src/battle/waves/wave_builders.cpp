#include "battle/waves/wave_builders.h"

#include <algorithm>

#include "battle/enemies/enemy_tank.h"
#include "battle/waves/super_wave_spawner.h"
#include "battle/weapons/weapon_catalogue.h"
#include "platform/log.h"
#include "platform/physics/collider.h"
#include "platform/physics/layers.h"

namespace ts {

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
          group.presetGroup.push_back({tank, slot.count});
        }
        preset->presetGroups.push_back(std::move(group));
      }
      preset->RecomputeWeight();
      wave.randomWavesContainer.push_back(preset);
    }
    s->waves.push_back(std::move(wave));
  }
  return s;
}

}  // namespace ts
