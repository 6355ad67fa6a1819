/*
 * Builds the turret and drone templates from simple meshes, physics bodies and components, and
 * fills their tuning from a skill definition's numbers, with a fallback for each missing key.
 * RegisterAllySkills hands the two factories to the skill registry, and each factory adds its
 * skill component to a tank and stores the template built for it. The squadron template holds a
 * drone template in turn, so a skill leads to a squadron and the squadron to its drones. The
 * values set here are the ones the copies start from.
 */
#include "battle/allies/ally_builders.h"

#include <algorithm>

#include "battle/allies/ally_bot.h"
#include "battle/allies/drone_squadron.h"
#include "battle/allies/turret.h"
#include "battle/enemies/laser_beam.h"
#include "battle/skills/skill_bot.h"
#include "battle/skills/skill_builders.h"
#include "battle/weapons/weapon_catalogue.h"
#include "platform/audio/audio_system.h"
#include "platform/log.h"
#include "platform/physics/collider.h"
#include "platform/physics/layers.h"
#include "platform/physics/rigidbody.h"
#include "platform/render/effects.h"
#include "platform/render/material.h"
#include "platform/render/mesh.h"
#include "platform/render/render_components.h"

namespace ts {

namespace {

// Only a missing key gives the fallback: a key that is present with the value 0 gives 0.
float Num(const SkillDef& d, const char* key, float def) {
  auto it = d.numbers.find(key);
  return it == d.numbers.end() ? def : it->second;
}

// Position, scale and angles are relative to the parent, so a part under the turret's head turns
// with it. It gets a renderer and no collider: what can be hit is decided by the collider on the
// template's root.
GameObject* Part(Engine& engine, Transform& parent, const char* name, std::shared_ptr<const Mesh> mesh,
                 std::shared_ptr<Material> mat, Vector3 pos, Vector3 scale, Vector3 euler = Vector3::zero()) {
  GameObject* go = engine.CreateObject(name, &parent);
  go->transform().SetLocalPosition(pos);
  go->transform().SetLocalScale(scale);
  go->transform().SetLocalEulerAngles(euler);
  auto* mr = go->AddComponent<MeshRenderer>();
  mr->mesh = std::move(mesh);
  mr->material = std::move(mat);
  return go;
}

// The hero's side shows in its own blue-grey with an orange stripe.
const Color kAllyBody = Color::Hex(0x5c6f82);
const Color kAllyDark = Color::Hex(0x2f3740);
const Color kAllyAccent = Color::Hex(0xf29a2e);

// The template is built when the skill is attached, so using the skill only has to copy it.
BaseSkill* MakeTurretSkill(GameObject& obj, const SkillDef& d) {
  auto* k = obj.AddComponent<TurretSkill>();
  k->turrel = BuildTurretTemplate(obj.engine(), d);
  return k;
}

BaseSkill* MakeLaserDronesSkill(GameObject& obj, const SkillDef& d) {
  auto* k = obj.AddComponent<LaserDronesSkill>();
  // The flight time stays on the skill, which writes it into despawnTime of each squadron it
  // launches; the squadron template does not carry it.
  k->timeDuration = Num(d, "timeDuration", 0);
  k->scriptPrefab = BuildDroneSquadronTemplate(obj.engine(), d);
  return k;
}

// The drone's weapon is an object of its own with the beam, sound and hit sparks on it, because
// DroneSystems detaches it at start and aims it apart from the hull.
GameObject* BuildDroneTemplate(Engine& engine, const SkillDef& d) {
  GameObject* root = engine.CreateTemplate("Ally/LaserDrone/" + d.name);
  // Flying: they touch nothing, the squadron keeps them apart.
  root->SetLayer(std::max(0, LayerMask::NameToLayer("Water")));
  auto body = std::make_shared<Material>("DroneBody", kAllyBody);
  auto dark = std::make_shared<Material>("DroneDark", kAllyDark);
  auto eye = std::make_shared<Material>("DroneEye", Color::Hex(0xff4a3a));
  Transform& t = root->transform();
  Part(engine, t, "Hull", Meshes::Cylinder(8), body, {0, 0, 0}, {0.9f, 0.22f, 0.9f});
  Part(engine, t, "Eye", Meshes::Box(), eye, {0, -0.02f, 0.42f}, {0.3f, 0.1f, 0.1f});
  for (int i = 0; i < 4; ++i) {
    // The four rotors sit on the corners of a square: i = 0 to 3 gives (-0.55, 0.55), (0.55,
    // 0.55), (-0.55, -0.55) and (0.55, -0.55).
    const float x = (i % 2 ? 1.0f : -1.0f) * 0.55f, z = (i < 2 ? 1.0f : -1.0f) * 0.55f;
    // The arm is centred halfway out to its rotor. Corners whose x and z share a sign lie on the
    // 45 degree diagonal, the other two on the -45 degree one.
    Part(engine, t, "Arm", Meshes::Box(), dark, {x * 0.5f, 0, z * 0.5f}, {0.08f, 0.06f, 0.75f}, {0, x * z > 0 ? 45.0f : -45.0f, 0});
    Part(engine, t, "Rotor", Meshes::Cylinder(10), dark, {x, 0.08f, z}, {0.5f, 0.03f, 0.5f});
  }
  auto* rb = root->AddComponent<Rigidbody>();
  // The squadron's steering force holds the height, so gravity stays off; the drag damps that
  // spring-like pull, which would otherwise keep the drones swinging past their goal.
  rb->SetUseGravity(false);
  rb->SetDrag(2);
  rb->SetMass(1);
  // The squadron sets the heading itself, so contacts and forces must not spin the body.
  rb->SetConstraints(kFreezeRotation);
  auto* sphere = root->AddComponent<SphereCollider>();
  sphere->SetRadius(0.5f);

  GameObject* weapon = engine.CreateObject("DroneWeapon", &t);
  weapon->transform().SetLocalPosition({0, -0.25f, 0.3f});
  Part(engine, weapon->transform(), "Emitter", Meshes::Cylinder(6), dark, {0, 0, 0.1f}, {0.12f, 0.2f, 0.12f}, {90, 0, 0});
  auto* line = weapon->AddComponent<LineRenderer>();
  line->startWidth = 0.16f;
  line->endWidth = 0.1f;
  line->startColor = Color(1, 0.35f, 0.25f, 1);
  line->endColor = Color(1, 0.8f, 0.4f, 0.8f);
  // The beam stays unseen until the trigger is activated.
  line->SetEnabled(false);
  auto* beam = weapon->AddComponent<LaserBeam>();
  beam->line = line;
  beam->length = 30;
  // The Hero layer is left out of this mask.
  beam->stopMask = LayerMask::GetMask({"Default", "Enemies"});
  beam->laserSound = weapon->AddComponent<AudioSource>();
  beam->laserSound->mute = true;
  GameObject* spark = engine.CreateObject("LaserHit", &weapon->transform());
  auto* ps = spark->AddComponent<ParticleSystem>();
  ps->playOnAwake = false;
  ps->looping = true;
  ps->duration = 0.3f;
  ps->emission.rateOverTime = 40;
  ps->startLifetime = 0.25f;
  ps->startSpeed = 3;
  ps->startSize = 0.25f;
  ps->endSizeFactor = 0.2f;
  ps->startColor = Color(1, 0.8f, 0.4f, 1);
  ps->endColor = Color(1, 0.2f, 0, 0);
  ps->maxParticles = 32;
  beam->laserHitEmitter = ps;

  auto* drone = root->AddComponent<DroneSystems>();
  // DroneSystems and the beam reach their parts through these links, so each must point to an
  // object inside this template.
  drone->weapon = &weapon->transform();
  drone->trigger = beam;
  drone->rb = rb;
  drone->appearanceSound = AudioSystem::FindClip("pickup");
  engine.RegisterTemplate(root->name, root);
  return root;
}

}  // namespace

void RegisterAllySkills() {
  RegisterSkillFactory("TurretSkill", &MakeTurretSkill);
  RegisterSkillFactory("LaserDronesSkill", &MakeLaserDronesSkill);
  RegisterBotSkillWish(&AllySkillWish);
}

GameObject* BuildTurretTemplate(Engine& engine, const SkillDef& d) {
  GameObject* root = engine.CreateTemplate("Ally/Turret/" + d.name);
  // A negative index for an unknown layer name becomes layer 0.
  root->SetLayer(std::max(0, LayerMask::NameToLayer("Hero")));
  root->tag = "Hero";
  auto body = std::make_shared<Material>("TurretBody", kAllyBody);
  auto dark = std::make_shared<Material>("TurretDark", kAllyDark);
  auto accent = std::make_shared<Material>("TurretAccent", kAllyAccent);
  Transform& t = root->transform();
  Part(engine, t, "Plinth", Meshes::Cylinder(10), dark, {0, 0.2f, 0}, {1.6f, 0.4f, 1.6f});
  // Three bars of length 2.4 cross at the centre at 0, 60 and 120 degrees, which shows as six
  // feet.
  for (int i = 0; i < 3; ++i)
    Part(engine, t, "Leg", Meshes::Box(), dark, {0, 0.1f, 0}, {0.25f, 0.2f, 2.4f}, {0, 60.0f * static_cast<float>(i), 0});
  Part(engine, t, "Post", Meshes::Cylinder(8), body, {0, 0.55f, 0}, {0.5f, 0.35f, 0.5f});
  // The head is separate from the plinth so that Turret can turn it alone; barrels and muzzle hang
  // under it and follow.
  GameObject* head = engine.CreateObject("Turret", &t);
  head->transform().SetLocalPosition({0, 0.85f, 0});
  Part(engine, head->transform(), "Dome", Meshes::Cylinder(6), body, {0, 0.15f, 0}, {1.0f, 0.4f, 1.0f});
  Part(engine, head->transform(), "Stripe", Meshes::Box(), accent, {0, 0.36f, 0}, {0.8f, 0.04f, 0.2f});
  for (float x : {-0.14f, 0.14f})
    Part(engine, head->transform(), "Barrel", Meshes::Cylinder(6), dark, {x, 0.15f, 0.7f}, {0.12f, 0.45f, 0.12f}, {90, 0, 0});
  GameObject* muzzle = engine.CreateObject("Muzzle", &head->transform());
  muzzle->transform().SetLocalPosition({0, 0.15f, 1.2f});

  // A trigger, so it stands on the hero's own spot without shoving it; enemy shots still
  // find it (it is tagged as the hero's).
  auto* rb = root->AddComponent<Rigidbody>();
  // Forces and contacts do not move a kinematic body, so the turret stays where it was set down.
  rb->SetIsKinematic(true);
  rb->SetUseGravity(false);
  auto* box = root->AddComponent<BoxCollider>();
  box->SetIsTrigger(true);
  box->SetSize({1.6f, 1.4f, 1.6f});
  // Half the box's height of 1.4, which puts its underside at ground level.
  box->SetCenter({0, 0.7f, 0});

  auto* turret = root->AddComponent<Turret>();
  turret->isHero = true;
  turret->currentHealth = static_cast<int>(Num(d, "health", 300));
  turret->reloadDuration = Num(d, "reloadDuration", 0.6f);
  // The cast drops the fraction: 18.7 in the definition becomes 18.
  turret->autoAimRadius = static_cast<int>(Num(d, "autoAimRadius", 18));
  turret->targetRefreshRate = Num(d, "targetRefreshRate", 0.3f);
  turret->turretRotationSpeed = Num(d, "turretRotationSpeed", 240);
  // Without this key the turret has no time limit.
  turret->lifetime = Num(d, "lifetime", 0);
  turret->turret = &head->transform();
  turret->spawnerBulletTransform = &muzzle->transform();
  turret->shootSound = AudioSystem::FindClip("shot");
  // A missing projectile is logged and the template is still made; Turret::Shoot returns early
  // while bulletPrefab is null.
  GameObject* bullet = engine.GetTemplate(WeaponTemplateName("HeroBullet"));
  if (!bullet) Log::Error("turret skill \"" + d.name + "\": no projectile template HeroBullet; the turret holds its fire");
  turret->bulletPrefab = bullet;
  // 0 leaves the choice to Turret::Shoot, which then takes the projectile template's own damage.
  turret->damage = static_cast<int>(Num(d, "damage", 0));
  engine.RegisterTemplate(root->name, root);
  return root;
}

// The squadron's root has no mesh, body or collider: it only steers, and the drones are separate
// objects made from dronePrefab when it starts.
GameObject* BuildDroneSquadronTemplate(Engine& engine, const SkillDef& d) {
  GameObject* root = engine.CreateTemplate("Ally/LaserDroneSquadron/" + d.name);
  auto* squad = root->AddComponent<LaserDroneSquadron>();
  squad->dronePrefab = BuildDroneTemplate(engine, d);
  // Whole numbers only: the fraction is cut off here and for damagePerDrone and flightHeight, so a
  // height of 4.5 becomes 4.
  squad->squadronSize = static_cast<int>(Num(d, "squadronSize", 1));
  squad->targetingRange = Num(d, "targetingRange", 10);
  squad->shootCooldown = Num(d, "shootCooldown", 1);
  squad->damagePerDrone = static_cast<int>(Num(d, "damagePerDrone", 0));
  squad->laserDamageRate = Num(d, "laserDamageRate", 0.2f);
  squad->laserDuration = Num(d, "laserDuration", 0.5f);
  squad->flightHeight = static_cast<int>(Num(d, "flightHeight", 4));
  engine.RegisterTemplate(root->name, root);
  return root;
}

}  // namespace ts
