#include "battle/enemies/enemy_content.h"

#include <algorithm>
#include <map>

#include "battle/enemies/fast_and_small_enemy_tank.h"
#include "battle/enemies/laser_beam.h"
#include "battle/enemies/melee_enemy_tank.h"
#include "battle/enemies/simple_tank_enemy.h"
#include "battle/enemies/sniper_tank_enemy.h"
#include "battle/weapons/base_bullet.h"
#include "battle/weapons/weapon_catalogue.h"
#include "battle/weapons/weapon_content.h"
#include "content/json_reader.h"
#include "content/tank_model.h"
#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_system.h"
#include "platform/log.h"
#include "platform/physics/collider.h"
#include "platform/physics/layers.h"
#include "platform/physics/rigidbody.h"
#include "platform/render/mesh.h"
#include "platform/render/render_components.h"

namespace ts {

const char* EnemyKindName(EnemyKind k) {
  switch (k) {
    case EnemyKind::SimpleTank: return "SimpleTankEnemy";
    case EnemyKind::SniperTank: return "SniperTankEnemy";
    case EnemyKind::FastAndSmall: return "FastAndSmallEnemyTank";
    case EnemyKind::Melee: return "MeleeEnemyTank";
  }
  return "?";
}

namespace {

EnemyDef ParseEnemy(const JsonNode& n, const std::vector<std::string>& projectileIds,
                    const std::vector<std::string>& soundNames) {
  EnemyDef d;
  d.file = n.file();
  d.id = n["id"].Name();
  const std::string kind = n["kind"].Name();
  if (kind == "SimpleTankEnemy") d.kind = EnemyKind::SimpleTank;
  else if (kind == "SniperTankEnemy") d.kind = EnemyKind::SniperTank;
  else if (kind == "FastAndSmallEnemyTank") d.kind = EnemyKind::FastAndSmall;
  else if (kind == "MeleeEnemyTank") d.kind = EnemyKind::Melee;
  else n["kind"].Fail("\"SimpleTankEnemy\", \"SniperTankEnemy\", \"FastAndSmallEnemyTank\" or \"MeleeEnemyTank\"");

  std::vector<const char*> allowed = {"id", "kind", "startHealth", "damageMultiplier", "reloadDuration", "attackRadius",
                                      "deadExpirience", "weight", "turretRotationSpeed", "koefIncomeDamage", "bullet",
                                      "shootSound", "soundVolume", "agent", "body", "model"};
  switch (d.kind) {
    case EnemyKind::SniperTank: allowed.push_back("chargeTime"); break;
    case EnemyKind::FastAndSmall:
      allowed.push_back("burstBulletsQuantity");
      allowed.push_back("burstBulletsInterval");
      break;
    case EnemyKind::Melee:
      allowed.push_back("laserDamage");
      allowed.push_back("shootTime");
      allowed.push_back("laserColor");
      break;
    default: break;
  }
  for (const auto& [key, value] : n.Members())
    if (std::find_if(allowed.begin(), allowed.end(), [&](const char* a) { return key == a; }) == allowed.end())
      value.Fail(std::string("no member '") + key + "' in a " + kind + " template (misspelt, or a value of another kind)");

  d.startHealth = n["startHealth"].Int(1, 1000000);
  d.damageMultiplier = n.Has("damageMultiplier") ? n["damageMultiplier"].Float(0, 100) : 1;
  d.reloadDuration = n["reloadDuration"].Float(0.05f, 60);
  d.attackRadius = n["attackRadius"].Float(1, 200);
  d.deadExpirience = n["deadExpirience"].Int(0, 1000000);
  d.weight = n["weight"].Int(1, 1000000);
  d.turretRotationSpeed = n.Has("turretRotationSpeed") ? n["turretRotationSpeed"].Float(1, 3600) : 360;
  d.koefIncomeDamage = n.Has("koefIncomeDamage") ? n["koefIncomeDamage"].Float(0, 10) : 1;
  if (d.kind == EnemyKind::Melee) {
    if (n.Has("bullet")) n["bullet"].Fail("no projectile: the melee tank burns with its laser");
  } else {
    JsonNode b = n["bullet"];
    d.bullet = b.Name();
    if (std::find(projectileIds.begin(), projectileIds.end(), d.bullet) == projectileIds.end())
      b.Fail("a projectile id of data/weapons (not '" + d.bullet + "')");
  }
  if (auto s = n.Optional("shootSound")) {
    d.shootSound = s->Name();
    if (std::find(soundNames.begin(), soundNames.end(), d.shootSound) == soundNames.end())
      s->Fail("a built-in sound name (not '" + d.shootSound + "')");
  }
  d.soundVolume = n.Has("soundVolume") ? n["soundVolume"].Float(0, 1) : 1;

  JsonNode a = n["agent"];
  a.AllowOnly({"speed", "acceleration", "angularSpeed", "stoppingDistance"});
  d.agentSpeed = a["speed"].Float(0.1f, 50);
  d.agentAcceleration = a.Has("acceleration") ? a["acceleration"].Float(0.1f, 200) : 8;
  d.agentAngularSpeed = a.Has("angularSpeed") ? a["angularSpeed"].Float(1, 3600) : 120;
  d.agentStoppingDistance = a.Has("stoppingDistance") ? a["stoppingDistance"].Float(0, 50) : 1;

  if (auto b = n.Optional("body")) {
    b->AllowOnly({"size"});
    d.bodySize = (*b)["size"].Vec3();
    if (!(d.bodySize.x > 0.2f && d.bodySize.y > 0.2f && d.bodySize.z > 0.2f && d.bodySize.x < 20 && d.bodySize.z < 20))
      (*b)["size"].Fail("a collider size of 0.2 to 20 each way");
  }
  JsonNode m = n["model"];
  m.AllowOnly({"body", "tracks", "gun", "accent", "scale", "gunLength", "barrels", "armour"});
  d.model.body = m["body"].ColorValue();
  if (m.Has("tracks")) d.model.tracks = m["tracks"].ColorValue();
  if (m.Has("gun")) d.model.gun = m["gun"].ColorValue();
  if (m.Has("accent")) d.model.accent = m["accent"].ColorValue();
  d.model.scale = m.Has("scale") ? m["scale"].Float(0.3f, 4) : 1;
  d.model.gunLength = m.Has("gunLength") ? m["gunLength"].Float(0.2f, 6) : 1.6f;
  d.model.barrels = m.Has("barrels") ? m["barrels"].Int(1, 3) : 1;
  d.model.armour = m.Bool("armour", false);

  switch (d.kind) {
    case EnemyKind::SniperTank: d.chargeTime = n["chargeTime"].Float(0.5f, 10); break;
    case EnemyKind::FastAndSmall:
      d.burstBulletsQuantity = n["burstBulletsQuantity"].Float(0, 50);
      d.burstBulletsInterval = n["burstBulletsInterval"].Float(0.01f, 2);
      break;
    case EnemyKind::Melee:
      d.laserDamage = n["laserDamage"].Int(0, 100000);
      d.shootTime = n["shootTime"].Float(0.05f, 10);
      if (n.Has("laserColor")) d.laserColor = n["laserColor"].ColorValue();
      break;
    default: break;
  }
  return d;
}

GameObject* Box(Engine& e, Transform& parent, const char* name, const std::shared_ptr<Material>& mat, Vector3 pos,
                Vector3 scale, Vector3 euler = Vector3::zero(), std::shared_ptr<const Mesh> mesh = nullptr) {
  GameObject* go = e.CreateObject(name, &parent);
  go->transform().SetLocalPosition(pos);
  go->transform().SetLocalScale(scale);
  go->transform().SetLocalEulerAngles(euler);
  auto* r = go->AddComponent<MeshRenderer>();
  r->mesh = mesh ? std::move(mesh) : Meshes::Box();
  r->material = mat;
  return go;
}

LaserBeam* AddBeam(Engine& e, Transform& parent, Color color, float width, float length) {
  GameObject* go = e.CreateObject("Laser", &parent);
  auto* line = go->AddComponent<LineRenderer>();
  line->startWidth = width;
  line->endWidth = width * 0.6f;
  line->startColor = color;
  line->endColor = Color(color.r, color.g, color.b, color.a * 0.5f);
  line->SetEnabled(false);
  auto* beam = go->AddComponent<LaserBeam>();
  beam->line = line;
  beam->length = length;
  beam->stopMask = LayerMask::GetMask({"Default", "Hero", "Enemies"});
  return beam;
}

}  // namespace

std::vector<EnemyDef> LoadEnemyTemplates(const std::filesystem::path& contentDir,
                                         const std::vector<std::string>& projectileIds,
                                         const std::vector<std::string>& soundNames) {
  std::vector<std::filesystem::path> files;
  const std::filesystem::path dir = contentDir / "enemies";
  if (std::filesystem::is_directory(dir))
    for (const auto& entry : std::filesystem::directory_iterator(dir))
      if (entry.path().extension() == ".json") files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  if (files.empty()) throw ContentError("enemies/", "", "at least one enemy template (enemies/*.json)");
  std::vector<EnemyDef> out;
  for (const auto& f : files) {
    JsonNode root = LoadJsonFile(f, "enemies/" + f.filename().string());
    EnemyDef d = ParseEnemy(root, projectileIds, soundNames);
    for (const EnemyDef& o : out)
      if (o.id == d.id) root["id"].Fail("an id not used by another template ('" + d.id + "' is in " + o.file + ")");
    out.push_back(std::move(d));
  }
  return out;
}

std::vector<EnemyDef> LoadEnemyContent(const std::filesystem::path& contentDir) {
  WeaponContent weapons = LoadWeaponContent(contentDir);
  std::vector<std::string> projectiles, sounds;
  for (const ProjectileDef& p : weapons.projectiles) projectiles.push_back(p.id);
  for (const SynthRecipe& r : BuiltinRecipes()) sounds.push_back(r.name);
  return LoadEnemyTemplates(contentDir, projectiles, sounds);
}

void BuildEnemyTemplates(Engine& engine, const std::vector<EnemyDef>& defs) {
  for (const EnemyDef& d : defs) BuildEnemyTemplate(engine, d);
}

GameObject* BuildEnemyTemplate(Engine& engine, const EnemyDef& def) {
  GameObject* root = engine.CreateTemplate(def.id);
  root->tag = "Enemy";
  root->SetLayer(LayerMask::NameToLayer("Enemies"));
  auto* body = root->AddComponent<Rigidbody>();
  body->SetIsKinematic(true);
  body->SetUseGravity(false);
  auto* col = root->AddComponent<BoxCollider>();
  col->SetSize(def.bodySize);
  col->SetCenter({0, def.bodySize.y * 0.5f, 0});
  auto* agent = root->AddComponent<NavMeshAgent>();
  agent->speed = def.agentSpeed;
  agent->acceleration = def.agentAcceleration;
  agent->angularSpeed = def.agentAngularSpeed;
  agent->stoppingDistance = def.agentStoppingDistance;
  agent->radius = std::max(def.bodySize.x, def.bodySize.z) * 0.45f;
  agent->height = def.bodySize.y;
  auto* audio = root->AddComponent<AudioSource>();

  const EnemyModelDef& m = def.model;
  const float s = m.scale;
  TankLook look{.body = m.body, .tracks = m.tracks, .gun = m.gun, .scale = s, .gunLength = m.gunLength, .barrels = m.barrels};
  TankParts parts = BuildTankModel(engine, *root, look);
  auto accent = std::make_shared<Material>("EnemyAccent", m.accent);
  Transform& hull = parts.hull->transform();
  Transform& turret = parts.turret->transform();

  EnemyTank* tank = nullptr;
  switch (def.kind) {
    case EnemyKind::SimpleTank: {
      auto* t = root->AddComponent<SimpleTankEnemy>();
      tank = t;
      // A stripe over the hull marks the line tanks; the heavy tuning wears armour below.
      Box(engine, hull, "Stripe", accent, {0, 0.87f * s, 0.2f * s}, {0.35f * s, 0.05f * s, 2.0f * s});
      break;
    }
    case EnemyKind::SniperTank: {
      auto* t = root->AddComponent<SniperTankEnemy>();
      tank = t;
      // A wheeled carrier: the tracks give way to eight steerable wheels.
      for (const char* track : {"TrackL", "TrackR"})
        for (Transform* c : hull.children())
          if (c->gameObject().name == track) c->gameObject().SetActive(false);
      auto tyre = std::make_shared<Material>("SniperTyre", m.tracks);
      for (float z : {1.0f, 0.35f, -0.35f, -1.0f}) {
        for (float side : {-1.0f, 1.0f}) {
          GameObject* pivot = engine.CreateObject("Wheel", &hull);
          pivot->transform().SetLocalPosition({side * 0.95f * s, 0.35f * s, z * s});
          Box(engine, pivot->transform(), "Tyre", tyre, {}, {0.6f * s, 0.3f * s, 0.6f * s}, {0, 0, 90},
              Meshes::Cylinder(10));
          // Front axles steer (wheels 0..3), rear ones mirror them (4..7).
          int slot = z > 0 ? (side < 0 ? 0 : 1) + (z > 0.5f ? 0 : 2) : 4 + (side < 0 ? 0 : 1) + (z < -0.5f ? 0 : 2);
          t->wheels[size_t(slot)] = &pivot->transform();
        }
      }
      Box(engine, turret, "Scope", accent, {0.35f * s, 0.45f * s, 0.3f * s}, {0.18f * s, 0.18f * s, 0.6f * s});
      t->laserScope = AddBeam(engine, parts.muzzle->transform(), Color(1, 0.15f, 0.1f, 0.9f), 0.06f, def.attackRadius);
      t->chargeTime = def.chargeTime;
      break;
    }
    case EnemyKind::FastAndSmall: {
      auto* t = root->AddComponent<FastAndSmallEnemyTank>();
      tank = t;
      // A wedge nose and fins: the flanker reads as fast at a glance.
      Box(engine, hull, "Nose", accent, {0, 0.6f * s, 1.35f * s}, {1.3f * s, 0.35f * s, 0.7f * s}, {20, 0, 0});
      for (float side : {-1.0f, 1.0f})
        Box(engine, hull, "Fin", accent, {side * 0.7f * s, 1.0f * s, -1.0f * s}, {0.08f * s, 0.5f * s, 0.6f * s});
      t->burstBulletsQuantity = def.burstBulletsQuantity;
      t->burstBulletsInterval = def.burstBulletsInterval;
      break;
    }
    case EnemyKind::Melee: {
      auto* t = root->AddComponent<MeleeEnemyTank>();
      tank = t;
      // A glowing emitter on the turret instead of a long gun; the beam comes out of it.
      auto glow = std::make_shared<Material>("MeleeEmitter", def.laserColor);
      glow->unlit = true;
      Box(engine, turret, "Emitter", glow, {0, 0.5f * s, 0.55f * s}, {0.5f * s, 0.5f * s, 0.5f * s}, {90, 0, 0},
          Meshes::Cylinder(10));
      for (float side : {-1.0f, 1.0f})
        Box(engine, hull, "Ram", accent, {side * 0.6f * s, 0.5f * s, 1.45f * s}, {0.3f * s, 0.5f * s, 0.5f * s}, {0, side * 30, 0});
      t->laser = AddBeam(engine, parts.muzzle->transform(), def.laserColor, 0.25f, def.attackRadius);
      t->laserDamage = def.laserDamage;
      t->shootTime = def.shootTime;
      break;
    }
  }
  if (m.armour) {
    for (float side : {-1.0f, 1.0f})
      Box(engine, hull, "Skirt", accent, {side * 1.22f * s, 0.5f * s, 0}, {0.12f * s, 0.55f * s, 2.5f * s});
    Box(engine, hull, "FrontPlate", accent, {0, 0.55f * s, 1.3f * s}, {1.7f * s, 0.6f * s, 0.15f * s}, {-25, 0, 0});
  }

  // Health bar: a dark frame with a fill that shrinks towards its left end.
  auto frameMat = std::make_shared<Material>("HPFrame", Color(0.08f, 0.08f, 0.08f, 0.85f));
  frameMat->unlit = true;
  auto fillMat = std::make_shared<Material>("HPFill", Color::Hex(0xe8453c));
  fillMat->unlit = true;
  GameObject* frame = engine.CreateObject("HPFrame", &root->transform());
  frame->transform().SetLocalPosition({0, 2.2f * s + 0.4f, 0});
  const float barWidth = 1.8f * std::max(s, 0.8f);
  Box(engine, frame->transform(), "Back", frameMat, {}, {barWidth + 0.1f, 0.08f, 0.28f});
  GameObject* pivot = engine.CreateObject("HPBar", &frame->transform());
  pivot->transform().SetLocalPosition({-barWidth * 0.5f, 0.05f, 0});
  Box(engine, pivot->transform(), "Fill", fillMat, {barWidth * 0.5f, 0, 0}, {barWidth, 0.08f, 0.2f});

  tank->startHealth = def.startHealth;
  tank->currentHealth = def.startHealth;
  tank->damageMultiplier = def.damageMultiplier;
  tank->reloadDuration = def.reloadDuration;
  tank->attackRadius = def.attackRadius;
  tank->deadExpirience = def.deadExpirience;
  tank->weight = def.weight;
  tank->turretRotationSpeed = def.turretRotationSpeed;
  tank->koefIncomeDamage = def.koefIncomeDamage;
  tank->turret = &turret;
  tank->spawnerBulletTransform = &parts.muzzle->transform();
  tank->HPBar = &pivot->transform();
  tank->soundSource = audio;
  tank->shootSound = AudioSystem::FindClip(def.shootSound);
  tank->soundVolume = def.soundVolume;
  if (!def.bullet.empty()) {
    tank->bulletPrefab = FindProjectileTemplate(def.bullet);
    if (!tank->bulletPrefab) Log::Error("enemy template " + def.id + ": no projectile template " + def.bullet);
  }
  engine.RegisterTemplate(def.id, root);
  return root;
}

}  // namespace ts
