/*
 * Reads the hero definitions from JSON and builds a tank template from each. Loading checks every
 * entry against the tank catalogue and, when given, the list of gun ids, and ends only if each
 * catalogue tank has exactly one hero. BuildHeroTemplates then makes the objects: a root holding
 * the tank with its body, parameters, sound and control component, and beside it a pivot for the
 * turret. The tank's prefab name from the catalogue links both halves, since the template is
 * registered under it.
 */
#include "battle/session/hero_templates.h"

#include <algorithm>
#include <set>

#include "battle/allies/ally_builders.h"
#include "battle/hero/hero_params.h"
#include "battle/hero/hero_tank.h"
#include "battle/skills/skill_builders.h"
#include "battle/weapons/weapon_content.h"
#include "platform/audio/audio_system.h"
#include "platform/log.h"
#include "platform/physics/collider.h"
#include "platform/physics/layers.h"
#include "platform/physics/rigidbody.h"
#include "platform/render/animator.h"
#include "platform/render/effects.h"

namespace ts {

namespace {

// Only the body colour is required. The other colours and sizes keep the defaults of TankLook when
// their key is absent, and the four flags default to false. The two numbers at each read are the
// lowest and highest value accepted.
TankLook ParseLook(const JsonNode& n) {
  n.AllowOnly({"body", "tracks", "gun", "accent", "scale", "gunLength", "hullLength", "hullWidth", "hullHeight",
               "turretSides", "turretSize", "turretHeight", "turretShade", "skirts", "stripe", "hatch", "antenna"});
  TankLook l;
  l.body = n["body"].ColorValue();
  if (auto v = n.Optional("tracks")) l.tracks = v->ColorValue();
  if (auto v = n.Optional("gun")) l.gun = v->ColorValue();
  if (auto v = n.Optional("accent")) l.accent = v->ColorValue();
  if (auto v = n.Optional("scale")) l.scale = v->Float(0.3f, 4);
  if (auto v = n.Optional("gunLength")) l.gunLength = v->Float(0.2f, 6);
  if (auto v = n.Optional("hullLength")) l.hullLength = v->Float(0.5f, 2);
  if (auto v = n.Optional("hullWidth")) l.hullWidth = v->Float(0.5f, 2);
  if (auto v = n.Optional("hullHeight")) l.hullHeight = v->Float(0.3f, 3);
  if (auto v = n.Optional("turretSides")) l.turretSides = v->Int(3, 16);
  if (auto v = n.Optional("turretSize")) l.turretSize = v->Float(0.4f, 2);
  if (auto v = n.Optional("turretHeight")) l.turretHeight = v->Float(0.3f, 3);
  if (auto v = n.Optional("turretShade")) l.turretShade = v->Float(0.2f, 3);
  l.skirts = n.Bool("skirts", false);
  l.stripe = n.Bool("stripe", false);
  l.hatch = n.Bool("hatch", false);
  l.antenna = n.Bool("antenna", false);
  l.barrels = 0;  // the gun's own mesh goes on the mount
  return l;
}

// Checks one hero entry in full before anything is built from it. The code after each Fail counts
// on Fail not returning: the catalogue entry, for one, is read right after the check that it was
// found.
HeroTemplateDef ParseHero(const JsonNode& n, const TankCatalogue& catalogue, const std::vector<std::string>& knownGuns) {
  n.AllowOnly({"tank", "gun", "skills", "params", "control", "body", "model"});
  HeroTemplateDef d;
  JsonNode tank = n["tank"];
  d.tankId = tank.Name();
  auto it = std::find_if(catalogue.tanks.begin(), catalogue.tanks.end(), [&](const TankInfo& t) { return t.id == d.tankId; });
  if (it == catalogue.tanks.end()) {
    // The message lists the valid ids, separated by commas, so a typing mistake can be mended from
    // the error alone.
    std::string ids;
    for (const TankInfo& t : catalogue.tanks) ids += (ids.empty() ? "" : ", ") + t.id;
    tank.Fail("a tank id of tanks.json (" + ids + "), found \"" + d.tankId + "\"");
  }
  // The template takes its name from the catalogue's prefab, not from the tank id, so the two may
  // differ.
  d.templateName = it->prefab;
  JsonNode gun = n["gun"];
  d.gun = gun.Name();
  // An empty list of guns turns this check off, and any gun name is then accepted.
  if (!knownGuns.empty() && std::find(knownGuns.begin(), knownGuns.end(), d.gun) == knownGuns.end()) {
    std::string ids;
    for (const std::string& g : knownGuns) ids += (ids.empty() ? "" : ", ") + g;
    gun.Fail("a gun id of weapons/guns.json (" + ids + "), found \"" + d.gun + "\"");
  }
  JsonNode skills = n["skills"];
  for (const JsonNode& s : skills.Items()) d.skills.push_back(s.Name());
  if (d.skills.size() != 2) skills.Fail("two skill names");

  JsonNode p = n["params"];
  p.AllowOnly({"startMoveSpeed", "maxEnergy", "currentEnergy", "energyRecoveryInSecond", "koefCriticalDamage",
               "attackSpeed", "health"});
  d.startMoveSpeed = p["startMoveSpeed"].Float(0, 100);
  // The range above starts at 0, so zero itself has to be refused separately.
  if (d.startMoveSpeed <= 0) p["startMoveSpeed"].Fail("a move speed above 0");
  d.maxEnergy = p["maxEnergy"].Float(1, 100000);
  // The upper limit is the maximum just read, so maxEnergy must be parsed first: with a maximum of
  // 50, a start of 60 is out of range.
  d.currentEnergy = p["currentEnergy"].Float(0, d.maxEnergy);
  d.energyRecoveryInSecond = p["energyRecoveryInSecond"].Float(0, 100000);
  // Every shot waits for its energy: without a refill the hero would never fire again.
  if (!(d.energyRecoveryInSecond > 0)) p["energyRecoveryInSecond"].Fail("an energy refill above 0 per second");
  d.koefCriticalDamage = p["koefCriticalDamage"].Float(0, 100);
  if (auto v = p.Optional("attackSpeed")) d.attackSpeed = v->Float(0.01f, 100);
  if (auto v = p.Optional("health")) d.health = v->Int(1, 10000000);

  // The whole block may be left out, and so may each key in it; what is absent keeps the default
  // of HeroTemplateDef.
  if (auto c = n.Optional("control")) {
    c->AllowOnly({"tankRotationSpeed", "turretRotationSpeed", "autoAimRadius", "targetRefreshRate"});
    if (auto v = c->Optional("tankRotationSpeed")) d.tankRotationSpeed = v->Float(1, 10000);
    if (auto v = c->Optional("turretRotationSpeed")) d.turretRotationSpeed = v->Float(1, 10000);
    if (auto v = c->Optional("autoAimRadius")) d.autoAimRadius = v->Int(1, 500);
    if (auto v = c->Optional("targetRefreshRate")) d.targetRefreshRate = v->Float(0.02f, 10);
  }
  JsonNode b = n["body"];
  b.AllowOnly({"colliderSize", "colliderCenter", "mass", "drag", "angularDrag"});
  JsonNode cs = b["colliderSize"];
  d.colliderSize = cs.Vec3();
  // Written as a negated "all above 0" so that a NaN side is refused as well, which a test for "at
  // or below 0" would let through.
  if (!(d.colliderSize.x > 0 && d.colliderSize.y > 0 && d.colliderSize.z > 0)) cs.Fail("a size with every side above 0");
  if (auto v = b.Optional("colliderCenter")) d.colliderCenter = v->Vec3();
  d.mass = b["mass"].Float(0.01f, 100000);
  d.drag = b["drag"].Float(0, 1000);
  if (auto v = b.Optional("angularDrag")) d.angularDrag = v->Float(0, 1000);
  d.look = ParseLook(n["model"]);
  return d;
}

/// A short burst at the muzzle on each shot.
void AddMuzzleFlash(GameObject& muzzle) {
  auto* flash = muzzle.AddComponent<ParticleSystem>();
  // The flash must not play by itself when the tank appears; the hero holds it as shootFX.
  flash->playOnAwake = false;
  flash->shape = ParticleShape::Cone;
  flash->coneAngle = 18;
  flash->emission.burstCount = 10;
  flash->startSpeed = 7;
  // At speed 7 a particle covers about 0.84 units in this time, so the flash stays close to the
  // muzzle.
  flash->startLifetime = 0.12f;
  flash->startSize = 0.55f;
  flash->startColor = Color(1, 0.9f, 0.5f, 1);
  flash->endColor = Color(1, 0.4f, 0.1f, 0);
  flash->duration = 0.05f;
}

}  // namespace

// Returns nullptr for an unknown id. The pointer leads into the heroes vector, so it is valid only
// while that vector is neither changed nor destroyed.
const HeroTemplateDef* HeroTemplates::Find(const std::string& tankId) const {
  for (const auto& h : heroes)
    if (h.tankId == tankId) return &h;
  return nullptr;
}

HeroTemplates ParseHeroTemplates(const JsonNode& root, const TankCatalogue& catalogue,
                                 const std::vector<std::string>& knownGuns) {
  root.AllowOnly({"heroes"});
  HeroTemplates out;
  out.file = root.file();
  JsonNode list = root["heroes"];
  // Serves two checks: a second entry for the same tank in the loop, and tanks without an entry
  // after it.
  std::set<std::string> seen;
  for (const JsonNode& h : list.Items()) {
    HeroTemplateDef d = ParseHero(h, catalogue, knownGuns);
    if (!seen.insert(d.tankId).second) h["tank"].Fail("a tank with no other hero template, found \"" + d.tankId + "\" again");
    out.heroes.push_back(std::move(d));
  }
  // Runs after the whole list is read, as only then is it certain that a tank was left out. It
  // also means that Find succeeds for every tank of this catalogue.
  for (const TankInfo& t : catalogue.tanks)
    if (!seen.count(t.id)) list.Fail("a hero template for every tank of tanks.json; \"" + t.id + "\" has none");
  return out;
}

HeroTemplates LoadHeroTemplates(const std::filesystem::path& contentDir, const TankCatalogue& catalogue,
                                const std::vector<std::string>& knownGuns) {
  return ParseHeroTemplates(LoadJsonFile(contentDir / "heroes.json", "heroes.json"), catalogue, knownGuns);
}

HeroTemplates LoadHeroTemplates(const std::filesystem::path& contentDir) {
  // The weapon content is loaded just for its gun ids, so that a hero naming an unknown gun fails
  // at load and not when the gun is mounted.
  WeaponContent weapons = LoadWeaponContent(contentDir);
  std::vector<std::string> guns;
  for (const GunDef& g : weapons.guns) guns.push_back(g.id);
  return LoadHeroTemplates(contentDir, LoadTankCatalogue(contentDir), guns);
}

namespace {
// Declared ahead because BuildHeroTemplate uses it before its definition.
GameObject* BuildHero(Engine& engine, const HeroTemplateDef& d, std::set<std::string>& reported);
}  // namespace

// Builds a single template without registering it. The set of reported skills is new on each call,
// so a missing skill can be reported again by the next call.
GameObject* BuildHeroTemplate(Engine& engine, const HeroTemplateDef& d) {
  std::set<std::string> reported;
  return BuildHero(engine, d, reported);
}

namespace {
GameObject* BuildHero(Engine& engine, const HeroTemplateDef& d, std::set<std::string>& reported) {
  GameObject* root = engine.CreateTemplate(d.templateName);
  GameObject* tank = engine.CreateObject("Tank", &root->transform());
  // A negative result, for a layer name that is not known, becomes layer 0, so SetLayer never gets
  // a negative number.
  const int heroLayer = std::max(0, LayerMask::NameToLayer("Hero"));
  tank->SetLayer(heroLayer);
  tank->tag = "Hero";

  TankParts parts = BuildTankModel(engine, *tank, d.look);
  // The pivot is a sibling of the tank, not its child, so turning the hull does not turn the
  // turret with it. The hero aims through this pivot, which is set as its turret below.
  GameObject* pivot = engine.CreateObject("TurretPivot", &root->transform());
  parts.turret->transform().SetParent(&pivot->transform(), false);
  // Gun mount: the gun's own mesh is shown here at start.
  auto* mount = parts.gun->AddComponent<MeshRenderer>();
  mount->material = std::make_shared<Material>("Gun", d.look.gun);
  // Has to come before the hero component is filled in, which fetches this particle system from
  // the muzzle.
  AddMuzzleFlash(*parts.muzzle);

  auto* rb = tank->AddComponent<Rigidbody>();
  rb->SetMass(d.mass);
  rb->SetDrag(d.drag);
  rb->SetAngularDrag(d.angularDrag);
  // No gravity, a fixed height and no tipping: physics can only slide the tank over the ground
  // plane and turn it about the vertical.
  rb->SetUseGravity(false);
  rb->SetConstraints(kFreezePositionY | kFreezeRotationX | kFreezeRotationZ);
  auto* box = tank->AddComponent<BoxCollider>();
  box->SetSize(d.colliderSize);
  box->SetCenter(d.colliderCenter);

  auto* params = tank->AddComponent<HeroParams>();
  params->startMoveSpeed = d.startMoveSpeed;
  // The current speed starts equal to the base speed; the two are separate fields, so one can
  // change without losing the other.
  params->moveSpeed = d.startMoveSpeed;
  params->maxEnergy = d.maxEnergy;
  params->currentEnergy = d.currentEnergy;
  params->energyRecoveryInSecond = d.energyRecoveryInSecond;
  params->koefCriticalDamage = d.koefCriticalDamage;
  params->attackSpeed = d.attackSpeed;
  params->health = d.health;

  auto* anim = tank->AddComponent<Animator>();
  // The motion is applied to the hull part, not to the tank object that carries the rigidbody and
  // collider, so the shaking does not disturb the physics.
  anim->target = &parts.hull->transform();
  anim->motions.push_back({"speed", {}, {0, 0.035f, 0}, 7});

  // Engine sound: loops from the start, muted while the tank stands still.
  auto* engineSound = tank->AddComponent<AudioSource>();
  engineSound->loop = true;
  engineSound->playOnAwake = true;
  engineSound->volume = 0.22f;
  engineSound->mute = true;
  engineSound->priority = AudioPriority::kHero;
  // With no audio system running the source simply has no clip, and the template is still built.
  if (AudioSystem* audio = AudioSystem::Current()) engineSound->clip = audio->Clip("engine");

  auto* hero = tank->AddComponent<HeroTank>();
  hero->isHero = true;
  hero->tankRotationSpeed = d.tankRotationSpeed;
  hero->turretRotationSpeed = d.turretRotationSpeed;
  hero->autoAimRadius = d.autoAimRadius;
  hero->targetRefreshRate = d.targetRefreshRate;
  // The ray has to meet walls as well as enemies: arena obstacles are on "Default", and without
  // that layer the hero would aim through them.
  hero->maskAutoAimRaycast = LayerMask::GetMask({"Default", "Enemies"});
  hero->rigidBody = rb;
  hero->turret = &pivot->transform();
  hero->spawnerBulletTransform = &parts.muzzle->transform();
  hero->shootFX = parts.muzzle->GetComponent<ParticleSystem>();
  hero->baseAnimator = anim;
  hero->gunModel = parts.gun;
  hero->movement = engineSound;
  // This effect is optional: when its template is not registered, the hero keeps whatever
  // deathEffect it had by default.
  if (GameObject* death = engine.GetTemplate("TankDeathFX")) hero->deathEffect = death;
  // Set to the same value as the health in HeroParams, so the hero starts with full health.
  hero->currentHealth = d.health;

  // Gun and skills come last, when the hero already has its gun model, muzzle, turret and
  // parameters.
  MountHeroGun(*hero, d.gun);
  AttachHeroSkills(*hero, d.skills, reported);
  return root;
}
}  // namespace

void BuildHeroTemplates(Engine& engine, const HeroTemplates& heroes) {
  // Comes before the loop so that the ally skills are registered by the time AttachHeroSkills
  // handles the heroes' skill names.
  RegisterAllySkills();
  std::set<std::string> reported;  // each missing skill is reported once, not once per tank
  for (const HeroTemplateDef& d : heroes.heroes) engine.RegisterTemplate(d.templateName, BuildHero(engine, d, reported));
}

}  // namespace ts
