/*
 * Reads the rewards JSON into a RewardsContent, checking names, ranges and cross-references as it
 * goes, and answers lookups on the result. LoadRewardsContent gathers gun ids and level scene
 * names first, then hands them with the JSON root to ParseRewardsContent, which passes each
 * section to the small Parse helpers. Sections are read in dependency order, because perk
 * preferences, level tables, looks and the level-up effect refer to something parsed earlier. A
 * bad value is reported through Fail on the node that holds it, with text describing what was
 * expected there. SeedRewardsRandom stands apart from the parsing and seeds the two random streams
 * from one engine seed.
 */
#include "battle/rewards/rewards_content.h"

#include <algorithm>

#include "battle/weapons/weapon_content.h"
#include "platform/audio/audio_clip.h"
#include "platform/render/sprites.h"
#include "profile/profile_content.h"

namespace ts {

namespace {

// The position of a name is the numeric value of its TypeDropBonus, since the two conversion
// functions below cast between index and enum. Reordering or inserting names here without the same
// change to the enum would silently swap kinds. The spelling is matched exactly, "Expirience"
// included.
constexpr const char* kKindNames[] = {"Freeze",  "FireBullets", "SlowTime", "ReturnBullets",  "Expirience",
                                      "AttackSpeed", "FireRain", "Repair",   "ShieldImmortal", "Gun"};

// The kinds a bonus row or a look may name. It is not the same set as kKindNames: DoubleDamage is
// only here and Gun only there, and the order here carries no meaning.
const std::vector<std::string> kBonusClasses = {"Freeze", "FireBullets", "SlowTime", "ReturnBullets", "Expirience",
                                                "AttackSpeed", "DoubleDamage", "FireRain", "Repair", "ShieldImmortal"};


// Accepts the icon sprites plus "marker" and "circle", which are allowed by name in addition to
// that list.
std::string Icon(const JsonNode& n) {
  std::string s = n.String();
  const auto& icons = IconSpriteNames();
  if (std::find(icons.begin(), icons.end(), s) == icons.end() && s != "marker" && s != "circle")
    n.Fail("an icon sprite: one of " + Join(icons) + ", marker, circle");
  return s;
}

// The list of names is rebuilt from the recipes on each call, so a new built-in recipe is accepted
// here with no second list to update.
std::string Sound(const JsonNode& n) {
  std::string s = n.String();
  std::vector<std::string> names;
  for (const auto& r : BuiltinRecipes()) names.push_back(r.name);
  if (std::find(names.begin(), names.end(), s) == names.end()) n.Fail("a built-in sound: one of " + Join(names));
  return s;
}

// Checks against the effects parsed so far, so the caller must have filled `effects` completely
// before reading anything that refers to one.
std::string EffectId(const JsonNode& n, const std::vector<EffectDef>& effects) {
  std::string s = n.String();
  if (std::none_of(effects.begin(), effects.end(), [&](const EffectDef& e) { return e.id == s; }))
    n.Fail("an effect of \"effects\"");
  return s;
}

// Keys takes the required keys first and the optional ones second. An absent mesh or y keeps the
// default of BonusShellDef, while an absent pulse or spin is set to 0.
BonusShellDef ParseShell(const JsonNode& n) {
  n.Keys({"color", "size"}, {"mesh", "y", "pulse", "spin"});
  BonusShellDef d;
  if (n.Has("mesh")) {
    d.mesh = n["mesh"].String();
    if (d.mesh != "sphere" && d.mesh != "cylinder" && d.mesh != "box") n["mesh"].Fail("sphere, cylinder or box");
  }
  d.color = n["color"].ColorValue();
  d.size = n["size"].Vec3();
  // Each axis is checked by itself, so (2, 0, 2) is refused although two of its sizes are fine,
  // and exactly 100 still passes.
  if (d.size.x <= 0 || d.size.y <= 0 || d.size.z <= 0 || d.size.x > 100 || d.size.y > 100 || d.size.z > 100)
    n["size"].Fail("three sizes above 0 and at most 100");
  d.y = n.Has("y") ? n["y"].Float(-10, 20) : d.y;
  d.pulse = n.Has("pulse") ? n["pulse"].Float(0, 0.5f) : 0;
  d.spin = n.Has("spin") ? n["spin"].Float(-2000, 2000) : 0;
  return d;
}

// Serves both the ring and the nova of a look. Unlike a shell's size, the size here is a single
// number.
BonusRingDef ParseRing(const JsonNode& n) {
  n.Keys({"color", "size"}, {"sprite", "spin"});
  BonusRingDef d;
  if (n.Has("sprite")) {
    d.sprite = n["sprite"].String();
    const auto& all = SpriteNames();
    if (std::find(all.begin(), all.end(), d.sprite) == all.end()) n["sprite"].Fail("a sprite: one of " + Join(all));
  }
  d.color = n["color"].ColorValue();
  d.size = n["size"].Float(0.1f, 300);
  d.spin = n.Has("spin") ? n["spin"].Float(-2000, 2000) : 0;
  return d;
}

// Only color and impact are required; every other key left out keeps the FireShellDef default. The
// impact must be the id of a parsed effect.
FireShellDef ParseFireShell(const JsonNode& n, const std::vector<EffectDef>& effects) {
  n.Keys({"color", "impact"}, {"trail", "size", "fallHeight", "fallSpeed", "sound", "volume", "passes", "attempts"});
  FireShellDef d;
  d.color = n["color"].ColorValue();
  d.impact = EffectId(n["impact"], effects);
  if (n.Has("trail")) d.trail = n["trail"].ColorValue();
  if (n.Has("size")) d.size = n["size"].Float(0.05f, 5);
  if (n.Has("fallHeight")) d.fallHeight = n["fallHeight"].Float(1, 100);
  if (n.Has("fallSpeed")) d.fallSpeed = n["fallSpeed"].Float(1, 500);
  if (n.Has("sound")) d.sound = Sound(n["sound"]);
  if (n.Has("volume")) d.volume = n["volume"].Float(0, 1);
  if (n.Has("passes")) d.passes = n["passes"].Int(1, 100);
  if (n.Has("attempts")) d.attempts = n["attempts"].Int(1, 200);
  return d;
}

// The kind comes from the key of the look in the JSON object and decides which of the
// kind-specific keys are allowed. Those are checked at the end, after the values themselves have
// been read.
BonusLookDef ParseLook(const std::string& kind, const JsonNode& n, const std::vector<EffectDef>& effects) {
  n.Keys({"icon", "color"}, {"sound", "volume", "burst", "burstAt", "aura", "attach", "shell", "ring", "tint", "nova",
                             "novaSeconds", "enemyEffect", "enemyShell", "enemyTint", "fireShell"});
  BonusLookDef d;
  d.kind = kind;
  d.icon = Icon(n["icon"]);
  d.color = n["color"].ColorValue();
  if (n.Has("sound")) d.sound = Sound(n["sound"]);
  if (n.Has("volume")) d.volume = n["volume"].Float(0, 1);
  if (n.Has("burst")) d.burst = EffectId(n["burst"], effects);
  if (n.Has("burstAt")) {
    std::string at = n["burstAt"].String();
    if (at != "hero" && at != "pickup") n["burstAt"].Fail("hero or pickup");
    // The two allowed words become one flag, so leaving burstAt out keeps the default of
    // BonusLookDef rather than choosing either word here.
    d.burstAtPickup = at == "pickup";
  }
  if (n.Has("aura")) d.aura = EffectId(n["aura"], effects);
  if (n.Has("attach")) {
    std::string at = n["attach"].String();
    if (at != "hero" && at != "muzzle") n["attach"].Fail("hero or muzzle");
    d.onMuzzle = at == "muzzle";
  }
  if (n.Has("shell")) d.shell = ParseShell(n["shell"]);
  if (n.Has("ring")) d.ring = ParseRing(n["ring"]);
  if (n.Has("tint")) d.tint = n["tint"].ColorValue();
  if (n.Has("nova")) d.nova = ParseRing(n["nova"]);
  if (n.Has("novaSeconds")) d.novaSeconds = n["novaSeconds"].Float(0.05f, 10);
  if (n.Has("enemyEffect")) d.enemyEffect = EffectId(n["enemyEffect"], effects);
  if (n.Has("enemyShell")) d.enemyShell = ParseShell(n["enemyShell"]);
  if (n.Has("enemyTint")) d.enemyTint = n["enemyTint"].ColorValue();
  if (n.Has("fireShell")) d.fireShell = ParseFireShell(n["fireShell"], effects);
  bool forEnemies = n.Has("nova") || n.Has("enemyEffect") || n.Has("enemyShell") || n.Has("enemyTint");
  if (forEnemies && kind != "Freeze") n.Fail("enemy frost (nova, enemyEffect, enemyShell, enemyTint) only on the Freeze look");
  if (n.Has("fireShell") && kind != "FireRain") n["fireShell"].Fail("no fireShell here: only the FireRain look rains");
  return d;
}

// One key list covers all kinds, so the fields that belong to a single kind are optional to Keys
// and are demanded further down by the kind that uses them.
BonusDef ParseBonus(const JsonNode& n) {
  n.Keys({"kind", "weight"}, {"duration", "countExp", "koefRepair", "koefSlowTime", "damage", "dotDuration",
                              "dotInterval", "radius"});
  BonusDef b;
  b.kind = n["kind"].String();
  if (std::find(kBonusClasses.begin(), kBonusClasses.end(), b.kind) == kBonusClasses.end())
    n["kind"].Fail("a bonus kind: one of " + Join(kBonusClasses));
  b.weight = n["weight"].Int(0, 1000000);
  b.duration = n.Has("duration") ? n["duration"].Float(0, 600) : 0;
  // Read without a Has test, because these kinds have no fallback for their own numbers. The same
  // key on another kind is accepted by Keys but not copied, so a countExp on a Repair row has no
  // effect.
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
  // A missing duration was stored as 0 above, so this one test catches both an absent and a zero
  // duration. A SlowTime row without one fails here, while a Repair row passes with 0.
  if (timed && b.duration <= 0) n["duration"].Fail("a duration above 0 for a " + b.kind + " bonus");
  return b;
}

// With `full` set, each key is read whether present or not, as the base table needs them all.
// Without it, only the keys present overwrite `d`, which already holds the base values, so a level
// lists just its differences.
void ParseDrops(const JsonNode& n, DropTablesDef& d, const std::vector<std::string>& guns, bool full) {
  n.AllowOnly({"percentageDropBonus", "weightDropBonuses", "weightDropWeapons", "bonuses", "weapons"});
  if (full || n.Has("percentageDropBonus")) d.percentageDropBonus = n["percentageDropBonus"].Int(0, 100);
  if (full || n.Has("weightDropBonuses")) d.weightDropBonuses = n["weightDropBonuses"].Int(0, 1000000);
  if (full || n.Has("weightDropWeapons")) d.weightDropWeapons = n["weightDropWeapons"].Int(0, 1000000);
  if (full || n.Has("bonuses")) {
    // A level's list replaces the inherited one instead of adding to it: a base of five bonuses
    // and a level with two gives two. Without the clear the level would end up with seven.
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

// The bound must equal the length of kKindNames. A value outside it gives "?" instead of reading
// past the array.
const char* TypeDropBonusName(TypeDropBonus t) {
  int i = static_cast<int>(t);
  return i >= 0 && i < 10 ? kKindNames[i] : "?";
}

// The reverse of TypeDropBonusName, by exact match. A name outside kKindNames gives an empty
// optional, which callers have to test before use.
std::optional<TypeDropBonus> ParseTypeDropBonus(const std::string& name) {
  for (int i = 0; i < 10; ++i)
    if (name == kKindNames[i]) return static_cast<TypeDropBonus>(i);
  return std::nullopt;
}

// Different multipliers and offsets give the two generators different seeds from one engine seed,
// so the same engine seed repeats both streams. The offsets matter at seed 0, where the products
// vanish and the seeds become 0x5EED and 0xF00D. Overflow is harmless, since unsigned 64-bit
// arithmetic wraps.
void SeedRewardsRandom(uint64_t engineSeed) {
  RewardsRandom().Seed(engineSeed * 0x9E3779B97F4A7C15ull + 0x5EEDull);
  EffectsRandom().Seed(engineSeed * 0xD1B54A32D192ED03ull + 0xF00Dull);
}

// The perk table is checked against this list, so a new perk has to be added here before content
// may name it.
const std::vector<std::string>& KnownPerkNames() {
  static const std::vector<std::string> names = {"MoreDamage", "CriticalChance", "Regeneration", "Armor",
                                                 "AttackSpeed", "MoveSpeed", "MoreHealth", "Drone",
                                                 "Magnet", "DecreaseEnemyBulletSpeed", "RadiusBoom"};
  return names;
}

// The pointer refers into the `effects` vector, so it holds only while this RewardsContent lives
// and the vector is not changed. An unknown id gives nullptr.
const EffectDef* RewardsContent::FindEffect(const std::string& id) const {
  for (const EffectDef& e : effects)
    if (e.id == id) return &e;
  return nullptr;
}

// Looks are optional in the content, so a valid bonus kind can still give nullptr here.
const BonusLookDef* RewardsContent::LookOf(const std::string& kind) const {
  auto it = looks.find(kind);
  return it != looks.end() ? &it->second : nullptr;
}

// A level's entry is already a complete table, merged at parse time, so nothing is combined here.
// A scene without an entry gets the base table.
const DropTablesDef& RewardsContent::DropsFor(const std::string& nameScene) const {
  auto it = levels.find(nameScene);
  return it != levels.end() ? it->second : drops;
}

// The order of the sections matters: perks come before botPerkPreference, drops before levels, and
// effects before looks and levelUp. Moving one ahead of what it refers to would check it against
// an empty list or copy an unfilled table.
RewardsContent ParseRewardsContent(const JsonNode& root, const std::vector<std::string>& guns,
                                   const std::vector<std::string>& levelNames) {
  root.Keys({"experience", "perks", "drops"}, {"botPerkPreference", "levels", "chest", "drone", "effects", "looks", "levelUp"});
  RewardsContent c;
  JsonNode exp = root["experience"];
  if (exp.size() == 0) exp.Fail("at least one experience step");
  for (const JsonNode& s : exp.Items()) c.expsPlus.push_back(s.Int(1, 10000000));

  const auto& known = KnownPerkNames();
  for (const JsonNode& p : root["perks"].Items()) {
    p.Keys({"name", "options"}, {"icon", "color"});
    PerkDef perk;
    perk.name = p["name"].String();
    if (std::find(known.begin(), known.end(), perk.name) == known.end())
      p["name"].Fail("a perk the hero understands: one of " + Join(known));
    // Only the perks already accepted are compared, so the second of two equal names is the one
    // reported.
    for (const PerkDef& other : c.perks)
      if (other.name == perk.name) p["name"].Fail("a perk name not used before in the table");
    if (p.Has("icon")) perk.icon = Icon(p["icon"]);
    if (p.Has("color")) perk.iconColor = p["color"].ColorValue();
    JsonNode opts = p["options"];
    if (opts.size() == 0) opts.Fail("at least one option");
    // Starting from 0 also bars a negative first total. Values 5, 10, 10 pass, since equal totals
    // are allowed, while 10 then 5 fails at the 5. Drone is exempt from both rules.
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
      // An empty `levelNames` turns this check off, so a caller without a level list can still
      // parse the tables.
      if (!levelNames.empty() && std::find(levelNames.begin(), levelNames.end(), name) == levelNames.end())
        node.Fail("a level scene name of levels.json");
      // Starts from a copy of the base drops. A level that sets only percentageDropBonus to 40
      // keeps the base weights and both base lists.
      DropTablesDef d = c.drops;
      ParseDrops(node, d, guns, false);
      c.levels[name] = d;
    }
  }
  if (auto chest = root.Optional("chest")) {
    chest->Keys({}, {"idleDuration", "destroyAfterOpenDuration", "dropSound"});
    if (chest->Has("dropSound")) c.chest.dropSound = Sound((*chest)["dropSound"]);
    // These reads take a fallback but no range, so the limits are tested by hand below, on the
    // value that will really be used.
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
    // Compared after both radii are settled, so defaults take part too: raising only the minimum
    // above the default maximum is refused just like a reversed pair.
    if (r.maxDistanceRadius < r.minDistanceRadius) (*d)["maxDistanceRadius"].Fail("not below minDistanceRadius");
    if (d->Has("attackSpeed")) r.attackSpeed = (*d)["attackSpeed"].Float(0.05f, 60);
    if (d->Has("damage")) r.damage = (*d)["damage"].Int(0, 1000000);
    if (d->Has("attackRadius")) r.attackRadius = (*d)["attackRadius"].Float(0.5f, 100);
    if (d->Has("height")) r.height = (*d)["height"].Float(0, 20);
  }
  if (auto e = root.Optional("effects")) {
    if (!e->isObject()) e->Fail("an object of effects by id");
    for (const auto& [id, node] : e->Members()) c.effects.push_back(ParseEffectDef(id, node));
  }
  if (auto looks = root.Optional("looks")) {
    if (!looks->isObject()) looks->Fail("an object of looks by bonus kind");
    for (const auto& [kind, node] : looks->Members()) {
      // GunBox may have a look although it is not a bonus kind and cannot appear in a bonus row.
      if (kind != "GunBox" && std::find(kBonusClasses.begin(), kBonusClasses.end(), kind) == kBonusClasses.end())
        node.Fail("a look of a bonus kind: one of " + Join(kBonusClasses) + ", GunBox");
      c.looks[kind] = ParseLook(kind, node, c.effects);
    }
  }
  if (auto l = root.Optional("levelUp")) {
    l->Keys({}, {"effect", "sound", "volume"});
    if (l->Has("effect")) c.levelUp.effect = EffectId((*l)["effect"], c.effects);
    if (l->Has("sound")) c.levelUp.sound = Sound((*l)["sound"]);
    if (l->Has("volume")) c.levelUp.volume = (*l)["volume"].Float(0, 1);
  }
  return c;
}

// Guns and levels are loaded first because drop rows must name an existing gun and level tables an
// existing scene. Level names come from the nameScene field, the same string DropsFor is asked
// with.
RewardsContent LoadRewardsContent(const std::filesystem::path& contentDir) {
  WeaponContent weapons = LoadWeaponContent(contentDir);
  std::vector<std::string> guns;
  for (const GunDef& g : weapons.guns) guns.push_back(g.id);
  std::vector<std::string> levels;
  for (const LevelInfo& l : LoadLevels(contentDir)) levels.push_back(l.nameScene);
  return ParseRewardsContent(LoadJsonFile(contentDir / "rewards" / "rewards.json", "rewards/rewards.json"), guns, levels);
}

}  // namespace ts
