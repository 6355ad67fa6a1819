/*
 * Turns the parsed JSON of the power-based generator and of a single level's spawners into plain
 * definition structs. Both parsers work in the same way: they refuse unknown keys first, then read
 * each section, checking ranges, enemy ids and ground points as they go. A failed check goes
 * through Fail, which ends the parse with a ContentError, so later lines can rely on everything
 * checked above them. Rules that tie the sections to the level's spawner kind come last, once the
 * sections have been read.
 */
#include "battle/waves/spawner_content.h"

#include <algorithm>
#include <sstream>

#include "battle/waves/power_budget.h"

namespace ts {

namespace {

// Authored points must lie this many units inside the arena's edge. On an arena 40 units wide, x
// may run from -18.5 to 18.5.
constexpr float kPointMargin = 1.5f;

// Returns a pointer into the caller's vector, good only while that vector is unchanged, or null
// for an unknown id.
const EnemyDef* FindEnemy(const std::vector<EnemyDef>& enemies, const std::string& id) {
  auto e = std::find_if(enemies.begin(), enemies.end(), [&](const EnemyDef& x) { return x.id == id; });
  return e == enemies.end() ? nullptr : &*e;
}

// Reads a template id and proves that it exists, so a misspelt id stops loading instead of
// surfacing later as an enemy that cannot be created.
std::string EnemyId(const JsonNode& n, const std::vector<EnemyDef>& enemies) {
  std::string id = n.Name();
  if (!FindEnemy(enemies, id)) n.Fail("an enemy template id of data/enemies (not '" + id + "')");
  return id;
}

// The JSON pair is [x, z], so the y of the returned Vector2 holds the world z. The limits in the
// message are worked out from the same margin as the test and must change together with it.
Vector2 GroundPoint(const JsonNode& n, const Arena& arena) {
  Vector2 p = n.Vec2();
  if (!arena.OnGround(p, kPointMargin)) {
    std::ostringstream s;
    s << "a point on the ground of the arena '" << arena.name << "' (x within +-" << arena.size.x * 0.5f - kPointMargin
      << ", z within +-" << arena.size.y * 0.5f - kPointMargin << "), found [" << p.x << ", " << p.y << "]";
    n.Fail(s.str());
  }
  return p;
}

}  // namespace

// Scales a copy, so the authored records stay unscaled and repeated calls give the same result
// rather than compounding the factors.
std::vector<EnemyInfo> PowerWavesDef::ScaledCatalogue() const {
  std::vector<EnemyInfo> out;
  for (const PowerEnemyDef& e : enemies) out.push_back(e.info);
  ScaleCatalogue(out);
  return out;
}

PowerWavesDef ParsePowerWaves(const JsonNode& root, const std::vector<EnemyDef>& enemies) {
  root.AllowOnly({"powerLevels", "constUpPowerWave", "delayNextWaveAfterLastEnemySpawn",
                  "delayNextWaveAfterLastEnemyDead", "intervalBetweenTanks", "enemies"});
  PowerWavesDef d;
  d.file = root.file();
  JsonNode levels = root["powerLevels"];
  if (!levels.isArray() || levels.size() == 0) levels.Fail("a non-empty array of level powers");
  // The order of the array matters: entry n - 1 is the budget of level n.
  for (const JsonNode& p : levels.Items()) d.powerLevels.push_back(p.Float(0, 1e9f));
  // Each optional setting keeps the struct's default when its key is absent, and an authored value
  // must fit the range given here.
  if (auto v = root.Optional("constUpPowerWave")) d.constUpPowerWave = v->Float(0.1f, 10);
  if (auto v = root.Optional("delayNextWaveAfterLastEnemySpawn")) d.delayNextWaveAfterLastEnemySpawn = v->Float(0, 3600);
  if (auto v = root.Optional("delayNextWaveAfterLastEnemyDead")) d.delayNextWaveAfterLastEnemyDead = v->Float(0, 3600);
  // Each spawn must have had its first frame before the next one is counted.
  if (auto v = root.Optional("intervalBetweenTanks")) d.intervalBetweenTanks = v->Float(0.05f, 60);
  JsonNode list = root["enemies"];
  if (!list.isArray() || list.size() == 0) list.Fail("a non-empty array of enemy types");
  for (const JsonNode& n : list.Items()) {
    // The first list holds the required keys, the second those that may be left out; the reads
    // below supply a default for each optional one.
    n.Keys({"name", "prefab", "health", "damage", "shootPerSecond", "weightForSample", "accessOnLevel", "weightLimit"},
           {"specialAbilityEffects", "constHealth1", "constHealth2", "constDamage1", "constDamage2",
            "accessOnWaveInLevel", "levelTank"});
    PowerEnemyDef e;
    e.info.name = n["name"].Name();
    e.prefab = EnemyId(n["prefab"], enemies);
    e.info.health = n["health"].Float(1, 1e7f);
    e.info.damage = n["damage"].Float(0, 1e6f);
    e.info.shootPerSecond = n["shootPerSecond"].Float(0.001f, 100);
    // The special ability factor and the four constants default to neutral values: 1 for the
    // factors and 0 for constHealth2 and constDamage2.
    e.info.specialAbilityEffects = n.Float("specialAbilityEffects", 1);
    e.info.constHealth1 = n.Float("constHealth1", 1);
    e.info.constHealth2 = n.Float("constHealth2", 0);
    e.info.constDamage1 = n.Float("constDamage1", 1);
    e.info.constDamage2 = n.Float("constDamage2", 0);
    // A weight below 1 is never drawn, and a draw over such weights would never end.
    e.info.weightForSample = n["weightForSample"].Float(1, 1e6f);
    e.info.accessOnLevel = n["accessOnLevel"].Float(1, 1000);
    e.info.accessOnWaveInLevel = n.Float("accessOnWaveInLevel", 1);
    e.info.weightLimit = n["weightLimit"].Float(0, 100);
    e.info.levelTank = n.Has("levelTank") ? n["levelTank"].Float(1, 1000) : 1;
    // The record is judged by its scaled numbers, since those are what the generator works with.
    // Scaling happens in a one-element copy, so the entry stored below keeps its authored values
    // and ScaledCatalogue does not scale it twice.
    std::vector<EnemyInfo> one{e.info};
    ScaleCatalogue(one);
    if (std::string fault = CheckCatalogueRecord(one[0]); !fault.empty()) n.Fail(fault);
    d.enemies.push_back(std::move(e));
  }
  return d;
}

// All four sections are optional while reading; whether the level needs one of them is decided at
// the end.
LevelSpawnersDef ParseLevelSpawners(const JsonNode& root, const LevelSceneDef& level, const Arena& arena,
                                    const std::vector<EnemyDef>& enemies, const std::vector<std::string>& effects,
                                    const std::vector<std::string>& bonusKinds) {
  root.AllowOnly({"respawns", "timetable", "respawnEnemies", "bonusSpots"});
  LevelSpawnersDef d;
  d.file = root.file();
  if (auto list = root.Optional("respawns")) {
    for (const JsonNode& r : list->Items()) {
      r.Keys({"at"}, {"moveTo"});
      RespawnPointDef p;
      p.at = GroundPoint(r["at"], arena);
      if (auto m = r.Optional("moveTo")) {
        p.moveTo = GroundPoint(*m, arena);
        // The flag is needed because [0, 0] is a valid destination and could not stand for "no
        // destination".
        p.hasMoveTo = true;
      }
      d.respawns.push_back(p);
    }
  }
  if (auto t = root.Optional("timetable")) {
    t->Keys({"kind", "enemies"}, {"spawnFX"});
    TimetableDef tt;
    JsonNode kind = (*t)["kind"];
    tt.kind = kind.String();
    // Only these two spellings are accepted, and they match the spawner class names exactly,
    // including case.
    if (tt.kind != "tankSpawner" && tt.kind != "TankSpawnerTevrin")
      kind.Fail("\"tankSpawner\" or \"TankSpawnerTevrin\", found \"" + tt.kind + "\"");
    if (auto fx = t->Optional("spawnFX")) {
      tt.spawnFX = fx->Name();
      if (std::find(effects.begin(), effects.end(), tt.spawnFX) == effects.end())
        fx->Fail("an effect id of data/weapons/effects.json (not '" + tt.spawnFX + "')");
    }
    JsonNode slots = (*t)["enemies"];
    // Five entries are demanded even when some are unused, because a timetable names its enemies
    // by slot number 1 to 5. A null becomes an empty id and keeps its place, so the ids after it
    // do not shift to a lower slot.
    if (!slots.isArray() || slots.size() != 5) slots.Fail("an array of five enemy template ids (null for none)");
    for (const JsonNode& s : slots.Items()) tt.enemies.push_back(s.isNull() ? "" : EnemyId(s, enemies));
    d.timetable = tt;
  }
  if (auto list = root.Optional("respawnEnemies")) {
    for (const JsonNode& r : list->Items()) {
      r.Keys({"enemy", "points"}, {"durationTimeRespawn"});
      RespawnEnemiesDef e;
      e.enemy = EnemyId(r["enemy"], enemies);
      if (auto v = r.Optional("durationTimeRespawn")) e.durationTimeRespawn = v->Float(0, 1000);
      JsonNode points = r["points"];
      if (!points.isArray() || points.size() == 0) points.Fail("a non-empty array of points (one is chosen)");
      for (const JsonNode& p : points.Items()) e.points.push_back(GroundPoint(p, arena));
      d.respawnEnemies.push_back(std::move(e));
    }
  }
  if (auto list = root.Optional("bonusSpots")) {
    for (const JsonNode& b : list->Items()) {
      b.Keys({"at", "bonus"}, {"spawnDelay"});
      BonusSpotDef spot;
      spot.at = GroundPoint(b["at"], arena);
      JsonNode kind = b["bonus"];
      spot.bonus = kind.Name();
      if (std::find(bonusKinds.begin(), bonusKinds.end(), spot.bonus) == bonusKinds.end()) {
        std::string names;
        // Joins the allowed kinds for the message, with a comma before every name but the first.
        for (const auto& k : bonusKinds) names += (names.empty() ? "" : ", ") + k;
        kind.Fail("a drop bonus kind of rewards/rewards.json (" + names + "), found \"" + spot.bonus + "\"");
      }
      if (auto v = b.Optional("spawnDelay")) spot.spawnDelay = v->Float(0.1f, 3600);
      d.bonusSpots.push_back(spot);
    }
  }
  // These checks need the level's spawner kind as well as the finished sections. A level of
  // another kind may carry or omit either section freely.
  if (level.spawner == "power" && d.respawns.empty())
    root.Fail("respawn points (\"respawns\") for the level's power-based waves");
  if (level.spawner == "timetable" && !d.timetable) root.Fail("a \"timetable\" for the level's timetable spawner");
  return d;
}

}  // namespace ts
