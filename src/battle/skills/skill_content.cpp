#include "battle/skills/skill_content.h"

#include <algorithm>
#include <set>

#include "platform/audio/audio_clip.h"

namespace ts {

namespace {

struct NumberKey {
  const char* key;
  float min, max;
  bool whole;
};

struct SkillKindInfo {
  const char* kind;
  std::vector<NumberKey> numbers;
  std::vector<const char*> effects;
  bool color = false;
};

// The skill kinds this build has, with the numbers and effects each one takes.
const std::vector<SkillKindInfo>& BuiltKinds() {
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
  static const std::vector<std::string> kinds = {"AirDropSkill",     "AirSupportSkill", "BlindnessSkill",
                                                 "MineSkill",        "PowerChargeSkill",
                                                 "PowerWaveSkill"};
  return kinds;
}

const SkillKindInfo* FindKind(const std::string& kind) {
  for (const SkillKindInfo& k : BuiltKinds())
    if (kind == k.kind) return &k;
  return nullptr;
}

SkillDef ParseSkill(const JsonNode& n, const std::set<std::string>& effects) {
  n.AllowOnly({"name", "kind", "title", "description", "cooldown", "typeActivate", "icon", "iconLarge",
               "telegraphSprite", "sound", "soundVolume", "params"});
  SkillDef d;
  d.name = n["name"].Name();
  JsonNode kind = n["kind"];
  d.kind = kind.Name();
  const SkillKindInfo* info = FindKind(d.kind);
  const auto& planned = PlannedKinds();
  if (!info && std::find(planned.begin(), planned.end(), d.kind) == planned.end()) {
    std::vector<std::string> all;
    for (const SkillKindInfo& k : BuiltKinds()) all.push_back(k.kind);
    all.insert(all.end(), planned.begin(), planned.end());
    kind.Fail("a skill kind (" + Join(all) + "), found \"" + d.kind + "\"");
  }
  d.built = info != nullptr;
  d.title = n["title"].Name();
  d.description = n.String("description", "");
  d.cooldown = n["cooldown"].Float(0, 3600);
  if (auto t = n.Optional("typeActivate")) {
    std::string v = t->Name();
    if (v == "Tap") d.typeActivate = 0;
    else if (v == "Direction") d.typeActivate = 1;
    else if (v == "Area") d.typeActivate = 2;
    else t->Fail("Tap, Direction or Area, found \"" + v + "\"");
  }
  d.icon = n.String("icon", "");
  d.iconLarge = n.String("iconLarge", "");
  d.telegraphSprite = n.String("telegraphSprite", "");
  if (auto s = n.Optional("sound")) {
    d.sound = s->Name();
    bool known = false;
    std::vector<std::string> names;
    for (const auto& r : BuiltinRecipes()) {
      names.push_back(r.name);
      known = known || r.name == d.sound;
    }
    if (!known) s->Fail("a sound of the audio layer (" + Join(names) + "), found \"" + d.sound + "\"");
  }
  if (auto v = n.Optional("soundVolume")) d.soundVolume = v->Float(0, 1);
  if (auto p = n.Optional("params")) {
    if (!info) p->Fail("no params: kind \"" + d.kind + "\" is not built yet");
    for (const auto& [key, value] : p->Members()) {
      auto num = std::find_if(info->numbers.begin(), info->numbers.end(), [&](const NumberKey& s) { return key == s.key; });
      auto fx = std::find_if(info->effects.begin(), info->effects.end(), [&](const char* e) { return key == e; });
      if (num != info->numbers.end()) {
        d.numbers[key] = num->whole ? static_cast<float>(value.Int(static_cast<int>(num->min), static_cast<int>(num->max)))
                                    : value.Float(num->min, num->max);
      } else if (fx != info->effects.end()) {
        std::string e = value.Name();
        if (!effects.count(e)) value.Fail("an effect of \"effects\", found \"" + e + "\"");
        d.effects[key] = e;
      } else if (info->color && key == "doubleDamageMat") {
        d.color = value.ColorValue();
        d.hasColor = true;
      } else {
        std::vector<std::string> keys;
        for (const NumberKey& s : info->numbers) keys.push_back(s.key);
        for (const char* e : info->effects) keys.push_back(e);
        if (info->color) keys.push_back("doubleDamageMat");
        value.Fail("one of the keys of " + d.kind + " (" + Join(keys) + "), found \"" + key + "\"");
      }
    }
  }
  return d;
}

}  // namespace

const SkillDef* SkillLibrary::Find(const std::string& name) const {
  for (const SkillDef& d : skills)
    if (d.name == name) return &d;
  return nullptr;
}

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
    for (const auto& [name, node] : fx->Members()) {
      ShieldLook look;
      if (auto r = node.Optional("ring")) {
        r->AllowOnly({"size", "color"});
        look.ringSize = (*r)["size"].Float(0.1f, 50);
        look.ringColor = (*r)["color"].ColorValue();
      }
      if (auto h = node.Optional("hexes")) {
        look.hexes = h->Name();
        if (!effectNames.count(look.hexes)) h->Fail("an effect of \"effects\", found \"" + look.hexes + "\"");
      }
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
    if (!names.insert(d.name).second) s["name"].Fail("a skill name not used before, found \"" + d.name + "\" again");
    lib.skills.push_back(std::move(d));
  }
  return lib;
}

SkillLibrary LoadSkillLibrary(const std::filesystem::path& contentDir) {
  return ParseSkillLibrary(LoadJsonFile(contentDir / "skills" / "skills.json", "skills/skills.json"));
}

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
  JsonNode tanks = LoadJsonFile(contentDir / "tanks.json", "tanks.json");
  for (const JsonNode& t : tanks["tanks"].Items())
    for (const char* key : {"skill1", "skill2"})
      if (auto s = t.Optional(key)) {
        std::string name = s->Name();
        if (!lib.Find(name)) s->Fail("a skill of skills/skills.json (" + Join(names) + "), found \"" + name + "\"");
      }
}

}  // namespace ts
