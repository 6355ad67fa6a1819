/*
 * Turns the JSON documents for effects, projectiles and guns into typed records and stops at the
 * first value that breaks a rule, so a caller gets complete content or an exception.
 * ParseWeaponContent must take the documents in that order: a projectile's explosionFX is looked
 * up among the effects already read, and a gun's bullet among the projectiles. One id set runs
 * through all three passes. For projectiles and guns the class is read first, because it decides
 * which other keys are accepted. An optional key that is absent leaves the record's default in
 * place.
 */
#include "battle/weapons/weapon_content.h"

#include <algorithm>
#include <set>

#include "platform/audio/audio_clip.h"
#include "content/engine_settings.h"

namespace ts {

namespace {

// Upper limits for authored numbers. startSpeed and maxSpeed share kMaxSpeed, and the damage of
// effects and projectiles shares kMaxDamage.
constexpr float kMaxSpeed = 1000;
constexpr float kMaxRange = 1000;
constexpr int kMaxDamage = 1'000'000;

bool Contains(const std::vector<std::string>& v, const std::string& s) {
  return std::find(v.begin(), v.end(), s) != v.end();
}

// Returns the name in n only if it equals one of the choices exactly, so a difference in case is
// an error. The text in what reads as the thing expected, because the message continues it with
// the list of choices and the name found.
std::string OneOf(const JsonNode& n, const std::vector<std::string>& choices, const std::string& what) {
  std::string s = n.Name();
  if (!Contains(choices, s)) n.Fail(what + " (one of: " + Join(choices) + "), found \"" + s + "\"");
  return s;
}

// Taken from the recipes themselves, so a sound added there is accepted here without a second list
// to keep in step.
std::vector<std::string> SoundNames() {
  std::vector<std::string> v;
  for (const auto& r : BuiltinRecipes()) v.push_back(r.name);
  return v;
}

}  // namespace

// Only "particles" is required; an effect with nothing else takes every other value from
// EffectDef. Uniqueness of the id is left to the caller, since this function sees one entry at a
// time.
EffectDef ParseEffectDef(const std::string& id, const JsonNode& n) {
  n.AllowOnly({"duration", "delay", "damage", "colliderRadius", "groundFlash", "particles"});
  EffectDef e;
  e.id = id;
  if (auto d = n.Optional("duration")) e.duration = d->Float(0, 60);
  if (auto d = n.Optional("delay")) e.delay = d->Float(0, 60);
  if (auto d = n.Optional("damage")) e.damage = d->Int(0, kMaxDamage);
  if (auto r = n.Optional("colliderRadius")) e.colliderRadius = r->Float(0, 100);
  // The presence of the object switches the flash on. Once it is there, both color and size must
  // be given, so the record's flash defaults never mix with authored ones.
  if (auto g = n.Optional("groundFlash")) {
    g->AllowOnly({"color", "size"});
    e.groundFlash = true;
    e.flashColor = (*g)["color"].ColorValue();
    e.flashSize = (*g)["size"].Float(0.01f, 100);
  }
  e.particles = ParseEmitters(n["particles"]);
  return e;
}

namespace {

// These must match the branches of BuildProjectileLook. A kind listed here without a branch there
// would pass the check and then show nothing but its trail.
const std::vector<std::string> kLookKinds = {"bullet", "bolt", "shell", "rocket", "grenade", "mine", "beam", "orb", "strike"};

// kind, color and size are required; glow and length fall back to the record. A trail object turns
// the trail on and must carry all three of its members.
ProjectileLook ParseLook(const JsonNode& n) {
  n.AllowOnly({"kind", "color", "glow", "size", "length", "trail"});
  ProjectileLook l;
  l.kind = OneOf(n["kind"], kLookKinds, "a projectile look");
  l.color = n["color"].ColorValue();
  if (auto g = n.Optional("glow")) l.glow = g->ColorValue();
  l.size = n["size"].Float(0.01f, 10);
  if (auto len = n.Optional("length")) l.length = len->Float(0.01f, 20);
  if (auto t = n.Optional("trail")) {
    t->AllowOnly({"color", "time", "width"});
    l.trail = true;
    l.trailColor = (*t)["color"].ColorValue();
    l.trailTime = (*t)["time"].Float(0.01f, 10);
    l.trailWidth = (*t)["width"].Float(0.01f, 10);
  }
  return l;
}

// Keys every projectile takes, then the keys of each class.
const std::vector<std::string> kCommonProjectileKeys = {"class",    "layer", "tag", "damage",     "startSpeed",
                                                        "radiusAttack", "explosionFX", "collider", "mass",
                                                        "useGravity",   "drag",        "look"};

// The keys a class takes beyond the common ones. An empty result (BaseBullet, PiercerBullet,
// TargetBullet) means the common keys are all it accepts. A new per-class value needs an entry
// here as well as a read in ParseProjectile, or AllowOnly rejects it first: "timer" on a Mine is
// an error although the code below can read it.
std::vector<std::string> ClassKeys(const std::string& cls) {
  if (cls == "ExplosionBullet") return {"explosionRadius", "explosionSound", "soundVolume"};
  if (cls == "GaussBullet") return {"rayHitLayer"};
  if (cls == "GravityBullet") return {"gravity"};
  if (cls == "BulletTarget") return {"maxHeight", "lifeDuration"};
  if (cls == "HomingMissile") return {"aoeRadius", "maxSpeed"};
  if (cls == "UnguidedMissile") return {"aoeRadius"};
  if (cls == "EnemyHomingMissile") return {"aoeRadius", "maxSpeed", "explosionSound"};
  if (cls == "EnemyBlast") return {"explosionRadius", "explosionSound", "soundVolume"};
  if (cls == "TimeDelayGrenade") return {"aoeRadius", "timer", "explosionSound"};
  if (cls == "Mine") return {"aoeRadius", "explosionSound"};
  if (cls == "ArtilleryStrike") return {"telegraphTiming", "damageRadius", "mask"};
  return {};
}

// Classes whose flight time is range ÷ speed or that move by their speed: a speed of 0
// would make a projectile that never ends or never moves.
bool NeedsSpeed(const std::string& cls) {
  return cls != "GaussBullet" && cls != "Mine" && cls != "EnemyBlast" && cls != "ArtilleryStrike";
}
// Classes that stay where they are made: their range means nothing.
bool Stationary(const std::string& cls) { return cls == "Mine" || cls == "EnemyBlast" || cls == "ArtilleryStrike"; }

// Reads one projectile. The optional per-class reads below need no class test, because AllowOnly
// has already refused keys of other classes; their fields simply keep the record's defaults.
ProjectileDef ParseProjectile(const std::string& id, const JsonNode& n, const std::vector<std::string>& layers,
                              const std::vector<std::string>& tags, const std::vector<std::string>& sounds) {
  ProjectileDef p;
  p.id = id;
  p.cls = OneOf(n["class"], ProjectileClasses(), "a projectile class");
  std::vector<std::string> allowed = kCommonProjectileKeys;
  for (auto& k : ClassKeys(p.cls)) allowed.push_back(k);
  n.AllowOnly(allowed);
  p.layer = OneOf(n["layer"], layers, "a layer of physics.json");
  if (auto t = n.Optional("tag")) p.tag = OneOf(*t, tags, "a tag of physics.json");
  p.damage = n["damage"].Int(0, kMaxDamage);
  // The node is kept so that the class rule can fail at startSpeed itself. A speed of 0 passes the
  // range check, then fails for a HomingMissile and is accepted for a Mine.
  JsonNode speed = n["startSpeed"];
  p.startSpeed = speed.Float(0, kMaxSpeed);
  if (NeedsSpeed(p.cls) && p.startSpeed <= 0) speed.Fail("a speed above 0 for a " + p.cls);
  // Same pattern, but with a different set of exempt classes: a GaussBullet may have speed 0 yet
  // still needs a range above 0, while a Mine may have 0 for both.
  JsonNode range = n["radiusAttack"];
  p.radiusAttack = range.Float(0, kMaxRange);
  if (!Stationary(p.cls) && p.radiusAttack <= 0) range.Fail("a range above 0");
  // Stored unchecked, because the effects are not passed in here; ParseWeaponContent verifies it
  // right after this function returns.
  p.explosionFX = n.String("explosionFX", "");
  JsonNode col = n["collider"];
  col.AllowOnly({"radius"});
  p.colliderRadius = col["radius"].Float(0.01f, 20);
  if (auto m = n.Optional("mass")) p.mass = m->Float(0.001f, 10000);
  // The default depends on the class: a TimeDelayGrenade falls unless told otherwise, and the
  // other classes do so only on request.
  p.useGravity = n.Bool("useGravity", p.cls == "TimeDelayGrenade");
  if (auto d = n.Optional("drag")) p.drag = d->Float(0, 100);
  p.look = ParseLook(n["look"]);
  if (auto v = n.Optional("explosionRadius")) p.explosionRadius = v->Float(0, 100);
  if (auto v = n.Optional("explosionSound")) p.explosionSound = OneOf(*v, sounds, "a built-in sound");
  if (auto v = n.Optional("soundVolume")) p.soundVolume = v->Float(0, 1);
  // An authored list must name at least one layer. For a GaussBullet the list itself is mandatory;
  // for the other classes the key was already refused above.
  if (auto v = n.Optional("rayHitLayer")) {
    for (const JsonNode& l : v->Items()) p.rayHitLayer.push_back(OneOf(l, layers, "a layer of physics.json"));
    if (p.rayHitLayer.empty()) v->Fail("at least one layer");
  } else if (p.cls == "GaussBullet") {
    n["rayHitLayer"];  // required: fails naming the member
  }
  p.gravity = n.Bool("gravity", false);
  if (auto v = n.Optional("maxHeight")) p.maxHeight = v->Float(0, 100);
  if (auto v = n.Optional("lifeDuration")) p.lifeDuration = v->Float(0.01f, 600);
  if (auto v = n.Optional("aoeRadius")) p.aoeRadius = v->Float(0, 100);
  if (auto v = n.Optional("maxSpeed")) p.maxSpeed = v->Float(0.01f, kMaxSpeed);
  // The enemy missile's thrust and turn divide by its top speed: it must be authored.
  if (p.cls == "EnemyHomingMissile") p.maxSpeed = n["maxSpeed"].Float(0.01f, kMaxSpeed);
  if (auto v = n.Optional("timer")) p.timer = v->Float(0, 600);
  if (auto v = n.Optional("telegraphTiming")) p.telegraphTiming = v->Float(0, 60);
  if (auto v = n.Optional("damageRadius")) p.damageRadius = v->Float(0.1f, 100);
  // An absent mask stays empty, which the record defines as the hero's layers. An authored empty
  // list is refused, so that meaning can come only from leaving the key out.
  if (auto v = n.Optional("mask")) {
    for (const JsonNode& l : v->Items()) p.mask.push_back(OneOf(l, layers, "a layer of physics.json"));
    if (p.mask.empty()) v->Fail("at least one layer");
  }
  return p;
}

// barrels, length, width and color are required; spacing, housing and launcher are optional.
// spacing is the distance between barrel centres, so it has no effect on a gun with one barrel.
GunModelDef ParseGunModel(const JsonNode& n) {
  n.AllowOnly({"barrels", "length", "width", "spacing", "housing", "launcher", "color"});
  GunModelDef m;
  m.barrels = n["barrels"].Int(1, 8);
  m.length = n["length"].Float(0.05f, 10);
  m.width = n["width"].Float(0.01f, 5);
  if (auto s = n.Optional("spacing")) m.spacing = s->Float(0, 5);
  // Sides of zero are accepted, but BuildGunMesh draws the box only when all three are above zero:
  // a housing of 1, 0, 1 parses and shows nothing.
  if (auto h = n.Optional("housing")) {
    m.housing = h->Vec3();
    if (m.housing.x < 0 || m.housing.y < 0 || m.housing.z < 0) h->Fail("a box size with no negative side");
  }
  m.launcher = n.Bool("launcher", false);
  m.color = n["color"].ColorValue();
  return m;
}

// Works with ParseGun as ClassKeys does with ParseProjectile: a key must be listed here before its
// read there can be reached.
std::vector<std::string> GunClassKeys(const std::string& cls) {
  if (cls == "DoubleGun" || cls == "TripleGun") return {"angleVariance"};
  if (cls == "ShotGun") return {"angleVariance", "countBullets", "maxDelayBetweenBullets"};
  if (cls == "BrowningGun") return {"radiusScatter"};
  if (cls == "GrenadeLaucher") return {"verticalForce"};
  return {};
}

// Needs the full projectile list, because both the existence and the class of the bullet are
// checked against it.
GunDef ParseGun(const std::string& id, const JsonNode& n, const std::vector<ProjectileDef>& projectiles,
                const std::vector<std::string>& sounds) {
  GunDef g;
  g.id = id;
  g.cls = OneOf(n["class"], GunClasses(), "a gun class");
  std::vector<std::string> allowed = {"class", "bullet", "energyOneShoot", "reloadDuration", "iconGun", "shootSound",
                                      "gunModel"};
  for (auto& k : GunClassKeys(g.cls)) allowed.push_back(k);
  n.AllowOnly(allowed);
  JsonNode bullet = n["bullet"];
  g.bullet = bullet.Name();
  // Fail throws, so the iterator points at a real projectile from here on and its class can be
  // read.
  auto it = std::find_if(projectiles.begin(), projectiles.end(), [&](const ProjectileDef& p) { return p.id == g.bullet; });
  if (it == projectiles.end()) bullet.Fail("a projectile id of weapons/projectiles.json, found \"" + g.bullet + "\"");
  // The rule runs one way: a GaussCannonGun demands a GaussBullet, but a GaussBullet may also be
  // named by another gun class such as OneGun.
  if (g.cls == "GaussCannonGun" && it->cls != "GaussBullet")
    bullet.Fail("a GaussBullet projectile for a GaussCannonGun, found a " + it->cls);
  // A list of accepted classes rather than refused ones, so a projectile class added later is
  // rejected for this gun until it is named here.
  if (g.cls == "GrenadeLaucher" && it->cls != "TimeDelayGrenade" && it->cls != "GravityBullet" &&
      it->cls != "ExplosionBullet" && it->cls != "BaseBullet")
    bullet.Fail("a projectile that flies under its own velocity for a GrenadeLaucher, found a " + it->cls);
  g.energyOneShoot = n["energyOneShoot"].Float(0, 10000);
  g.reloadDuration = n["reloadDuration"].Float(0.01f, 60);
  g.iconGun = n["iconGun"].Name();
  if (auto s = n.Optional("shootSound")) g.shootSound = OneOf(*s, sounds, "a built-in sound");
  g.model = ParseGunModel(n["gunModel"]);
  if (auto v = n.Optional("angleVariance")) g.angleVariance = v->Float(0, 180);
  if (auto v = n.Optional("countBullets")) g.countBullets = v->Int(1, 64);
  if (auto v = n.Optional("maxDelayBetweenBullets")) g.maxDelayBetweenBullets = v->Float(0, 5);
  if (auto v = n.Optional("radiusScatter")) g.radiusScatter = v->Float(0, 180);
  if (auto v = n.Optional("verticalForce")) g.verticalForce = v->Float(0, 10);
  return g;
}

// insert reports false when the id is already present. The error is raised at the later entry: if
// an effect and a gun share an id, the gun is the one named.
void CheckNewId(std::set<std::string>& ids, const std::string& id, const JsonNode& at) {
  if (!ids.insert(id).second) at.Fail("an id not used by another effect, projectile or gun, found \"" + id + "\" again");
}

}  // namespace

// The accepted values of "class". ClassKeys, NeedsSpeed and Stationary compare the same strings,
// so a name changed only here would lose its extra keys and its exemptions without an error. The
// list is built on the first call, and the reference stays valid afterwards.
const std::vector<std::string>& ProjectileClasses() {
  static const std::vector<std::string> v = {"BaseBullet",     "ExplosionBullet", "GaussBullet",     "GravityBullet",
                                             "PiercerBullet",  "TargetBullet",    "BulletTarget",    "HomingMissile",
                                             "UnguidedMissile", "TimeDelayGrenade", "Mine",          "EnemyHomingMissile",
                                             "EnemyBlast",      "ArtilleryStrike"};
  return v;
}

const std::vector<std::string>& GunClasses() {
  static const std::vector<std::string> v = {"OneGun",       "DoubleGun",    "TripleGun",        "ShotGun",
                                             "BrowningGun",  "ExplosiveGun", "GaussCannonGun",   "SeekerRocketsGun",
                                             "GrenadeLaucher"};
  return v;
}

// A linear search that returns a pointer into the vector. The pointer must not be kept across an
// insertion into effects, which may move the elements; the same holds for the two lookups below.
const EffectDef* WeaponContent::FindEffect(const std::string& id) const {
  for (const auto& e : effects)
    if (e.id == id) return &e;
  return nullptr;
}
const ProjectileDef* WeaponContent::FindProjectile(const std::string& id) const {
  for (const auto& p : projectiles)
    if (p.id == id) return &p;
  return nullptr;
}
const GunDef* WeaponContent::FindGun(const std::string& id) const {
  for (const auto& g : guns)
    if (g.id == id) return &g;
  return nullptr;
}

WeaponContent ParseWeaponContent(const JsonNode& effects, const JsonNode& projectiles, const JsonNode& guns,
                                 const std::vector<std::string>& layerNames, const std::vector<std::string>& tagNames) {
  WeaponContent out;
  std::set<std::string> ids;
  const std::vector<std::string> sounds = SoundNames();

  effects.AllowOnly({"effects"});
  for (const auto& [id, n] : effects["effects"].Members()) {
    CheckNewId(ids, id, n);
    out.effects.push_back(ParseEffectDef(id, n));
  }

  projectiles.AllowOnly({"projectiles"});
  // The id is checked before the entry is parsed, so a duplicate is reported as such even when its
  // contents are also wrong.
  for (const auto& [id, n] : projectiles["projectiles"].Members()) {
    CheckNewId(ids, id, n);
    ProjectileDef p = ParseProjectile(id, n, layerNames, tagNames, sounds);
    // An empty explosionFX means no effect and skips the lookup. The member is fetched again on
    // failure so that the error carries its path, not the path of the whole projectile.
    if (!p.explosionFX.empty() && !out.FindEffect(p.explosionFX))
      n["explosionFX"].Fail("an effect id of weapons/effects.json, found \"" + p.explosionFX + "\"");
    out.projectiles.push_back(std::move(p));
  }

  guns.AllowOnly({"guns"});
  for (const auto& [id, n] : guns["guns"].Members()) {
    CheckNewId(ids, id, n);
    out.guns.push_back(ParseGun(id, n, out.projectiles, sounds));
  }
  return out;
}

WeaponContent LoadWeaponContent(const std::filesystem::path& contentDir) {
  EngineSettings engine = LoadEngineSettings(contentDir);
  // Layer slots without a name are dropped, so they neither match a reference nor appear among the
  // choices in an error message.
  std::vector<std::string> layers;
  for (const auto& l : engine.physics.layers)
    if (!l.empty()) layers.push_back(l);
  // All three documents are loaded before parsing starts, so a guns file that cannot be loaded is
  // reported ahead of a bad value in the effects.
  JsonNode effects = LoadJsonFile(contentDir / "weapons" / "effects.json", "weapons/effects.json");
  JsonNode projectiles = LoadJsonFile(contentDir / "weapons" / "projectiles.json", "weapons/projectiles.json");
  JsonNode guns = LoadJsonFile(contentDir / "weapons" / "guns.json", "weapons/guns.json");
  return ParseWeaponContent(effects, projectiles, guns, layers, engine.tags);
}

}  // namespace ts
