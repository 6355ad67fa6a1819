/*
 * Reads the skill library from JSON and checks it against a table of what each skill kind accepts.
 * ParseSkillLibrary collects the effect names first, then passes them to ParseSkill, which sorts
 * each entry of "params" into numbers, effects, projectiles, sounds or a colour by looking its key
 * up in the kind's table. Wrong content is reported through Fail on the JSON node concerned,
 * usually with the accepted values. CheckHeroSkills adds the checks that need other content files:
 * the skills named by heroes and tanks, and the projectiles named by skills.
 */
#include "battle/skills/skill_content.h"

#include <algorithm>
#include <set>

#include "battle/weapons/weapon_content.h"
#include "platform/audio/audio_clip.h"
#include "platform/render/sprites.h"

namespace ts {

namespace {

// `whole` decides whether the value is read as an int or a float. Bounds of a whole number are
// cast to int, so they should have no fraction.
struct NumberKey {
  const char* key;
  float min, max;
  bool whole;
};

// The table below fills this by position, so the order of the fields matters. A new field belongs
// at the end with a default, or the existing rows change meaning.
struct SkillKindInfo {
  const char* kind;
  std::vector<NumberKey> numbers;
  std::vector<const char*> effects;
  bool color = false;
  std::vector<const char*> projectiles = {};
  std::vector<const char*> sounds = {};
  /// Values of a key that names one of a fixed set (the supply box).
  std::vector<std::pair<const char*, std::vector<const char*>>> choices = {};
};

// The skill kinds this build has, with the numbers and effects each one takes.
const std::vector<SkillKindInfo>& BuiltKinds() {
  // A row only makes the parser accept a kind; AddSkill also needs a branch or a registered
  // factory to build it. The keys are optional, with defaults supplied where the component is
  // made. Speeds, multipliers and intervals have a minimum above 0, so content cannot set them to
  // zero.
  static const std::vector<SkillKindInfo> kinds = {
      {"RepairSkill", {{"healthPercentage", 0, 100, true}, {"timeDuration", 0, 600, false}}, {"effectRepairPrefab"}},
      {"AbsorbShieldSkill", {{"healthKoef", 0, 100, false}, {"timeDuration", 0, 600, false}}, {"fxPrefab"}},
      {"DamageX2Skill", {{"timeDuration", 0, 600, false}}, {"doubleDamageAura", "doubleDamageGunFX"}, true},
      {"EnrageSkill",
       {{"timeDuration", 0, 600, false},
        {"damageMultiplier", 0.01f, 100, false},
        {"incomeDamageMultiplier", 0.01f, 100, false},
        {"attackSpeedMultiplier", 0.01f, 100, false}},
       {"berserkerAura"}},
      {"InvisibilitySkill", {{"timeDuration", 0, 600, false}, {"moveSpeedMultiplier", 0.01f, 100, false}}, {}},
      {"TeleportSkill", {{"teleportDistance", 0, 200, true}}, {"teleportationPlaceFX", "teleportationTrailFX"}},
      {"EMPSkill", {{"radius", 0, 200, true}, {"duration", 0, 600, false}}, {}},
      {"AirDropSkill", {{"dropBoxesCount", 0, 20, true}}, {}, false, {}, {}, {{"dropBox", {"GunBox"}}}},
      {"AirSupportSkill", {{"missileCount", 0, 50, true}}, {}, false, {"missilePrefab"}, {"airSupportExp"}},
      {"BlindnessSkill", {{"radius", 0, 200, true}, {"timeDuration", 0, 600, false}}, {"explosionFX"}},
      {"MineSkill", {{"countMines", 0, 20, true}, {"radius", 0, 50, false}}, {}, false, {"minePrefab"}},
      {"PowerWaveSkill",
       {{"wallDamage", 0, 1000000, true},
        {"pushDistance", 0, 100, false},
        {"stunDuration", 0, 600, false},
        {"waveDistance", 0, 200, false},
        {"waveSpeed", 0.1f, 500, false},
        {"pushSpeed", 0.1f, 500, false}},
       {"waveFX"},
       false,
       {},
       {"powerWaveSound"}},
      {"PowerChargeSkill",
       {{"damage", 0, 1000000, true},
        {"stunDuration", 0, 600, true},
        {"chargeDistance", 0, 200, false},
        {"speed", 0.1f, 500, false}},
       {},
       false,
       {},
       {"impactSound"}},
      // The summoned allies (battle/allies registers their components).
      {"TurretSkill",
       {{"health", 1, 1000000, true},
        {"reloadDuration", 0.05f, 60, false},
        {"autoAimRadius", 1, 200, true},
        {"targetRefreshRate", 0.05f, 10, false},
        {"turretRotationSpeed", 1, 3600, false},
        {"damage", 0, 1000000, true},
        {"lifetime", 0, 600, false}},
       {}},
      {"LaserDronesSkill",
       {{"timeDuration", 0, 600, false},
        {"squadronSize", 1, 32, true},
        {"targetingRange", 1, 200, false},
        {"shootCooldown", 0.05f, 60, false},
        {"damagePerDrone", 0, 1000000, true},
        {"laserDamageRate", 0.02f, 10, false},
        {"laserDuration", 0.02f, 60, false},
        {"flightHeight", 1, 50, true}},
       {}},
  };
  return kinds;
}

// Kinds of skills that come with later work: a tank may name them already.
const std::vector<std::string>& PlannedKinds() {
  // A kind listed here parses with `built` false, takes no params and leaves its slot empty when a
  // hero carries it. With the list empty, only the kinds of the table are accepted.
  static const std::vector<std::string> kinds = {};
  return kinds;
}

// The result points into a static table and stays valid for the whole run. Null covers both
// planned and unknown kinds; ParseSkill tells them apart.
const SkillKindInfo* FindKind(const std::string& kind) {
  for (const SkillKindInfo& k : BuiltKinds())
    if (kind == k.kind) return &k;
  return nullptr;
}

std::string SoundName(const JsonNode& s) {
  std::string sound = s.Name();
  bool known = false;
  std::vector<std::string> names;
  // The loop does not stop at a match, because the error message lists all the names.
  for (const auto& r : BuiltinRecipes()) {
    names.push_back(r.name);
    known = known || r.name == sound;
  }
  if (!known) s.Fail("a sound of the audio layer (" + Join(names) + "), found \"" + sound + "\"");
  return sound;
}

// `effects` must already hold every effect name of the file, since effect params are checked
// against it.
SkillDef ParseSkill(const JsonNode& n, const std::set<std::string>& effects) {
  n.AllowOnly({"name", "kind", "title", "description", "cooldown", "typeActivate", "icon", "iconLarge",
               "telegraphSprite", "sound", "soundVolume", "isEnemy", "params"});
  SkillDef d;
  d.name = n["name"].Name();
  JsonNode kind = n["kind"];
  d.kind = kind.Name();
  const SkillKindInfo* info = FindKind(d.kind);
  const auto& planned = PlannedKinds();
  // Only a kind found in neither list is refused; a planned one goes on with `info` null.
  if (!info && std::find(planned.begin(), planned.end(), d.kind) == planned.end()) {
    std::vector<std::string> all;
    for (const SkillKindInfo& k : BuiltKinds()) all.push_back(k.kind);
    all.insert(all.end(), planned.begin(), planned.end());
    kind.Fail("a skill kind (" + Join(all) + "), found \"" + d.kind + "\"");
  }
  // AttachHeroSkills reads this flag to skip AddSkill for a kind that is only planned.
  d.built = info != nullptr;
  d.title = n["title"].Name();
  d.description = n.String("description", "");
  d.cooldown = n["cooldown"].Float(0, 3600);
  // Left out, the definition keeps its own default. The numbers are cast straight to
  // TypeActivateSkill in AddSkill, so they must match that enum.
  if (auto t = n.Optional("typeActivate")) {
    std::string v = t->Name();
    if (v == "Tap") d.typeActivate = 0;
    else if (v == "Direction") d.typeActivate = 1;
    else if (v == "Area") d.typeActivate = 2;
    else t->Fail("Tap, Direction or Area, found \"" + v + "\"");
  }
  if (auto ic = n.Optional("icon")) {
    d.icon = ic->Name();
    const auto& sprites = SpriteNames();
    if (std::find(sprites.begin(), sprites.end(), d.icon) == sprites.end())
      ic->Fail("a sprite (" + Join(sprites) + "), found \"" + d.icon + "\"");
  }
  d.iconLarge = n.String("iconLarge", "");
  d.telegraphSprite = n.String("telegraphSprite", "");
  if (auto s = n.Optional("sound")) d.sound = SoundName(*s);
  if (auto v = n.Optional("soundVolume")) d.soundVolume = v->Float(0, 1);
  d.isEnemy = n.Bool("isEnemy", false);
  if (auto p = n.Optional("params")) {
    // The loop below dereferences `info`, so it depends on Fail not returning.
    if (!info) p->Fail("no params: kind \"" + d.kind + "\" is not built yet");
    for (const auto& [key, value] : p->Members()) {
      // The key is looked up in the tables first, then the chain below takes the first group that
      // has it: numbers, effects, projectiles, sounds, choices, colour. A kind should therefore
      // list a key in one group only.
      auto num = std::find_if(info->numbers.begin(), info->numbers.end(), [&](const NumberKey& s) { return key == s.key; });
      auto fx = std::find_if(info->effects.begin(), info->effects.end(), [&](const char* e) { return key == e; });
      auto has = [&](const std::vector<const char*>& keys) {
        return std::any_of(keys.begin(), keys.end(), [&](const char* k) { return key == k; });
      };
      auto choice = std::find_if(info->choices.begin(), info->choices.end(), [&](const auto& c) { return key == c.first; });
      if (num != info->numbers.end()) {
        // For EMPSkill, "radius" is whole with bounds 0 and 200, so 10 is read as an int, stored
        // as 10.0 and cast back to 10 by AddSkill.
        d.numbers[key] = num->whole ? static_cast<float>(value.Int(static_cast<int>(num->min), static_cast<int>(num->max)))
                                    : value.Float(num->min, num->max);
      } else if (fx != info->effects.end()) {
        std::string e = value.Name();
        if (!effects.count(e)) value.Fail("an effect of \"effects\", found \"" + e + "\"");
        d.effects[key] = e;
      } else if (has(info->projectiles)) {
        // Only the name is taken here, because the weapon content is not loaded at this point;
        // CheckHeroSkills compares it with the known projectiles.
        d.projectiles[key] = value.Name();
      } else if (has(info->sounds)) {
        d.sounds[key] = SoundName(value);
      } else if (choice != info->choices.end()) {
        std::string v = value.Name();
        std::vector<std::string> allowed(choice->second.begin(), choice->second.end());
        if (std::find(allowed.begin(), allowed.end(), v) == allowed.end())
          value.Fail("one of " + Join(allowed) + ", found \"" + v + "\"");
        // Choices share the `effects` map although their values are not effect names; AddSkill
        // gives "dropBox" its own treatment.
        d.effects[key] = v;
      } else if (info->color && key == "doubleDamageMat") {
        // `hasColor` records that a colour was given, since the colour value alone cannot show it.
        // Only DamageX2Skill has the colour switch on.
        d.color = value.ColorValue();
        d.hasColor = true;
      } else {
        // The message has to name every group the chain accepts, so a new group needs a line here
        // as well as a branch above.
        std::vector<std::string> keys;
        for (const NumberKey& s : info->numbers) keys.push_back(s.key);
        for (const char* e : info->effects) keys.push_back(e);
        for (const char* e : info->projectiles) keys.push_back(e);
        for (const char* e : info->sounds) keys.push_back(e);
        for (const auto& c : info->choices) keys.push_back(c.first);
        if (info->color) keys.push_back("doubleDamageMat");
        value.Fail("one of the keys of " + d.kind + " (" + Join(keys) + "), found \"" + key + "\"");
      }
    }
  }
  return d;
}

}  // namespace

std::vector<std::string> SkillKinds() {
  std::vector<std::string> all;
  for (const SkillKindInfo& k : BuiltKinds()) all.push_back(k.kind);
  for (const std::string& k : PlannedKinds()) all.push_back(k);
  return all;
}

// Matches the exact name. The pointer refers to an element of `skills` and goes stale when that
// vector is changed or destroyed.
const SkillDef* SkillLibrary::Find(const std::string& name) const {
  for (const SkillDef& d : skills)
    if (d.name == name) return &d;
  return nullptr;
}

// The effects section is handled before the skills whatever their order in the file, because the
// skills refer to it. Optional sections that are missing leave the library's defaults in place.
SkillLibrary ParseSkillLibrary(const JsonNode& root) {
  root.AllowOnly({"effects", "decoy", "buttons", "skills"});
  SkillLibrary lib;
  lib.file = root.file();
  std::set<std::string> effectNames;
  if (auto fx = root.Optional("effects")) {
    for (const auto& [name, node] : fx->Members()) {
      node.AllowOnly({"particles", "ring", "hexes"});
      lib.effects[name] = ParseEffect(node["particles"]);
      effectNames.insert(name);
    }
    // A second pass, so that "hexes" may name an effect written further down: the first pass has
    // gathered all the names by now.
    for (const auto& [name, node] : fx->Members()) {
      ShieldLook look;
      if (auto r = node.Optional("ring")) {
        r->AllowOnly({"size", "color"});
        // Once a ring is given, both its size and colour are read as required values.
        look.ringSize = (*r)["size"].Float(0.1f, 50);
        look.ringColor = (*r)["color"].ColorValue();
      }
      if (auto h = node.Optional("hexes")) {
        look.hexes = h->Name();
        if (!effectNames.count(look.hexes)) h->Fail("an effect of \"effects\", found \"" + look.hexes + "\"");
      }
      // Each effect gets an entry, even one with neither ring nor hexes.
      lib.shieldLooks[name] = look;
    }
  }
  if (auto d = root.Optional("decoy")) {
    d->AllowOnly({"speed"});
    lib.decoySpeed = (*d)["speed"].Float(0, 100);
  }
  if (auto b = root.Optional("buttons")) {
    b->AllowOnly({"size", "positions", "telegraphScale", "buttonColor", "shadeColor", "arrowColor", "areaColor"});
    SkillButtonsDef& bd = lib.buttons;
    if (auto v = b->Optional("size")) bd.size = v->Float(20, 1000);
    if (auto v = b->Optional("positions")) {
      // The list may start with default positions; without the clear, those would be counted with
      // the ones from the file and the check for two would fail.
      bd.positions.clear();
      for (const JsonNode& p : v->Items()) bd.positions.push_back(p.Vec2());
      if (bd.positions.size() != 2) v->Fail("two positions, one per skill slot");
    }
    if (auto v = b->Optional("telegraphScale")) bd.telegraphScale = v->Float(0.1f, 100);
    if (auto v = b->Optional("buttonColor")) bd.buttonColor = v->ColorValue();
    if (auto v = b->Optional("shadeColor")) bd.shadeColor = v->ColorValue();
    if (auto v = b->Optional("arrowColor")) bd.arrowColor = v->ColorValue();
    if (auto v = b->Optional("areaColor")) bd.areaColor = v->ColorValue();
  }
  std::set<std::string> names;
  for (const JsonNode& s : root["skills"].Items()) {
    SkillDef d = ParseSkill(s, effectNames);
    // Names must be unique because Find stops at the first match and the per-skill templates are
    // cached by name. The name is inserted before `d` is moved into the list.
    if (!names.insert(d.name).second) s["name"].Fail("a skill name not used before, found \"" + d.name + "\" again");
    lib.skills.push_back(std::move(d));
  }
  return lib;
}

SkillLibrary LoadSkillLibrary(const std::filesystem::path& contentDir) {
  return ParseSkillLibrary(LoadJsonFile(contentDir / "skills" / "skills.json", "skills/skills.json"));
}

// Returns nothing: content that passes has no effect, and a bad reference ends in Fail on the node
// that holds it.
void CheckHeroSkills(const std::filesystem::path& contentDir) {
  SkillLibrary lib = LoadSkillLibrary(contentDir);
  std::vector<std::string> names;
  for (const SkillDef& d : lib.skills) names.push_back(d.name);
  JsonNode heroes = LoadJsonFile(contentDir / "heroes.json", "heroes.json");
  for (const JsonNode& h : heroes["heroes"].Items())
    for (const JsonNode& s : h["skills"].Items()) {
      std::string name = s.Name();
      if (!lib.Find(name)) s.Fail("a skill of skills/skills.json (" + Join(names) + "), found \"" + name + "\"");
    }
  // The mines and missiles the skills drop must be projectiles of the weapons.
  WeaponContent weapons = LoadWeaponContent(contentDir);
  // The file is read again because the parsed definitions keep no JSON nodes, and Fail needs the
  // node to point at the faulty value.
  JsonNode skills = LoadJsonFile(contentDir / "skills" / "skills.json", "skills/skills.json");
  size_t i = 0;
  for (const JsonNode& s : skills["skills"].Items()) {
    // The nth node belongs to the nth definition, since ParseSkillLibrary adds exactly one per
    // item in file order. Skipping or sorting entries there would blame the wrong skill here.
    const SkillDef& d = lib.skills.at(i++);
    for (const auto& [key, id] : d.projectiles) {
      if (weapons.FindProjectile(id)) continue;
      std::vector<std::string> ids;
      for (const ProjectileDef& p : weapons.projectiles) ids.push_back(p.id);
      // The lookup of "params" and `key` succeeds because `d.projectiles` was filled from those
      // same members.
      s["params"][key].Fail("a projectile of weapons/projectiles.json (" + Join(ids) + "), found \"" + id + "\"");
    }
  }
  JsonNode tanks = LoadJsonFile(contentDir / "tanks.json", "tanks.json");
  // Both skill keys are optional for a tank, so one that names no skill passes; a hero's "skills"
  // list is read as required.
  for (const JsonNode& t : tanks["tanks"].Items())
    for (const char* key : {"skill1", "skill2"})
      if (auto s = t.Optional(key)) {
        std::string name = s->Name();
        if (!lib.Find(name)) s->Fail("a skill of skills/skills.json (" + Join(names) + "), found \"" + name + "\"");
      }
}

}  // namespace ts
