/*
 * Turns an enemy record into a template object. The body, agent and tank model common to the kinds
 * come first, then a switch adds the kind's component and its distinguishing parts, or hands over
 * to a registered builder. After that the shared armour, health bar, stats and references are
 * filled in through the EnemyTank pointer the switch left behind. Registration under the id comes
 * last, so a kind that yields no component is never registered.
 */
#include "battle/enemies/enemy_builders.h"

#include <map>

#include "battle/core/battle_content.h"
#include "battle/core/boss_mark.h"
#include "battle/enemies/damage_dealer_enemy_tank.h"
#include "battle/enemies/dynamite_truck_enemy.h"
#include "battle/enemies/fast_and_small_enemy_tank.h"
#include "battle/enemies/general_enemy_tank.h"
#include "battle/enemies/missile_enemy_tank.h"
#include "battle/enemies/laser_beam.h"
#include "battle/enemies/melee_enemy_tank.h"
#include "battle/enemies/simple_tank_enemy.h"
#include "battle/enemies/sniper_tank_enemy.h"
#include "battle/weapons/base_bullet.h"
#include "battle/weapons/weapon_catalogue.h"
#include "content/tank_model.h"
#include "platform/audio/audio_system.h"
#include "platform/log.h"
#include "platform/physics/collider.h"
#include "platform/physics/layers.h"
#include "platform/physics/rigidbody.h"
#include "platform/render/mesh.h"
#include "platform/render/render_components.h"

namespace ts {

namespace {

// Adds a purely visual child: it gets a renderer but no collider, so decorations do not change
// what the tank's body collider covers. Position, scale and angles are local to the parent, and a
// null mesh means a plain box.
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

// Hangs a beam on the given parent, so it moves and turns with it. The line tapers to 60% of its
// width and half its alpha: the sniper's scope goes from 0.06 wide at alpha 0.9 to 0.036 at 0.45.
// It starts disabled, so a new tank shows no beam until the line is switched on.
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
  // The hero while invisible is still there: the burning ray hurts it, so it ends on it.
  beam->stopMask = LayerMask::GetMask({"Default", "Hero", "Invisible", "Enemies"});
  return beam;
}

std::map<EnemyKind, EnemyKindBuilder>& KindBuilders() {
  // A static local is created on first use, so a builder may be registered even while other files'
  // globals are still being initialised.
  static std::map<EnemyKind, EnemyKindBuilder> m;
  return m;
}

}  // namespace

void RegisterEnemyKindBuilder(EnemyKind kind, EnemyKindBuilder builder) { KindBuilders()[kind] = std::move(builder); }

void BuildEnemyTemplates(Engine& engine, const std::vector<EnemyDef>& defs) {
  // The returned pointer is dropped: a kind that cannot be built is logged and the remaining
  // records are still built.
  for (const EnemyDef& d : defs) BuildEnemyTemplate(engine, d);
}

GameObject* BuildEnemyTemplate(Engine& engine, const EnemyDef& def) {
  GameObject* root = engine.CreateTemplate(def.id);
  root->tag = "Enemy";
  root->SetLayer(LayerMask::NameToLayer("Enemies"));
  auto* body = root->AddComponent<Rigidbody>();
  // Kinematic and without gravity, so physics does not pull the tank about while its agent drives
  // it. The dynamite truck reverses both settings when it burns.
  body->SetIsKinematic(true);
  body->SetUseGravity(false);
  auto* col = root->AddComponent<BoxCollider>();
  col->SetSize(def.bodySize);
  // Lifts the box by half its height so that its underside lies at the root's origin: a height of
  // 1.4 puts the centre at 0.7.
  col->SetCenter({0, def.bodySize.y * 0.5f, 0});
  auto* agent = root->AddComponent<NavMeshAgent>();
  agent->speed = def.agentSpeed;
  agent->acceleration = def.agentAcceleration;
  agent->angularSpeed = def.agentAngularSpeed;
  agent->stoppingDistance = def.agentStoppingDistance;
  // Slightly less than half the longer horizontal side: a body of 2 by 2.8 gives 2.8 * 0.45 =
  // 1.26, against a half length of 1.4.
  agent->radius = std::max(def.bodySize.x, def.bodySize.z) * 0.45f;
  agent->height = def.bodySize.y;
  auto* audio = root->AddComponent<AudioSource>();

  const EnemyModelDef& m = def.model;
  // The model is built at this scale, so the offsets and sizes of the added parts are multiplied
  // by it too. A part that misses the factor would drift off the hull on tanks whose scale is not
  // 1.
  const float s = m.scale;
  TankLook look{.body = m.body, .tracks = m.tracks, .gun = m.gun, .scale = s, .gunLength = m.gunLength, .barrels = m.barrels};
  TankParts parts = BuildTankModel(engine, *root, look);
  auto accent = std::make_shared<Material>("EnemyAccent", m.accent);
  Transform& hull = parts.hull->transform();
  Transform& turret = parts.turret->transform();

  // Stays null unless a case below sets it, which is how a kind that could not be built is
  // recognised after the switch.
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
          // The tyre is a child of the pivot and carries the 90 degree roll itself, so the pivot
          // can be turned for steering without disturbing how the tyre stands.
          Box(engine, pivot->transform(), "Tyre", tyre, {}, {0.6f * s, 0.3f * s, 0.6f * s}, {0, 0, 90},
              Meshes::Cylinder(10));
          // Front axles steer (wheels 0..3), rear ones mirror them (4..7).
          int slot = z > 0 ? (side < 0 ? 0 : 1) + (z > 0.5f ? 0 : 2) : 4 + (side < 0 ? 0 : 1) + (z < -0.5f ? 0 : 2);
          // Within each half the outer axle comes first and left before right: z 1.0 fills slots 0
          // and 1, z 0.35 fills 2 and 3, z -1.0 fills 4 and 5, z -0.35 fills 6 and 7. Each of the
          // eight slots is filled once.
          t->wheels[size_t(slot)] = &pivot->transform();
        }
      }
      Box(engine, turret, "Scope", accent, {0.35f * s, 0.45f * s, 0.3f * s}, {0.18f * s, 0.18f * s, 0.6f * s});
      // Parented to the muzzle, so the scope line follows the turret, and as long as the attack
      // radius.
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
    case EnemyKind::Missile: {
      auto* t = root->AddComponent<MissileEnemyTank>();
      tank = t;
      // A box launcher with two tubes on the turret; four steered road wheels.
      Box(engine, turret, "Launcher", accent, {0, 0.55f * s, 0.1f * s}, {0.9f * s, 0.45f * s, 1.1f * s});
      for (float side : {-1.0f, 1.0f})
        Box(engine, turret, "Tube", accent, {side * 0.25f * s, 0.6f * s, 0.7f * s},
            {0.22f * s, 0.22f * s, 0.5f * s}, {90, 0, 0}, Meshes::Cylinder(8));
      auto tyre = std::make_shared<Material>("MissileTyre", m.tracks);
      int slot = 0;
      for (float z : {0.9f, -0.9f})
        for (float side : {-1.0f, 1.0f}) {
          GameObject* pivot = engine.CreateObject("Wheel", &hull);
          pivot->transform().SetLocalPosition({side * 1.0f * s, 0.3f * s, z * s});
          Box(engine, pivot->transform(), "Tyre", tyre, {}, {0.55f * s, 0.28f * s, 0.55f * s}, {0, 0, 90},
              Meshes::Cylinder(10));
          // The loops run front to rear and left to right, so the slots are 0 front left, 1 front
          // right, 2 rear left and 3 rear right.
          t->wheels[size_t(slot++)] = &pivot->transform();
        }
      break;
    }
    case EnemyKind::DamageDealer:
    case EnemyKind::DamageDealerArena: {
      // Both branches must convert to one pointer type, which works because one of the two classes
      // derives from the other. The arena kind therefore shares all the set-up below.
      auto* t = def.kind == EnemyKind::DamageDealer ? root->AddComponent<DamageDealerEnemyTank>()
                                                    : root->AddComponent<DamageDealerEnemyTankArena>();
      tank = t;
      // A broad mantlet over the triple barrel and a drum of pellets beside it.
      Box(engine, turret, "Mantlet", accent, {0, 0.5f * s, 0.7f * s}, {1.1f * s, 0.5f * s, 0.25f * s});
      Box(engine, turret, "Drum", accent, {0.55f * s, 0.55f * s, -0.2f * s}, {0.4f * s, 0.4f * s, 0.4f * s}, {0, 0, 90},
          Meshes::Cylinder(10));
      t->shotgunBulletPrefab = FindProjectileTemplate(def.shotgunBullet);
      // A missing pellet is only logged: the template is still built and registered, with a null
      // prefab.
      if (!t->shotgunBulletPrefab) Log::Error("enemy template " + def.id + ": no projectile template " + def.shotgunBullet);
      break;
    }
    case EnemyKind::DynamiteTruck: {
      auto* t = root->AddComponent<DynamiteTruckEnemy>();
      tank = t;
      // A cab and a load of red crates instead of a turret.
      parts.turret->SetActive(false);
      Box(engine, hull, "Cab", accent, {0, 0.95f * s, 0.9f * s}, {1.5f * s, 0.7f * s, 0.8f * s});
      auto dyn = std::make_shared<Material>("Dynamite", Color::Hex(0xd8321e));
      for (float z : {-0.1f, -0.8f})
        for (float side : {-0.4f, 0.4f})
          Box(engine, hull, "Crate", dyn, {side * s, 0.95f * s, z * s}, {0.7f * s, 0.6f * s, 0.6f * s});
      // Its nose feels walls ahead: the truck stops dead against them.
      GameObject* nose = engine.CreateObject("Bumper", &root->transform());
      auto* feel = nose->AddComponent<BoxCollider>();
      feel->SetIsTrigger(true);
      feel->SetSize({def.bodySize.x * 0.8f, 0.6f, 0.4f});
      // Places the trigger directly in front of the body collider. With a body 2.8 long the centre
      // is at 1.6 and the 0.4 depth covers 1.4 to 1.8. It is measured from bodySize, not from the
      // model scale, so it follows the collider.
      feel->SetCenter({0, 0.9f, def.bodySize.z * 0.5f + 0.2f});
      break;
    }
    case EnemyKind::General:
    case EnemyKind::GeneralArena: {
      auto* t = def.kind == EnemyKind::General ? root->AddComponent<GeneralEnemyTank>()
                                               : root->AddComponent<GeneralEnemyTankArena>();
      tank = t;
      // A long main gun fixed in the hull beside the turret, and a command antenna.
      Box(engine, hull, "MainGun", accent, {0.3f * s, 1.0f * s, 1.3f * s}, {0.22f * s, 0.22f * s, 1.6f * s}, {90, 0, 0},
          Meshes::Cylinder(10));
      Box(engine, turret, "Antenna", accent, {-0.4f * s, 1.1f * s, -0.4f * s}, {0.05f * s, 1.2f * s, 0.05f * s});
      t->mainGunBulletPrefab = FindProjectileTemplate(def.mainGunBullet);
      if (!t->mainGunBulletPrefab) Log::Error("enemy template " + def.id + ": no projectile template " + def.mainGunBullet);
      t->mainGunCD = def.mainGunCD;
      t->maxSlaves = def.maxSlaves;
      t->smallGunShot = AudioSystem::FindClip(def.smallGunShot);
      // The boss mark always gets a name: a record without displayName shows its id.
      root->AddComponent<BossMark>()->displayName = def.displayName.empty() ? def.id : def.displayName;
      break;
    }
    default: {
      // Reached by kinds without a case above, such as ChargeBoss and Artemis. Their builders must
      // be registered before the templates are built. A builder that returns null ends in the same
      // error as a missing one.
      auto it = KindBuilders().find(def.kind);
      if (it != KindBuilders().end()) tank = it->second(engine, *root, parts, def);
      break;
    }
  }
  if (!tank) {
    // The template stays unregistered: nothing can spawn it.
    Log::Error("enemy template " + def.id + ": the kind " + EnemyKindName(def.kind) + " is not built in this program");
    return nullptr;
  }
  // Armour depends on the model record and not on the kind, so it is added after the switch to
  // whatever was built there.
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
  // Follows the model scale but stops shrinking below 0.8, so small tanks keep a readable bar:
  // scale 1 gives 1.8, and scale 0.5 still gives 1.44.
  const float barWidth = 1.8f * std::max(s, 0.8f);
  Box(engine, frame->transform(), "Back", frameMat, {}, {barWidth + 0.1f, 0.08f, 0.28f});
  GameObject* pivot = engine.CreateObject("HPBar", &frame->transform());
  // The pivot sits at the bar's left end and the fill is centred half a width to its right.
  // Scaling the pivot's x therefore keeps the left edge in place: at width 1.8 a full bar spans
  // -0.9 to 0.9, and a scale of 0.5 leaves -0.9 to 0. The small lift keeps the fill above the dark
  // back.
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
  // The tank is given the pivot, not the fill: scaling the fill itself would shrink it towards its
  // middle.
  tank->HPBar = &pivot->transform();
  // The wreck it leaves (core's death effect), when the battle templates are built.
  if (GameObject* death = engine.GetTemplate(kTankDeathTemplate)) tank->deathEffect = death;
  tank->soundSource = audio;
  tank->shootSound = AudioSystem::FindClip(def.shootSound);
  tank->soundVolume = def.soundVolume;
  // An empty id means the kind fires no projectile, as with the melee tank, and is not an error.
  // An id that is not registered is logged and leaves the prefab null.
  if (!def.bullet.empty()) {
    tank->bulletPrefab = FindProjectileTemplate(def.bullet);
    if (!tank->bulletPrefab) Log::Error("enemy template " + def.id + ": no projectile template " + def.bullet);
  }
  // Done last, so whoever looks the template up by its id finds it complete.
  engine.RegisterTemplate(def.id, root);
  return root;
}

}  // namespace ts
