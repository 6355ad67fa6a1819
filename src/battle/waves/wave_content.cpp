/*
 * Reads the "waves" member of a level into a WaveSpawnerDef and checks it on the way, so that the
 * builder can copy the values without checks of its own. Parsing goes from waves to presets to
 * groups to slots, while weights and enemy counts are summed back up for the caps. A problem is
 * reported on the JSON node that caused it, and the code after a Fail call relies on that call not
 * returning.
 */
#include "battle/waves/wave_content.h"

#include <algorithm>


namespace ts {

// Presets of one wave are alternatives, so the largest counts and not their sum. Presets of 4 and
// 6 enemies followed by a wave with one preset of 3 give 6 + 3 = 9. No waves give 0.
int WaveSpawnerDef::MaxEnemies() const {
  int total = 0;
  for (const WaveDef& w : waves) {
    int most = 0;
    for (const WavePresetDef& p : w.presets) {
      int n = 0;
      for (const PresetGroupDef& g : p.groups)
        for (const PresetSlotDef& s : g.slots) n += s.count;
      most = std::max(most, n);
    }
    total += most;
  }
  return total;
}

WaveSpawnerDef ParseWaveSpawner(const JsonNode& node, const std::vector<EnemyDef>& enemies, const Arena& arena,
                                const std::vector<std::string>& effects) {
  node.AllowOnly({"canCallWin", "startOnTrigger", "trigger", "spawnArea", "spawnFX", "percentageDropChest1",
                  "numberWaveAccessDropChest1", "waves"});
  WaveSpawnerDef d;
  d.file = node.file();
  d.canCallWin = node.Bool("canCallWin", true);
  d.startOnTrigger = node.Bool("startOnTrigger", false);
  // A trigger is checked even when startOnTrigger is false; the builder then leaves it unused.
  if (auto t = node.Optional("trigger")) {
    t->AllowOnly({"center", "size"});
    d.triggerCenter = (*t)["center"].Vec2();
    d.triggerSize = (*t)["size"].Vec2();
    // Written as a negated "greater than" so that a NaN fails as well.
    if (!(d.triggerSize.x > 0.1f && d.triggerSize.y > 0.1f)) (*t)["size"].Fail("a size above 0.1 each way");
  } else if (d.startOnTrigger) {
    node.Fail("a \"trigger\" volume with \"startOnTrigger\"");
  }
  const std::string areaName = node.String("spawnArea", "Spawn");
  d.spawnArea = arena.AreaFromName(areaName);
  // The default area name has no node of its own, so an error about it is reported on the whole
  // spawner node.
  JsonNode areaNode = node.Has("spawnArea") ? node["spawnArea"] : node;
  // The builder stores the area in a uint8_t, where 256 would silently turn into 0.
  if (d.spawnArea < 0 || d.spawnArea > 255)
    areaNode.Fail("an area name of the arena '" + arena.name + "' (not '" + areaName + "')");
  // A known name is not enough: the arena must also contain at least one area marked with it, or
  // the enemies would have no place to appear.
  bool onArena = std::any_of(arena.areas.begin(), arena.areas.end(), [&](const ArenaArea& a) { return a.area == d.spawnArea; });
  if (!onArena)
    areaNode.Fail("a spawn area that the arena '" + arena.name + "' marks (it has no '" + areaName + "' area)");
  if (auto fx = node.Optional("spawnFX")) {
    d.spawnFX = fx->Name();
    if (std::find(effects.begin(), effects.end(), d.spawnFX) == effects.end())
      fx->Fail("an effect id of data/weapons/effects.json (not '" + d.spawnFX + "')");
  }
  // The fallbacks here and on the next line repeat the defaults of WaveSpawnerDef, so change them
  // together.
  d.percentageDropChest1 = node.Has("percentageDropChest1") ? node["percentageDropChest1"].Int(0, 100) : 10;
  d.numberWaveAccessDropChest1 = node.Has("numberWaveAccessDropChest1") ? node["numberWaveAccessDropChest1"].Int(1, 1000) : 3;

  JsonNode waves = node["waves"];
  if (!waves.isArray() || waves.size() == 0) waves.Fail("a non-empty array of waves (a level with none is won at once)");
  int levelEnemies = 0;
  for (const JsonNode& w : waves.Items()) {
    w.AllowOnly({"waveDuration", "randomWavesContainer"});
    WaveDef wave;
    wave.waveDuration = w["waveDuration"].Float(0, 3600);
    int heaviest = 0;
    JsonNode presets = w["randomWavesContainer"];
    if (!presets.isArray() || presets.size() == 0) presets.Fail("a non-empty array of presets (one is chosen per wave)");
    for (const JsonNode& p : presets.Items()) {
      p.AllowOnly({"name", "presetGroups"});
      WavePresetDef preset;
      preset.name = p["name"].Name();
      JsonNode groups = p["presetGroups"];
      if (!groups.isArray() || groups.size() == 0) groups.Fail("a non-empty array of groups");
      for (const JsonNode& g : groups.Items()) {
        g.AllowOnly({"groupSpawnPauseTime", "presetGroup"});
        PresetGroupDef group;
        group.groupSpawnPauseTime = g.Has("groupSpawnPauseTime") ? g["groupSpawnPauseTime"].Float(0, 3600) : 5;
        JsonNode slots = g["presetGroup"];
        if (!slots.isArray() || slots.size() == 0) slots.Fail("a non-empty array of enemy slots");
        for (const JsonNode& s : slots.Items()) {
          s.AllowOnly({"tank", "count"});
          PresetSlotDef slot;
          JsonNode tank = s["tank"];
          slot.tank = tank.Name();
          auto e = std::find_if(enemies.begin(), enemies.end(), [&](const EnemyDef& x) { return x.id == slot.tank; });
          if (e == enemies.end()) tank.Fail("an enemy template id of data/enemies (not '" + slot.tank + "')");
          slot.count = s.Has("count") ? s["count"].Int(1, kMaxEnemiesPerWave) : 1;
          // Weight counts per enemy, not per slot: a template of weight 3 with count 2 adds 6. The
          // iterator is valid here because an unknown id has already failed.
          preset.waveWeight += e->weight * slot.count;
          group.slots.push_back(slot);
        }
        preset.groups.push_back(std::move(group));
      }
      // Each slot is bounded on its own, but several can still exceed the cap together: 150 and
      // 100 pass singly and fail here as 250. Down to the end of this preset's block the name
      // hides the parameter that holds the enemy templates.
      int enemies = 0;
      for (const PresetGroupDef& g : preset.groups)
        for (const PresetSlotDef& s : g.slots) enemies += s.count;
      if (enemies > kMaxEnemiesPerWave)
        p.Fail("a preset of at most " + std::to_string(kMaxEnemiesPerWave) + " enemies (the cap of one wave), found " +
               std::to_string(enemies));
      heaviest = std::max(heaviest, enemies);
      wave.presets.push_back(std::move(preset));
    }
    // Adds the wave at its worst case, the same count as MaxEnemies. Checking inside the loop puts
    // the error on the first wave that crosses the cap: five waves of 200 reach exactly 1000 and
    // pass, and a sixth fails even with one enemy.
    levelEnemies += heaviest;
    if (levelEnemies > kMaxEnemiesPerLevel)
      w.Fail("waves of at most " + std::to_string(kMaxEnemiesPerLevel) +
             " enemies in all (the cap of a level, each wave counted by its heaviest preset), found " +
             std::to_string(levelEnemies) + " up to this wave");
    d.waves.push_back(std::move(wave));
  }
  return d;
}

}  // namespace ts
