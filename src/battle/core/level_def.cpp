/*
 * Reads the level scene files and keeps the ordered list of build hooks that run on a level scene.
 * LoadLevelScenes loads the battle content and the arenas first, because ParseLevelScene takes its
 * defaults from the one and checks arena names against the other. Lookups by name then scan the
 * loaded vectors. The hook list in the result starts empty and is filled through Add.
 */
#include "battle/core/level_def.h"

#include <algorithm>
#include <set>
#include <stdexcept>

#include "profile/profile_content.h"

namespace ts {

void LevelBuildHooks::Add(std::string name, LevelBuildPhase phase,
                          std::function<void(Engine&, const LevelSceneDef&)> build) {
  // Checked before the list is touched, so a refused hook leaves it as it was.
  if (Has(name)) throw std::invalid_argument("level build hook \"" + name + "\" is already registered");
  LevelBuildHook hook{std::move(name), phase, std::move(build)};
  // Finds the place that keeps the list sorted by phase, then name, so Run can simply walk it.
  // With "b" in phase 100 and "a" in phase 200, a new "c" of phase 100 goes between them.
  auto at = std::upper_bound(hooks_.begin(), hooks_.end(), hook, [](const LevelBuildHook& a, const LevelBuildHook& b) {
    if (a.phase != b.phase) return static_cast<int>(a.phase) < static_cast<int>(b.phase);
    return a.name < b.name;
  });
  hooks_.insert(at, std::move(hook));
}

bool LevelBuildHooks::Has(std::string_view name) const {
  return std::any_of(hooks_.begin(), hooks_.end(), [&](const LevelBuildHook& h) { return h.name == name; });
}

void LevelBuildHooks::Run(Engine& engine, const LevelSceneDef& def) const {
  // A hook with an empty function keeps its name taken but is skipped here. A build must not add
  // hooks to this same list, since inserting would invalidate the loop's iterators.
  for (const LevelBuildHook& h : hooks_)
    if (h.build) h.build(engine, def);
}

// ------------------------------------------------------------------ loading

LevelSceneDef ParseLevelScene(const JsonNode& root, const std::string& nameScene, const BattleContent& battle,
                              const std::vector<std::string>& arenas) {
  root.AllowOnly({"arena", "session", "hero", "camera", "controls", "light", "waves", "spawner"});
  LevelSceneDef d;
  d.file = root.file();
  d.nameScene = nameScene;
  JsonNode arena = root["arena"];
  d.arena = arena.Name();
  if (std::find(arenas.begin(), arenas.end(), d.arena) == arenas.end()) {
    std::string names;
    for (const auto& a : arenas) names += (names.empty() ? "" : ", ") + a;
    arena.Fail("an arena name of arenas/*.json (" + names + "), found \"" + d.arena + "\"");
  }
  // The battle-wide value is the fallback; the level's "session" member replaces it only when it
  // gives one. Camera and controls below follow the same pattern, with the battle's rig and
  // controls passed in as the base to override.
  d.enableFloatingDamage = battle.enableFloatingDamage;
  if (auto s = root.Optional("session")) {
    s->AllowOnly({"enableFloatingDamage"});
    d.enableFloatingDamage = s->Bool("enableFloatingDamage", d.enableFloatingDamage);
  }
  JsonNode hero = root["hero"];
  hero.AllowOnly({"spawn", "yaw"});
  d.heroSpawn = hero["spawn"].Vec2();
  if (auto y = hero.Optional("yaw")) d.heroYaw = y->Float(-360, 360);
  d.camera = battle.camera;
  if (auto c = root.Optional("camera")) d.camera = ParseCameraRig(*c, d.camera);
  d.controls = battle.controls;
  if (auto c = root.Optional("controls")) d.controls = ParseControls(*c, d.controls);
  if (auto l = root.Optional("light")) {
    l->AllowOnly({"pitch", "yaw", "intensity"});
    if (auto v = l->Optional("pitch")) d.lightPitch = v->Float(1, 90);
    if (auto v = l->Optional("yaw")) d.lightYaw = v->Float(-360, 360);
    if (auto v = l->Optional("intensity")) d.lightIntensity = v->Float(0, 10);
  }
  if (auto w = root.Optional("waves")) d.waves = *w;
  if (auto k = root.Optional("spawner")) {
    d.spawner = k->String();
    // A new kind of spawner has to be added to this test as well, or its levels are refused.
    if (d.spawner != "preset" && d.spawner != "power" && d.spawner != "timetable")
      k->Fail("\"preset\", \"power\" or \"timetable\" (how the level's enemies come), found \"" + d.spawner + "\"");
  }
  return d;
}

// The result points into `levels`, so a change to that vector can invalidate it; an unknown name
// gives nullptr.
const LevelSceneDef* LevelScenes::Find(const std::string& nameScene) const {
  for (const auto& l : levels)
    if (l.nameScene == nameScene) return &l;
  return nullptr;
}

const Arena* LevelScenes::FindArena(const std::string& name) const {
  for (const auto& a : arenas)
    if (a.name == name) return &a;
  return nullptr;
}

LevelScenes LoadLevelScenes(const std::filesystem::path& contentDir) {
  LevelScenes out;
  out.battle = LoadBattleContent(contentDir);
  out.arenas = LoadAllArenas(contentDir);
  std::vector<std::string> arenaNames;
  for (const Arena& a : out.arenas) arenaNames.push_back(a.name);
  std::vector<LevelInfo> levels = LoadLevels(contentDir);
  std::set<std::string> seen;
  for (size_t i = 0; i < levels.size(); ++i) {
    const std::string& name = levels[i].nameScene;
    if (!seen.insert(name).second) continue;  // two levels may share a scene
    std::string display = "levels/" + name + ".json";
    std::filesystem::path file = contentDir / "levels" / (name + ".json");
    // Checked before loading so that the error points at the entry that names the file: the third
    // level gives "/levels/2/nameScene", counted from zero.
    if (!std::filesystem::exists(file))
      throw ContentError("levels.json", "/levels/" + std::to_string(i) + "/nameScene",
                         "a level scene file " + display + " for \"" + name + "\"");
    out.levels.push_back(ParseLevelScene(LoadJsonFile(file, display), name, out.battle, arenaNames));
  }
  return out;
}

}  // namespace ts
