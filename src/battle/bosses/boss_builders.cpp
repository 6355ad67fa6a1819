/*
 * Turns enemy definitions into the two boss tanks by adding a behaviour, extra model parts and
 * settings to a hull and turret that already exist. Registration ties each builder to its enemy
 * kind. Content that cannot be found is logged and leaves an empty reference, so the rest of the
 * boss is still built. The skill name check stands apart from building: it loads its own library
 * and creates no objects.
 */
#include "battle/bosses/boss_builders.h"

#include "battle/bosses/artemis_tank_enemy.h"
#include "battle/bosses/charge_boss.h"
#include "battle/core/boss_mark.h"
#include "battle/enemies/enemy_builders.h"
#include "battle/skills/field_skills.h"
#include "battle/skills/skill_builders.h"
#include "battle/weapons/artillery_strike.h"
#include "battle/weapons/base_bullet.h"
#include "battle/weapons/weapon_catalogue.h"
#include "content/tank_model.h"
#include "platform/log.h"
#include "platform/physics/rigidbody.h"
#include "platform/render/mesh.h"
#include "platform/render/render_components.h"

namespace ts {

namespace {

// Position, scale and angles are local to the parent, so a part moves with the hull or turret it
// hangs on. Without a mesh the part is a box.
GameObject* Part(Engine& e, Transform& parent, const char* name, const std::shared_ptr<Material>& mat, Vector3 pos,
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

// Adds the named skill to the boss and returns it as S, or null after logging when the library,
// the name, the built template or the type does not fit. Callers must accept null.
template <class S>
S* BossSkill(GameObject& root, const EnemyDef& def, const std::string& name) {
  const SkillLibrary* lib = ActiveSkillLibrary();
  const SkillDef* d = lib ? lib->Find(name) : nullptr;
  BaseSkill* s = d && d->built ? AddSkill(root, *d) : nullptr;
  auto* typed = dynamic_cast<S*>(s);
  if (!typed) {
    // A skill of another type has already been added to the boss by now, so it is destroyed rather
    // than left on the object.
    if (s) root.engine().Destroy(s);
    Log::Error("enemy template " + def.id + ": no usable skill \"" + name + "\" in the skill library");
  }
  return typed;
}

EnemyTank* BuildChargeBoss(Engine& engine, GameObject& root, const TankParts& parts, const EnemyDef& def) {
  auto* t = root.AddComponent<ChargeBoss>();
  const float s = def.model.scale;
  auto accent = std::make_shared<Material>("BossAccent", def.model.accent);
  Transform& hull = parts.hull->transform();
  Transform& turret = parts.turret->transform();
  // A ram on the bow, horns on the turret and a mortar tube behind it.
  Part(engine, hull, "Ram", accent, {0, 0.55f * s, 1.45f * s}, {1.9f * s, 0.5f * s, 0.3f * s}, {-20, 0, 0});
  // The side factor mirrors both the offset and the 25 degree tilt, giving one horn on each side.
  for (float side : {-1.0f, 1.0f})
    Part(engine, turret, "Horn", accent, {side * 0.55f * s, 0.75f * s, 0.2f * s}, {0.15f * s, 0.5f * s, 0.15f * s},
         {20, 0, side * 25});
  Part(engine, turret, "Mortar", accent, {0, 0.7f * s, -0.6f * s}, {0.35f * s, 0.6f * s, 0.35f * s}, {-30, 0, 0},
       Meshes::Cylinder(10));

  t->shotgunBulletPrefab = FindProjectileTemplate(def.shotgunBullet);
  // The build goes on after this message; the boss then has no shotgun template to fire.
  if (!t->shotgunBulletPrefab) Log::Error("enemy template " + def.id + ": no projectile template " + def.shotgunBullet);
  t->artBullet = FindProjectileTemplate(def.artBullet);
  if (!t->artBullet || !t->artBullet->gameObject().GetComponent<ArtilleryStrike>())
    Log::Error("enemy template " + def.id + ": " + def.artBullet + " is not an artillery shell template");
  t->chargeInRowCount = def.chargeInRowCount;
  t->artilleryCooldown = def.artilleryCooldown;
  t->chargeSkill = BossSkill<PowerChargeSkill>(root, def, def.chargeSkill);
  t->minesSkill = BossSkill<MineSkill>(root, def, def.minesSkill);
  if (PowerChargeSkill* charge = t->chargeSkill.get()) {
    // The dash's warning: an arrow on the ground over the length of the dash ahead.
    const float reach = std::max(1.0f, charge->chargeDistance);
    GameObject* arrow = engine.CreateObject("ChargeTelegraph", &root.transform());
    // The centre lies half the length plus 1 ahead, so a reach of 10 puts it at 6 and the arrow
    // covers 1 to 11. The boss also takes its dash direction from this offset, so the arrow must
    // stay straight ahead of the root and not at its centre.
    arrow->transform().SetLocalPosition({0, 0.03f, reach * 0.5f + 1});
    auto* g = arrow->AddComponent<GroundSprite>();
    g->sprite = "arrow";
    g->size = {2.4f * std::max(s, 0.8f), reach};
    g->color = Color(1, 0.25f, 0.15f, 0.55f);
    // Hidden until the boss's Charge sequence shows it for a telegraph.
    arrow->SetActive(false);
    charge->enemyTelegraphSprite = arrow;
  }
  root.AddComponent<BossMark>()->displayName = def.displayName.empty() ? def.id : def.displayName;
  return t;
}

/// The spent shell case the Artemis throws out after each shot: a small brass cylinder
/// that tumbles away (no collider: it touches nothing and goes after its time).
GameObject* ShellCaseTemplate(Engine& engine) {
  static const char* kName = "ArtemisShellCase";
  // The template is looked up by name first, so further Artemis tanks share the one already
  // registered.
  if (GameObject* t = engine.GetTemplate(kName)) return t;
  GameObject* root = engine.CreateTemplate(kName);
  auto* rb = root->AddComponent<Rigidbody>();
  rb->SetUseGravity(true);
  auto brass = std::make_shared<Material>("ShellCase", Color::Hex(0xc8a040));
  Part(engine, root->transform(), "Case", brass, {}, {0.18f, 0.35f, 0.18f}, {}, Meshes::Cylinder(8));
  engine.RegisterTemplate(kName, root);
  return root;
}

EnemyTank* BuildArtemis(Engine& engine, GameObject& root, const TankParts& parts, const EnemyDef& def) {
  auto* t = root.AddComponent<ArtemisTankEnemy>();
  const float s = def.model.scale;
  auto accent = std::make_shared<Material>("ArtemisAccent", def.model.accent);
  auto tyre = std::make_shared<Material>("ArtemisTyre", def.model.tracks);
  Transform& hull = parts.hull->transform();
  Transform& turret = parts.turret->transform();
  // A wheeled carriage: the tracks give way to two steered wheels in front and two fixed
  // ones behind; the gun mount wears a recoil housing and a shell chute.
  for (const char* track : {"TrackL", "TrackR"})
    for (Transform* c : hull.children())
      if (c->gameObject().name == track) c->gameObject().SetActive(false);
  // Wheels 0 and 1 are the front pair and 2 and 3 the rear pair; even numbers sit on the left, odd
  // ones on the right. Wheel 2, for example, gets side -1 and z -1, the left rear.
  for (int k = 0; k < 4; ++k) {
    const float side = k % 2 == 0 ? -1.0f : 1.0f;
    const float z = k < 2 ? 1.0f : -1.0f;
    // The pivot carries no scale or rotation of its own. The tyre below it holds the 90 degree
    // roll that lays the cylinder on its side, so turning the pivot does not disturb that roll.
    GameObject* pivot = engine.CreateObject("Wheel", &hull);
    pivot->transform().SetLocalPosition({side * 1.0f * s, 0.4f * s, z * s});
    Part(engine, pivot->transform(), "Tyre", tyre, {}, {0.8f * s, 0.35f * s, 0.8f * s}, {0, 0, 90}, Meshes::Cylinder(12));
    // The wheels array has two slots, so the rear pivots must not be stored.
    if (k < 2) t->wheels[size_t(k)] = &pivot->transform();
  }
  Part(engine, turret, "Housing", accent, {0, 0.55f * s, 0.2f * s}, {0.7f * s, 0.45f * s, 1.2f * s});
  // An empty object marking a place on the turret; it turns with the gun because the turret is its
  // parent.
  GameObject* chute = engine.CreateObject("ShellChute", &turret);
  chute->transform().SetLocalPosition({0.45f * s, 0.7f * s, -0.6f * s});
  t->gunCarriage = &turret;
  t->shellContainer = &chute->transform();
  t->shellPrefab = ShellCaseTemplate(engine);
  t->gunDeploymentTime = def.gunDeploymentTime;
  t->minAttackRaduis = def.minAttackRaduis;
  t->runawaySpeed = def.runawaySpeed;
  // The shell is only looked up to report a bad definition early; nothing is assigned from it
  // here.
  BaseBullet* shell = FindProjectileTemplate(def.bullet);
  if (!shell || !shell->gameObject().GetComponent<ArtilleryStrike>())
    Log::Error("enemy template " + def.id + ": " + def.bullet + " is not an artillery shell template");
  root.AddComponent<BossMark>()->displayName = def.displayName.empty() ? def.id : def.displayName;
  return t;
}

}  // namespace

void RegisterBossKinds() {
  RegisterEnemyKindBuilder(EnemyKind::ChargeBoss, BuildChargeBoss);
  RegisterEnemyKindBuilder(EnemyKind::Artemis, BuildArtemis);
}

// Works on the definitions and the content directory alone, so it does not need the active skill
// library that the builders use.
std::vector<std::string> CheckBossSkills(const std::vector<EnemyDef>& enemies, const std::filesystem::path& contentDir) {
  std::vector<std::string> out;
  const SkillLibrary lib = LoadSkillLibrary(contentDir);
  // The tests run from missing to wrong kind to not an enemy's skill and stop at the first that
  // fails, so each name adds at most one line.
  auto check = [&](const EnemyDef& d, const char* key, const std::string& name, const char* kind) {
    const SkillDef* s = lib.Find(name);
    if (!s) out.push_back(d.file + ": " + key + ": no skill \"" + name + "\" in the skill library");
    else if (s->kind != kind) out.push_back(d.file + ": " + key + ": \"" + name + "\" is a " + s->kind + ", not a " + kind);
    else if (!s->isEnemy) out.push_back(d.file + ": " + key + ": \"" + name + "\" is not an enemy's skill (isEnemy)");
  };
  for (const EnemyDef& d : enemies) {
    // The Artemis builder takes no skills from the library, so only charge bosses have names to
    // check.
    if (d.kind != EnemyKind::ChargeBoss) continue;
    check(d, "chargeSkill", d.chargeSkill, "PowerChargeSkill");
    check(d, "minesSkill", d.minesSkill, "MineSkill");
  }
  return out;
}

}  // namespace ts
