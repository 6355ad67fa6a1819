/*
 * Turns weapon definitions into registered templates and hands them out by id.
 * BuildWeaponTemplates makes effects, then projectiles, then guns, because each later kind looks
 * up templates of the earlier one while it is built. The definition's class name picks the
 * component, and shared fields are filled in afterwards. Lookups read the current engine's
 * registry under a common prefix and tell the kinds apart by the component they find. MountGun and
 * AddGunCopy then put a gun onto an object, either as a child copy or as a component.
 */
#include "battle/weapons/weapon_catalogue.h"

#include <algorithm>
#include <map>
#include <mutex>

#include "battle/weapons/artillery_strike.h"
#include "battle/weapons/bullets.h"
#include "battle/weapons/explosion.h"
#include "battle/weapons/grenades.h"
#include "battle/weapons/guns.h"
#include "battle/weapons/missiles.h"
#include "battle/weapons/weapon_looks.h"
#include "platform/audio/audio_system.h"
#include "platform/physics/layers.h"

namespace ts {

namespace {

constexpr std::string_view kPrefix = "Weapon/";

GameObject* BuildEffect(Engine& engine, const EffectDef& d) {
  GameObject* root = engine.CreateTemplate(d.id);
  auto* ex = root->AddComponent<Explosion>();
  ex->damage = d.damage;
  ex->duration = d.duration;
  ex->delay = d.delay;
  // A radius of 0 means an effect for show: it gets no collider, and the explosion's collider
  // reference is not set.
  if (d.colliderRadius > 0) {
    auto* col = root->AddComponent<SphereCollider>();
    col->SetRadius(d.colliderRadius);
    col->SetIsTrigger(true);
    ex->collider = col;
  }
  BuildEffectLook(engine, *root, d);
  return root;
}

// Adds the component named by the definition and copies the fields that only this class uses;
// BuildProjectile fills the shared ones. A new class needs a branch here, since an unknown name
// quietly becomes a plain BaseBullet.
BaseBullet* AddBulletComponent(GameObject& root, const ProjectileDef& d) {
  const std::string& c = d.cls;
  if (c == "ExplosionBullet") {
    auto* b = root.AddComponent<ExplosionBullet>();
    b->explosionRadius = d.explosionRadius;
    b->explosionSound = AudioSystem::FindClip(d.explosionSound);
    b->soundVolume = d.soundVolume;
    return b;
  }
  if (c == "GaussBullet") {
    auto* b = root.AddComponent<GaussBullet>();
    // The mask is cleared first so that only the listed layers count. Each one sets a single bit:
    // layers numbered 3 and 5 give 8 + 32 = 40.
    b->rayHitLayer = 0;
    for (const auto& l : d.rayHitLayer) b->rayHitLayer |= 1u << LayerMask::NameToLayer(l);
    return b;
  }
  if (c == "GravityBullet") {
    auto* b = root.AddComponent<GravityBullet>();
    b->gravity = d.gravity;
    return b;
  }
  if (c == "PiercerBullet") return root.AddComponent<PiercerBullet>();
  if (c == "TargetBullet") return root.AddComponent<TargetBullet>();
  if (c == "BulletTarget") {
    auto* b = root.AddComponent<BulletTarget>();
    b->maxHeight = d.maxHeight;
    b->lifeDuration = d.lifeDuration;
    return b;
  }
  if (c == "HomingMissile") {
    auto* b = root.AddComponent<HomingMissile>();
    b->aoeRadius = d.aoeRadius;
    b->maxSpeed = d.maxSpeed;
    return b;
  }
  if (c == "UnguidedMissile") {
    auto* b = root.AddComponent<UnguidedMissile>();
    b->aoeRadius = d.aoeRadius;
    return b;
  }
  if (c == "EnemyHomingMissile") {
    auto* b = root.AddComponent<EnemyHomingMissile>();
    b->aoeRadius = d.aoeRadius;
    b->maxSpeed = d.maxSpeed;
    b->explosion = AudioSystem::FindClip(d.explosionSound);
    return b;
  }
  if (c == "EnemyBlast") {
    auto* b = root.AddComponent<EnemyBlast>();
    b->explosionRadius = d.explosionRadius;
    b->explosionSound = AudioSystem::FindClip(d.explosionSound);
    b->soundVolume = d.soundVolume;
    return b;
  }
  if (c == "TimeDelayGrenade") {
    auto* b = root.AddComponent<TimeDelayGrenade>();
    b->aoeRadius = d.aoeRadius;
    b->timer = d.timer;
    b->explosionSound = AudioSystem::FindClip(d.explosionSound);
    return b;
  }
  if (c == "Mine") {
    auto* b = root.AddComponent<Mine>();
    b->aoeRadius = d.aoeRadius;
    b->explosionSound = AudioSystem::FindClip(d.explosionSound);
    return b;
  }
  if (c == "ArtilleryStrike") {
    auto* b = root.AddComponent<ArtilleryStrike>();
    b->telegraphTiming = d.telegraphTiming;
    b->damageRadius = d.damageRadius;
    b->mask = 0;
    for (const auto& l : d.mask) b->mask |= 1u << LayerMask::NameToLayer(l);
    return b;
  }
  return root.AddComponent<BaseBullet>();
}

// Solid projectiles collide (a grenade bounces, a ground seeker runs into tanks); all
// others are trigger spheres, which physics moves by their velocity alone.
bool IsSolid(const std::string& cls) { return cls == "TimeDelayGrenade" || cls == "BulletTarget"; }

// Assembles the object in a fixed order: physics parts, bullet component, shared fields, then the
// look. The class name decides which physics parts it gets, so a new class must be checked against
// the flags below as well as in AddBulletComponent.
GameObject* BuildProjectile(Engine& engine, const ProjectileDef& d) {
  GameObject* root = engine.CreateTemplate(d.id);
  root->SetLayer(LayerMask::NameToLayer(d.layer));
  root->tag = d.tag;
  const bool beam = d.cls == "GaussBullet";
  // Grouped because both stay where they are put: they get a collider but no rigid body. Beams and
  // strikes get neither.
  const bool mine = d.cls == "Mine" || d.cls == "EnemyBlast";
  const bool strike = d.cls == "ArtilleryStrike";
  Rigidbody* rb = nullptr;
  if (!beam && !mine && !strike) {
    rb = root->AddComponent<Rigidbody>();
    rb->SetMass(d.mass);
    rb->SetUseGravity(d.useGravity);
    rb->SetDrag(d.drag);
    // With height and rotation frozen, collisions can push it along the ground plane but cannot
    // tip or lift it.
    if (d.cls == "BulletTarget") rb->SetConstraints(kFreezeRotation | kFreezePositionY);
  }
  Collider* col = nullptr;
  if (!beam && !strike) {
    auto* s = root->AddComponent<SphereCollider>();
    s->SetRadius(d.colliderRadius);
    s->SetIsTrigger(!IsSolid(d.cls));
    col = s;
  }
  BaseBullet* b = AddBulletComponent(*root, d);
  b->damage = d.damage;
  b->startSpeed = d.startSpeed;
  b->radiusAttack = d.radiusAttack;
  // Null for beams, mines, blasts and strikes, so code shared by all projectiles has to check it
  // before use.
  b->m_rb = rb;
  // The effect must already be registered, as the pointer is resolved now and not at the time of
  // the explosion.
  if (!d.explosionFX.empty()) b->explosionFX = engine.GetTemplate(WeaponTemplateName(d.explosionFX));
  if (auto* p = dynamic_cast<PiercerBullet*>(b)) p->col = col;
  // Passes the look the radius that matches the damage: aoeRadius for a mine, damageRadius for a
  // strike, explosionRadius for the others.
  float ring = d.cls == "Mine" ? d.aoeRadius : strike ? d.damageRadius : d.explosionRadius;
  if (auto* m = dynamic_cast<EnemyHomingMissile*>(b)) m->engineFire = root->GetComponentInChildren<ParticleSystem>(true);
  BuildProjectileLook(engine, *root, d.look, ring);
  // These references point at parts of the finished look, so they can be looked up only after
  // BuildProjectileLook has run.
  if (auto* a = dynamic_cast<ArtilleryStrike*>(b)) {
    a->artilleryStrikeFX = a->explosionFX;
    if (Transform* fill = root->transform().Find("WarningFill")) a->warningFill = fill->gameObject().GetComponent<GroundSprite>();
  }
  if (auto* g = dynamic_cast<GaussBullet*>(b)) g->lineRenderer = root->GetComponent<LineRenderer>();
  if (auto* u = dynamic_cast<UnguidedMissile*>(b)) u->trail = root->GetComponentInChildren<TrailRenderer>(true);
  return root;
}

// Like the bullets, an unknown class name falls back to the simplest kind, here OneGun. Kinds
// without settings of their own return straight after being added.
BaseGun* AddGunComponent(GameObject& root, const GunDef& d) {
  const std::string& c = d.cls;
  if (c == "DoubleGun") {
    auto* g = root.AddComponent<DoubleGun>();
    g->angleVariance = d.angleVariance;
    return g;
  }
  if (c == "TripleGun") {
    auto* g = root.AddComponent<TripleGun>();
    g->angleVariance = d.angleVariance;
    return g;
  }
  if (c == "ShotGun") {
    auto* g = root.AddComponent<ShotGun>();
    g->angleVariance = d.angleVariance;
    g->countBullets = d.countBullets;
    g->maxDelayBetweenBullets = d.maxDelayBetweenBullets;
    return g;
  }
  if (c == "BrowningGun") {
    auto* g = root.AddComponent<BrowningGun>();
    g->radiusScatter = d.radiusScatter;
    return g;
  }
  if (c == "ExplosiveGun") return root.AddComponent<ExplosiveGun>();
  if (c == "GaussCannonGun") return root.AddComponent<GaussCannonGun>();
  if (c == "SeekerRocketsGun") return root.AddComponent<SeekerRocketsGun>();
  if (c == "GrenadeLaucher") {
    auto* g = root.AddComponent<GrenadeLaucher>();
    g->verticalForce = d.verticalForce;
    return g;
  }
  return root.AddComponent<OneGun>();
}

GameObject* BuildGun(Engine& engine, const GunDef& d) {
  GameObject* root = engine.CreateTemplate(d.id);
  BaseGun* g = AddGunComponent(*root, d);
  // Resolved while building, so the projectile must be registered before the gun. If the id is not
  // found, bulletPrefab keeps its default.
  if (GameObject* b = engine.GetTemplate(WeaponTemplateName(d.bullet))) g->bulletPrefab = b->GetComponent<BaseBullet>();
  g->energyOneShoot = d.energyOneShoot;
  g->reloadDuration = d.reloadDuration;
  g->iconGun = d.iconGun;
  g->gunModel = BuildGunMesh(d.model, d.id + "Model");
  g->gunMaterial = std::make_shared<Material>(d.id + "Material", d.model.color);
  g->shootSound = AudioSystem::FindClip(d.shootSound);
  return root;
}

// Gives null without a current engine, for an unknown id, and for an id of another kind: asking
// for a BaseGun under a projectile's id finds the template but not the component.
template <class T>
T* Lookup(std::string_view id) {
  Engine* e = Engine::Current();
  if (!e) return nullptr;
  GameObject* t = e->GetTemplate(WeaponTemplateName(id));
  return t ? t->GetComponent<T>() : nullptr;
}

template <class T>
std::vector<std::string> IdsOf() {
  std::vector<std::string> out;
  Engine* e = Engine::Current();
  if (!e) return out;
  for (const std::string& n : e->TemplateNames()) {
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test that skips templates registered by other systems.
    if (n.rfind(kPrefix, 0) != 0) continue;
    GameObject* t = e->GetTemplate(n);
    // The prefix is cut off so that the result can go straight back into the Find functions, which
    // add it again: "Weapon/Abc" is listed as "Abc".
    if (t && t->GetComponent<T>()) out.push_back(n.substr(kPrefix.size()));
  }
  // Sorted so that callers get a stable order that does not depend on how the engine stores its
  // templates.
  std::sort(out.begin(), out.end());
  return out;
}

// The cast both tests the type and gives access to the full gun, so the new component is made from
// the derived object with its own settings and not just the BaseGun part.
template <class T>
BaseGun* CopyAs(const BaseGun& g, GameObject& holder) {
  if (auto* t = dynamic_cast<const T*>(&g)) return holder.AddComponent<T>(*t);
  return nullptr;
}

}  // namespace

// Effects, projectiles and guns share this one prefix, so an id has to be unique across all three
// kinds.
std::string WeaponTemplateName(std::string_view id) { return std::string(kPrefix) + std::string(id); }

// The order of the loops matters: projectiles look up their explosion effect and guns their bullet
// among the templates registered so far.
void BuildWeaponTemplates(Engine& engine, const WeaponContent& content) {
  for (const EffectDef& d : content.effects) engine.RegisterTemplate(WeaponTemplateName(d.id), BuildEffect(engine, d));
  for (const ProjectileDef& d : content.projectiles)
    engine.RegisterTemplate(WeaponTemplateName(d.id), BuildProjectile(engine, d));
  for (const GunDef& d : content.guns) engine.RegisterTemplate(WeaponTemplateName(d.id), BuildGun(engine, d));
}

void LoadWeaponTemplates(Engine& engine, const std::filesystem::path& contentDir) {
  BuildWeaponTemplates(engine, LoadWeaponContent(contentDir));
}

// Projectiles stand for the whole set: content holding only effects or guns still counts as not
// loaded.
bool WeaponTemplatesLoaded() { return !IdsOf<BaseBullet>().empty(); }

BaseBullet* FindProjectileTemplate(std::string_view id) { return Lookup<BaseBullet>(id); }
BaseGun* FindGunTemplate(std::string_view id) { return Lookup<BaseGun>(id); }
GameObject* FindEffectTemplate(std::string_view id) {
  Explosion* e = Lookup<Explosion>(id);
  return e ? &e->gameObject() : nullptr;
}
std::vector<std::string> ProjectileTemplateIds() { return IdsOf<BaseBullet>(); }
std::vector<std::string> GunTemplateIds() { return IdsOf<BaseGun>(); }
std::vector<std::string> EffectTemplateIds() { return IdsOf<Explosion>(); }

// Copies the whole template object under the holder, so the gun has its own transform there. An
// unknown id returns null and leaves the holder untouched.
BaseGun* MountGun(std::string_view id, GameObject& holder) {
  BaseGun* tmpl = FindGunTemplate(id);
  if (!tmpl) return nullptr;
  GameObject* copy = Instantiate(tmpl->gameObject(), &holder.transform());
  copy->name = "Gun";
  return copy->GetComponent<BaseGun>();
}

// Adds the gun as a component directly on the holder, without a child object. The gun kinds derive
// from BaseGun and not from each other, so at most one attempt matches and their order is free. A
// new kind must be added to this list, or copying it returns null.
BaseGun* AddGunCopy(const BaseGun& g, GameObject& holder) {
  BaseGun* out = nullptr;
  if (!out) out = CopyAs<OneGun>(g, holder);
  if (!out) out = CopyAs<DoubleGun>(g, holder);
  if (!out) out = CopyAs<TripleGun>(g, holder);
  if (!out) out = CopyAs<ShotGun>(g, holder);
  if (!out) out = CopyAs<BrowningGun>(g, holder);
  if (!out) out = CopyAs<ExplosiveGun>(g, holder);
  if (!out) out = CopyAs<GaussCannonGun>(g, holder);
  if (!out) out = CopyAs<SeekerRocketsGun>(g, holder);
  if (!out) out = CopyAs<GrenadeLaucher>(g, holder);
  return out;
}

}  // namespace ts
