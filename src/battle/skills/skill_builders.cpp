/*
 * Turns parsed skill definitions into engine templates and into components on a tank.
 * BuildSkillTemplates has to run first: it registers the effect and decoy templates and leaves a
 * copy of the library in the engine's state. AttachHeroSkills reads that copy, resolves up to two
 * names and has AddSkill make a component for each. AddSkill picks the component by the kind
 * string, fills its own fields and writes the shared ones last. Skills that need an object of
 * their own get it from SkillTemplate, which builds it on first use and returns the same one
 * afterwards.
 */
#include "battle/skills/skill_builders.h"

#include <algorithm>
#include <map>

#include "battle/core/battle_builders.h"
#include "battle/hero/fake_hero_tank.h"
#include "battle/hero/hero_tank.h"
#include "battle/skills/base_skill.h"
#include "battle/skills/field_skills.h"
#include "battle/skills/hero_skills.h"
#include "battle/weapons/base_bullet.h"
#include "battle/weapons/weapon_catalogue.h"
#include "battle/weapons/weapon_looks.h"
#include "platform/audio/audio_system.h"
#include "platform/log.h"
#include "platform/nav/nav_mesh_agent.h"
#include "platform/physics/collider.h"
#include "platform/physics/layers.h"
#include "platform/physics/rigidbody.h"
#include "platform/render/effects.h"
#include "platform/render/mesh.h"
#include "platform/render/render_components.h"

namespace ts {

namespace {

// Effects share the "Skill/" prefix with the decoy and the blind icon. Templates made for one
// skill add a suffix, as in "Skill/<name>/Wave", so a skill and an effect may carry the same name.
std::string EffectTemplateName(const std::string& effect) { return "Skill/" + effect; }

constexpr const char* kDecoyTemplate = "Skill/Decoy";

// A function-local static is constructed on first use, so a factory can be registered during
// static initialisation of another source file without depending on the order in which files are
// initialised.
std::map<std::string, SkillFactory>& Factories() {
  static std::map<std::string, SkillFactory> factories;
  return factories;
}

// The default applies only when the key is absent; a 0 written in the content is kept as 0. Whole
// numbers are held as floats too, which is exact for the parser's largest bound, 1000000, so the
// int casts in AddSkill lose nothing.
float Num(const SkillDef& d, const char* key, float def) {
  auto it = d.numbers.find(key);
  return it == d.numbers.end() ? def : it->second;
}

// An absent key gives nullptr, which is how an optional effect is left out. The lookup is by name,
// so the effect templates must be registered before a skill is attached.
Ref<GameObject> Effect(const SkillDef& d, const char* key) {
  auto it = d.effects.find(key);
  if (it == d.effects.end()) return nullptr;
  return Engine::Get().GetTemplate(EffectTemplateName(it->second));
}

// A missing template is logged and returned as nullptr instead of stopping the battle;
// CheckHeroSkills is the place where such a name is refused. Projectile templates have to exist
// before the first tank carries the skill, because AirSupportRun stores the result in a template
// that is built once.
BaseBullet* Projectile(const SkillDef& d, const char* key) {
  auto it = d.projectiles.find(key);
  if (it == d.projectiles.end()) return nullptr;
  BaseBullet* b = FindProjectileTemplate(it->second);
  if (!b) Log::Warning("skill " + d.name + ": no projectile template \"" + it->second + "\"");
  return b;
}

std::shared_ptr<const AudioClip> Sound(const SkillDef& d, const char* key) {
  auto it = d.sounds.find(key);
  return it == d.sounds.end() ? nullptr : AudioSystem::FindClip(it->second);
}

// Alpha below 1 switches on transparency: the charge shell's 0.6 is see-through, while an alpha of
// exactly 1 stays opaque.
std::shared_ptr<Material> GlowMat(const std::string& name, Color c) {
  auto m = std::make_shared<Material>(name, c);
  m->unlit = true;
  m->transparent = c.a < 1;
  return m;
}

// The skills' own objects, one template per skill (their numbers differ per skill), made
// the first time a tank carries the skill.
template <class Build>
GameObject* SkillTemplate(const std::string& name, Build build) {
  // The name is the whole cache key. When a template is found, `build` does not run, so the
  // numbers inside it are those of the definition that came first. Skill names are unique within a
  // parsed library, so two of its skills don't share one by accident. `build` finishes before
  // RegisterTemplate, which means the builders may capture their definition by reference.
  Engine& engine = Engine::Get();
  if (GameObject* t = engine.GetTemplate(name)) return t;
  GameObject* root = engine.CreateTemplate(name);
  build(engine, *root);
  engine.RegisterTemplate(name, root);
  return root;
}

// The missile and its sound sit on the run template, while the missile count stays on the skill
// component, where AddSkill puts it.
AirSupportManager* AirSupportRun(const SkillDef& d) {
  GameObject* t = SkillTemplate("Skill/" + d.name + "/Run", [&](Engine&, GameObject& root) {
    auto* run = root.AddComponent<AirSupportManager>();
    run->missilePrefab = Projectile(d, "missilePrefab");
    run->airSupportExp = Sound(d, "airSupportExp");
  });
  return t->GetComponent<AirSupportManager>();
}

BlindAuraSpawner* BlindAura(const SkillDef& d) {
  // The icon's name holds no skill name, so all blindness skills share one icon template, while
  // each has its own aura. It is made first because the aura keeps a pointer to it.
  GameObject* icon = SkillTemplate("Skill/BlindIcon", [](Engine& engine, GameObject& root) {
    // Stars circling over a blinded tank's turret.
    GameObject* o = engine.CreateObject("Stars", &root.transform());
    o->transform().SetLocalPosition({0, 2.4f, 0});
    auto* g = o->AddComponent<GroundSprite>();
    g->sprite = "star";
    g->size = {1.1f, 1.1f};
    g->color = Color(1, 0.92f, 0.3f, 0.95f);
  });
  GameObject* t = SkillTemplate("Skill/" + d.name + "/Aura", [&](Engine& engine, GameObject& root) {
    auto* aura = root.AddComponent<BlindAuraSpawner>();
    aura->explosionFX = Effect(d, "explosionFX");
    aura->blindIcon = icon;
    GameObject* ring = engine.CreateObject("Reach", &root.transform());
    auto* g = ring->AddComponent<GroundSprite>();
    g->sprite = "ring";
    g->size = {20, 20};
    g->color = Color(0.75f, 0.45f, 1, 0.6f);
    g->height = 0.06f;
  });
  return t->GetComponent<BlindAuraSpawner>();
}

PowerWaveEjector* PowerWave(const SkillDef& d) {
  GameObject* t = SkillTemplate("Skill/" + d.name + "/Wave", [&](Engine& engine, GameObject& root) {
    // A trigger on a layer the enemies and their shots meet and the hero's shots do not;
    // it sets off no mine (mines answer the hero's own layer).
    root.SetLayer(std::max(0, LayerMask::NameToLayer("Invisible")));
    // Gravity is off because the body is not kinematic and would otherwise be pulled down while
    // the wave travels.
    auto* rb = root.AddComponent<Rigidbody>();
    rb->SetUseGravity(false);
    auto* col = root.AddComponent<CapsuleCollider>();
    col->SetIsTrigger(true);
    col->SetDirection(0);
    col->SetRadius(0.6f);
    col->SetHeight(1);
    col->SetCenter({0, 0.8f, 0});
    auto* wave = root.AddComponent<PowerWaveEjector>();
    wave->col = col;
    // These defaults stand in for keys the content leaves out. The bot's aiming counts on a wave
    // of about 15 units, so its range of 13 needs another look if this default changes.
    wave->waveDistance = Num(d, "waveDistance", 15);
    wave->waveSpeed = Num(d, "waveSpeed", 20);
    wave->pushSpeed = Num(d, "pushSpeed", 20);
    wave->powerWaveSound = Sound(d, "powerWaveSound");
    GameObject* front = engine.CreateObject("Front", &root.transform());
    auto* g = front->AddComponent<GroundSprite>();
    g->sprite = "rounded";
    g->size = {1, 1.8f};
    g->color = Color(0.45f, 0.85f, 1, 0.8f);
    g->height = 0.08f;
    wave->front = g;
    // Without a "waveFX" the container field is left untouched, so the wave has to work with no
    // effect attached. The burst is parented to the template's root and is therefore part of the
    // template.
    if (GameObject* fx = Effect(d, "waveFX").get()) {
      GameObject* burst = engine.Instantiate(*fx, &root.transform());
      burst->name = "FX";
      wave->fxContainer = &burst->transform();
    }
  });
  return t->GetComponent<PowerWaveEjector>();
}

// Side, layer and shell colour come from the definition and not from the skill component, whose
// isEnemy is still unset when AddSkill calls this.
PowerChargeEjector* ChargeEjector(const SkillDef& d) {
  GameObject* t = SkillTemplate("Skill/" + d.name + "/Ejector", [&](Engine& engine, GameObject& root) {
    // Its layer is its side: the hero's hits enemies, an enemy's hits the hero.
    root.SetLayer(std::max(0, LayerMask::NameToLayer(d.isEnemy ? "Enemies" : "Hero")));
    auto* rb = root.AddComponent<Rigidbody>();
    rb->SetIsKinematic(true);
    rb->SetUseGravity(false);
    auto* col = root.AddComponent<SphereCollider>();
    col->SetIsTrigger(true);
    col->SetRadius(1.7f);
    // The sphere is shifted towards +z: with radius 1.7 and centre 0.6 it reaches 2.3 units that
    // way and 1.1 the other way.
    col->SetCenter({0, 0.8f, 0.6f});
    auto* e = root.AddComponent<PowerChargeEjector>();
    e->impactSound = Sound(d, "impactSound");
    GameObject* shell = engine.CreateObject("Shell", &root.transform());
    shell->transform().SetLocalPosition({0, 0.8f, 0.9f});
    shell->transform().SetLocalScale({2.8f, 1.5f, 2.2f});
    auto* mr = shell->AddComponent<MeshRenderer>();
    mr->mesh = SphereMesh();
    mr->material = GlowMat("ChargeShield", d.isEnemy ? Color(1, 0.35f, 0.25f, 0.6f) : Color(0.4f, 0.8f, 1, 0.6f));
    mr->castShadows = false;
    e->shell = mr;
  });
  return t->GetComponent<PowerChargeEjector>();
}

}  // namespace

// Effects come first, then the shield parts added to them, then the decoy, and last the library is
// stored for AttachHeroSkills.
void BuildSkillTemplates(Engine& engine, const SkillLibrary& library) {
  // Every effect is registered under its name first: the skills find their looks by name
  // when they are attached, and a shield names the effect of its hexes.
  for (const auto& [name, def] : library.effects)
    engine.RegisterTemplate(EffectTemplateName(name), BuildEffectTemplate(engine, EffectTemplateName(name), def));
  for (const auto& [name, def] : library.effects) {
    GameObject* root = engine.GetTemplate(EffectTemplateName(name));
    auto it = library.shieldLooks.find(name);
    if (it == library.shieldLooks.end()) continue;
    const ShieldLook& look = it->second;
    // A ring and hexes are independent: an effect may have either, both or neither. A size of 0
    // means no ring.
    if (look.ringSize > 0) {
      auto* ring = root->AddComponent<GroundSprite>();
      ring->sprite = "ring";
      ring->size = {look.ringSize, look.ringSize};
      ring->color = look.ringColor;
      ring->height = 0.05f;
    }
    if (!look.hexes.empty()) {
      // The bubble shows where enemy shots touch it. It is a trigger, which projectiles
      // fly through, on the hero's layer, which the hero's own shots never touch.
      auto* gen = root->AddComponent<DefenseHexesFXGenerator>();
      gen->fxPrefab = engine.GetTemplate(EffectTemplateName(look.hexes));
      // NameToLayer's result is clamped, so a negative answer puts the object on layer 0 instead
      // of passing an invalid index.
      root->SetLayer(std::max(0, LayerMask::NameToLayer("Hero")));
      auto* body = root->AddComponent<Rigidbody>();
      body->SetIsKinematic(true);
      body->SetUseGravity(false);
      auto* sphere = root->AddComponent<SphereCollider>();
      sphere->SetIsTrigger(true);
      // The ring size is a diameter, so the bubble takes half of it: a ring of 4 gives radius 2.
      // The floor of 0.5 keeps a usable trigger for hexes without a ring, where half of 0 would
      // leave nothing to touch.
      sphere->SetRadius(std::max(0.5f, look.ringSize * 0.5f));
      sphere->SetCenter({0, 0.8f, 0});
    }
  }
  GameObject* decoy = engine.CreateTemplate(kDecoyTemplate);
  decoy->SetLayer(std::max(0, LayerMask::NameToLayer("FakeHero")));
  auto* rb = decoy->AddComponent<Rigidbody>();
  // Kinematic, so that collisions and forces do not compete with the NavMeshAgent that moves the
  // decoy.
  rb->SetIsKinematic(true);
  rb->SetUseGravity(false);
  auto* box = decoy->AddComponent<BoxCollider>();
  box->SetSize({2, 1.1f, 2.6f});
  // Half of the box's 1.1 height, which puts its bottom face at the decoy's origin.
  box->SetCenter({0, 0.55f, 0});
  auto* agent = decoy->AddComponent<NavMeshAgent>();
  agent->speed = library.decoySpeed;
  agent->stoppingDistance = 1;
  auto* fake = decoy->AddComponent<FakeHeroTank>();
  fake->rigidBody = rb;
  ResetHeroSkillActivations();
  // This is a copy, so the caller's library may go away afterwards. A later build assigns over it,
  // so SkillDef pointers obtained from the stored library must not be kept across builds.
  engine.State<SkillLibrary>() = library;
}

void LoadSkillTemplates(Engine& engine, const std::filesystem::path& contentDir) {
  BuildSkillTemplates(engine, LoadSkillLibrary(contentDir));
}

// Also gives nullptr when no engine is current, so it can be called outside a battle.
const SkillLibrary* ActiveSkillLibrary() {
  const Engine* engine = Engine::Current();
  return engine ? engine->FindState<SkillLibrary>() : nullptr;
}

// Each branch reads the keys that BuiltKinds lists for its kind in skill_content.cpp. A key added
// on one side needs its counterpart on the other, or it is either refused by the parser or
// silently ignored here.
BaseSkill* AddSkill(GameObject& obj, const SkillDef& d) {
  BaseSkill* s = nullptr;
  if (d.kind == "RepairSkill") {
    auto* k = obj.AddComponent<RepairSkill>();
    k->healthPercentage = static_cast<int>(Num(d, "healthPercentage", 15));
    k->timeDuration = Num(d, "timeDuration", 0.5f);
    k->effectRepairPrefab = Effect(d, "effectRepairPrefab");
    s = k;
  } else if (d.kind == "AbsorbShieldSkill") {
    auto* k = obj.AddComponent<AbsorbShieldSkill>();
    k->healthKoef = Num(d, "healthKoef", 0);
    k->timeDuration = Num(d, "timeDuration", 0);
    k->fxPrefab = Effect(d, "fxPrefab");
    s = k;
  } else if (d.kind == "DamageX2Skill") {
    auto* k = obj.AddComponent<DamageX2Skill>();
    k->timeDuration = Num(d, "timeDuration", 0);
    k->doubleDamageAura = Effect(d, "doubleDamageAura");
    k->doubleDamageGunFX = Effect(d, "doubleDamageGunFX");
    // Without a colour in the content the material field keeps its initial value.
    if (d.hasColor) k->doubleDamageMat = std::make_shared<Material>("DoubleDamage", d.color);
    s = k;
  } else if (d.kind == "EnrageSkill") {
    auto* k = obj.AddComponent<EnrageSkill>();
    k->timeDuration = Num(d, "timeDuration", 10);
    k->damageMultiplier = Num(d, "damageMultiplier", 1.5f);
    k->incomeDamageMultiplier = Num(d, "incomeDamageMultiplier", 1.25f);
    k->attackSpeedMultiplier = Num(d, "attackSpeedMultiplier", 1.25f);
    k->berserkerAura = Effect(d, "berserkerAura");
    s = k;
  } else if (d.kind == "InvisibilitySkill") {
    auto* k = obj.AddComponent<InvisibilitySkill>();
    k->timeDuration = Num(d, "timeDuration", 6);
    k->moveSpeedMultiplier = Num(d, "moveSpeedMultiplier", 1.25f);
    // The decoy template comes from BuildSkillTemplates, so that call must precede attaching this
    // skill.
    k->clonePrefab = Engine::Get().GetTemplate(kDecoyTemplate);
    s = k;
  } else if (d.kind == "TeleportSkill") {
    auto* k = obj.AddComponent<TeleportSkill>();
    k->teleportDistance = static_cast<int>(Num(d, "teleportDistance", 10));
    k->teleportationPlaceFX = Effect(d, "teleportationPlaceFX");
    k->teleportationTrailFX = Effect(d, "teleportationTrailFX");
    s = k;
  } else if (d.kind == "EMPSkill") {
    auto* k = obj.AddComponent<EMPSkill>();
    k->radius = static_cast<int>(Num(d, "radius", 10));
    k->duration = Num(d, "duration", 5);
    s = k;
  } else if (d.kind == "AirDropSkill") {
    auto* k = obj.AddComponent<AirDropSkill>();
    k->dropBoxesCount = static_cast<int>(Num(d, "dropBoxesCount", 0));
    auto box = d.effects.find("dropBox");
    // The parser files the box choice under `effects` although it is not an effect: "GunBox"
    // becomes the template name "Pickup/GunBox". Only the name is kept, so nothing is looked up
    // here.
    if (box != d.effects.end()) k->dropBoxTemplate = "Pickup/" + box->second;
    s = k;
  } else if (d.kind == "AirSupportSkill") {
    auto* k = obj.AddComponent<AirSupportSkill>();
    k->missileCount = static_cast<int>(Num(d, "missileCount", 0));
    k->airSupportSpawnerPrefab = AirSupportRun(d);
    s = k;
  } else if (d.kind == "BlindnessSkill") {
    auto* k = obj.AddComponent<BlindnessSkill>();
    k->radius = static_cast<int>(Num(d, "radius", 10));
    k->timeDuration = Num(d, "timeDuration", 5);
    k->iconSpawner = BlindAura(d);
    s = k;
  } else if (d.kind == "MineSkill") {
    auto* k = obj.AddComponent<MineSkill>();
    k->countMines = static_cast<int>(Num(d, "countMines", 3));
    k->radius = Num(d, "radius", 2.5f);
    k->minePrefab = Projectile(d, "minePrefab");
    s = k;
  } else if (d.kind == "PowerWaveSkill") {
    auto* k = obj.AddComponent<PowerWaveSkill>();
    k->wallDamage = static_cast<int>(Num(d, "wallDamage", 0));
    k->pushDistance = Num(d, "pushDistance", 0);
    k->stunDuration = Num(d, "stunDuration", 0);
    k->ejectorPrefab = PowerWave(d);
    s = k;
  } else if (d.kind == "PowerChargeSkill") {
    auto* k = obj.AddComponent<PowerChargeSkill>();
    k->damage = static_cast<int>(Num(d, "damage", 0));
    k->stunDuration = static_cast<int>(Num(d, "stunDuration", 0));
    k->chargeDistance = Num(d, "chargeDistance", 0);
    k->speed = Num(d, "speed", 20);
    // The same layer the bot casts against in ClearShotAt before it decides to dash; change both
    // together.
    k->obstacles = LayerMask::GetMask({"Default"}).value;
    k->ejectorPrefab = ChargeEjector(d);
    s = k;
  }
  // Factories are asked only when no branch above matched, so one registered under a built-in kind
  // is never called.
  if (!s) {
    auto f = Factories().find(d.kind);
    if (f != Factories().end()) s = f->second(obj, d);
  }
  if (!s) return nullptr;
  // The shared fields are set after the component exists, so code that runs inside AddComponent or
  // a factory still sees their initial values.
  s->isEnemy = d.isEnemy;
  s->title = d.title;
  s->description = d.description;
  s->cooldown = d.cooldown;
  s->skillName = d.name;
  s->icon = d.icon;
  s->iconLarge = d.iconLarge;
  s->telegraphSprite = d.telegraphSprite;
  // A plain cast from the parser's numbers: 0 for Tap, 1 for Direction, 2 for Area. The enum's
  // values have to keep that order.
  s->typeActivate = static_cast<TypeActivateSkill>(d.typeActivate);
  s->skillSound = AudioSystem::FindClip(d.sound);
  s->soundVolume = d.soundVolume;
  return s;
}

void RegisterSkillFactory(const std::string& kind, SkillFactory factory) { Factories()[kind] = factory; }

void AttachHeroSkills(HeroTank& hero, const std::vector<std::string>& names, std::set<std::string>& reported) {
  // There are always two entries, even with no names or no library, so the slots can be indexed
  // without a size check.
  hero.skillSlots.assign(2, nullptr);
  const SkillLibrary* lib = ActiveSkillLibrary();
  // The name's index is its slot: if the first of two names is unknown, slot 0 stays null and the
  // second skill still goes to slot 1. Names past the second are ignored.
  for (size_t i = 0; i < names.size() && i < 2; ++i) {
    const SkillDef* d = lib ? lib->Find(names[i]) : nullptr;
    BaseSkill* s = d && d->built ? AddSkill(hero.gameObject(), *d) : nullptr;
    if (s) {
      hero.skillSlots[i] = s;
    } else if (reported.insert(names[i]).second) {
      Log::Info("hero templates: skill \"" + names[i] + "\" is not built yet; its slots stay empty");
    }
  }
}

}  // namespace ts
