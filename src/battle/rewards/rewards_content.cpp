#include "battle/rewards/rewards_content.h"

#include <algorithm>

#include "battle/weapons/weapon_content.h"
#include "profile/profile_content.h"

namespace ts {

namespace {

constexpr const char* kKindNames[] = {"Freeze",  "FireBullets", "SlowTime", "ReturnBullets",  "Expirience",
                                      "AttackSpeed", "FireRain", "Repair",   "ShieldImmortal", "Gun"};

const std::vector<std::string> kBonusClasses = {"Freeze", "FireBullets", "SlowTime", "ReturnBullets", "Expirience",
                                                "AttackSpeed", "DoubleDamage", "FireRain", "Repair", "ShieldImmortal"};

std::string Join(const std::vector<std::string>& v) {
  std::string s;
  for (const std::string& x : v) s += (s.empty() ? "" : ", ") + x;
  return s;
}

BonusDef ParseBonus(const JsonNode& n) {
  n.Keys({"kind", "weight"}, {"duration", "countExp", "koefRepair", "koefSlowTime", "damage", "dotDuration",
                              "dotInterval", "radius"});
  BonusDef b;
  b.kind = n["kind"].String();
  if (std::find(kBonusClasses.begin(), kBonusClasses.end(), b.kind) == kBonusClasses.end())
    n["kind"].Fail("a bonus kind: one of " + Join(kBonusClasses));
  b.weight = n["weight"].Int(0, 1000000);
  b.duration = n.Has("duration") ? n["duration"].Float(0, 600) : 0;
  if (b.kind == "Expirience") b.countExp = n["countExp"].Int(1, 1000000);
  if (b.kind == "Repair") b.koefRepair = n["koefRepair"].Float(0.001f, 1);
  if (b.kind == "SlowTime") b.koefSlowTime = n["koefSlowTime"].Float(0.05f, 1);
  if (b.kind == "FireRain") {
    b.damage = n["damage"].Int(1, 1000000);
    b.dotDuration = n["dotDuration"].Float(0.1f, 60);
    b.dotInterval = n["dotInterval"].Float(0.05f, 60);
  }
  if (n.Has("radius")) b.radius = n["radius"].Float(1, 1000);
  // Kinds that act over time need a time to act in.
  bool timed = b.kind == "SlowTime" || b.kind == "AttackSpeed" || b.kind == "DoubleDamage" || b.kind == "FireRain" ||
               b.kind == "ShieldImmortal" || b.kind == "ReturnBullets" || b.kind == "Freeze";
  if (timed && b.duration <= 0) n["duration"].Fail("a duration above 0 for a " + b.kind + " bonus");
  return b;
}

void ParseDrops(const JsonNode& n, DropTablesDef& d, const std::vector<std::string>& guns, bool full) {
  n.AllowOnly({"percentageDropBonus", "weightDropBonuses", "weightDropWeapons", "bonuses", "weapons"});
  if (full || n.Has("percentageDropBonus")) d.percentageDropBonus = n["percentageDropBonus"].Int(0, 100);
  if (full || n.Has("weightDropBonuses")) d.weightDropBonuses = n["weightDropBonuses"].Int(0, 1000000);
  if (full || n.Has("weightDropWeapons")) d.weightDropWeapons = n["weightDropWeapons"].Int(0, 1000000);
  if (full || n.Has("bonuses")) {
    d.bonuses.clear();
    for (const JsonNode& b : n["bonuses"].Items()) d.bonuses.push_back(ParseBonus(b));
  }
  if (full || n.Has("weapons")) {
    d.weapons.clear();
    for (const JsonNode& w : n["weapons"].Items()) {
      w.Keys({"gun", "weight"}, {});
      WeaponDropDef row;
      row.gun = w["gun"].String();
      if (std::find(guns.begin(), guns.end(), row.gun) == guns.end())
        w["gun"].Fail("a gun of weapons/guns.json: one of " + Join(guns));
      row.weight = w["weight"].Int(0, 1000000);
      d.weapons.push_back(row);
    }
  }
}

}  // namespace

const char* TypeDropBonusName(TypeDropBonus t) {
  int i = static_cast<int>(t);
  return i >= 0 && i < 10 ? kKindNames[i] : "?";
}

std::optional<TypeDropBonus> ParseTypeDropBonus(const std::string& name) {
  for (int i = 0; i < 10; ++i)
    if (name == kKindNames[i]) return static_cast<TypeDropBonus>(i);
  return std::nullopt;
}

Rng& RewardsRandom() {
  static Rng rng(1);
  return rng;
}

void SeedRewardsRandom(uint64_t engineSeed) { RewardsRandom().Seed(engineSeed * 0x9E3779B97F4A7C15ull + 0x5EEDull); }

const std::vector<std::string>& KnownPerkNames() {
  static const std::vector<std::string> names = {"MoreDamage", "CriticalChance", "Regeneration", "Armor",
                                                 "AttackSpeed", "MoveSpeed", "MoreHealth", "Drone",
                                                 "Magnet", "DecreaseEnemyBulletSpeed", "RadiusBoom"};
  return names;
}

const DropTablesDef& RewardsContent::DropsFor(const std::string& nameScene) const {
  auto it = levels.find(nameScene);
  return it != levels.end() ? it->second : drops;
}

RewardsContent ParseRewardsContent(const JsonNode& root, const std::vector<std::string>& guns,
                                   const std::vector<std::string>& levelNames) {
  root.Keys({"experience", "perks", "drops"}, {"botPerkPreference", "levels", "chest", "drone"});
  RewardsContent c;
  JsonNode exp = root["experience"];
  if (exp.size() == 0) exp.Fail("at least one experience step");
  for (const JsonNode& s : exp.Items()) c.expsPlus.push_back(s.Int(1, 10000000));

  const auto& known = KnownPerkNames();
  for (const JsonNode& p : root["perks"].Items()) {
    p.Keys({"name", "options"}, {"icon"});
    PerkDef perk;
    perk.name = p["name"].String();
    if (std::find(known.begin(), known.end(), perk.name) == known.end())
      p["name"].Fail("a perk the hero understands: one of " + Join(known));
    for (const PerkDef& other : c.perks)
      if (other.name == perk.name) p["name"].Fail("a perk name not used before in the table");
    if (p.Has("icon")) {
      perk.icon = p["icon"].String();
      perk.iconColor = p["icon"].ColorValue();
    }
    JsonNode opts = p["options"];
    if (opts.size() == 0) opts.Fail("at least one option");
    float prev = 0;
    for (const JsonNode& o : opts.Items()) {
      o.Keys({"name", "description", "value"}, {});
      PerkOptionDef opt{o["name"].String(), o["description"].String(), o["value"].Float(-1000, 1000)};
      // Options hold rising totals; a total below the last would take a step back.
      if (perk.name != "Drone" && opt.value < prev) o["value"].Fail("a total not below the option before");
      prev = opt.value;
      perk.options.push_back(opt);
    }
    c.perks.push_back(perk);
  }
  if (auto pref = root.Optional("botPerkPreference")) {
    for (const JsonNode& n : pref->Items()) {
      std::string name = n.String();
      if (std::none_of(c.perks.begin(), c.perks.end(), [&](const PerkDef& p) { return p.name == name; }))
        n.Fail("a perk of \"perks\"");
      c.botPerkPreference.push_back(name);
    }
  }
  ParseDrops(root["drops"], c.drops, guns, true);
  if (auto levels = root.Optional("levels")) {
    for (const auto& [name, node] : levels->Members()) {
      if (!levelNames.empty() && std::find(levelNames.begin(), levelNames.end(), name) == levelNames.end())
        node.Fail("a level scene name of levels.json");
      DropTablesDef d = c.drops;
      ParseDrops(node, d, guns, false);
      c.levels[name] = d;
    }
  }
  if (auto chest = root.Optional("chest")) {
    chest->Keys({}, {"idleDuration", "destroyAfterOpenDuration"});
    c.chest.idleDuration = chest->Float("idleDuration", c.chest.idleDuration);
    c.chest.destroyAfterOpenDuration = chest->Float("destroyAfterOpenDuration", c.chest.destroyAfterOpenDuration);
    if (c.chest.idleDuration < 0 || c.chest.idleDuration > 60) (*chest)["idleDuration"].Fail("0 to 60 seconds");
    if (c.chest.destroyAfterOpenDuration < 0.8f || c.chest.destroyAfterOpenDuration > 60)
      (*chest)["destroyAfterOpenDuration"].Fail("0.8 to 60 seconds");
  }
  if (auto d = root.Optional("drone")) {
    d->Keys({}, {"distanceLostTarget", "minDistanceRadius", "maxDistanceRadius", "attackSpeed", "damage",
                 "attackRadius", "height"});
    DroneDef& r = c.drone;
    if (d->Has("distanceLostTarget")) r.distanceLostTarget = (*d)["distanceLostTarget"].Float(0.5f, 100);
    if (d->Has("minDistanceRadius")) r.minDistanceRadius = (*d)["minDistanceRadius"].Float(0.1f, 50);
    if (d->Has("maxDistanceRadius")) r.maxDistanceRadius = (*d)["maxDistanceRadius"].Float(0.1f, 50);
    if (r.maxDistanceRadius < r.minDistanceRadius) (*d)["maxDistanceRadius"].Fail("not below minDistanceRadius");
    if (d->Has("attackSpeed")) r.attackSpeed = (*d)["attackSpeed"].Float(0.05f, 60);
    if (d->Has("damage")) r.damage = (*d)["damage"].Int(0, 1000000);
    if (d->Has("attackRadius")) r.attackRadius = (*d)["attackRadius"].Float(0.5f, 100);
    if (d->Has("height")) r.height = (*d)["height"].Float(0, 20);
  }
  return c;
}

RewardsContent LoadRewardsContent(const std::filesystem::path& contentDir) {
  WeaponContent weapons = LoadWeaponContent(contentDir);
  std::vector<std::string> guns;
  for (const GunDef& g : weapons.guns) guns.push_back(g.id);
  std::vector<std::string> levels;
  for (const LevelInfo& l : LoadLevels(contentDir)) levels.push_back(l.nameScene);
  return ParseRewardsContent(LoadJsonFile(contentDir / "rewards" / "rewards.json", "rewards/rewards.json"), guns, levels);
}

}  // namespace ts
