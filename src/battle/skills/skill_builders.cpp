#include "battle/skills/skill_builders.h"

#include <algorithm>
#include <map>

#include "battle/core/battle_builders.h"
#include "battle/hero/fake_hero_tank.h"
#include "battle/hero/hero_tank.h"
#include "battle/skills/base_skill.h"
#include "battle/skills/hero_skills.h"
#include "platform/audio/audio_system.h"
#include "platform/log.h"
#include "platform/nav/nav_mesh_agent.h"
#include "platform/physics/collider.h"
#include "platform/physics/layers.h"
#include "platform/physics/rigidbody.h"
#include "platform/render/render_components.h"

namespace ts {

namespace {

std::string EffectTemplateName(const std::string& effect) { return "Skill/" + effect; }

constexpr const char* kDecoyTemplate = "Skill/Decoy";

std::map<std::string, SkillFactory>& Factories() {
  static std::map<std::string, SkillFactory> factories;
  return factories;
}

float Num(const SkillDef& d, const char* key, float def) {
  auto it = d.numbers.find(key);
  return it == d.numbers.end() ? def : it->second;
}

Ref<GameObject> Effect(const SkillDef& d, const char* key) {
  auto it = d.effects.find(key);
  if (it == d.effects.end()) return nullptr;
  return Engine::Get().GetTemplate(EffectTemplateName(it->second));
}

}  // namespace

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
      root->SetLayer(std::max(0, LayerMask::NameToLayer("Hero")));
      auto* body = root->AddComponent<Rigidbody>();
      body->SetIsKinematic(true);
      body->SetUseGravity(false);
      auto* sphere = root->AddComponent<SphereCollider>();
      sphere->SetIsTrigger(true);
      sphere->SetRadius(std::max(0.5f, look.ringSize * 0.5f));
      sphere->SetCenter({0, 0.8f, 0});
    }
  }
  GameObject* decoy = engine.CreateTemplate(kDecoyTemplate);
  decoy->SetLayer(std::max(0, LayerMask::NameToLayer("FakeHero")));
  auto* rb = decoy->AddComponent<Rigidbody>();
  rb->SetIsKinematic(true);
  rb->SetUseGravity(false);
  auto* box = decoy->AddComponent<BoxCollider>();
  box->SetSize({2, 1.1f, 2.6f});
  box->SetCenter({0, 0.55f, 0});
  auto* agent = decoy->AddComponent<NavMeshAgent>();
  agent->speed = library.decoySpeed;
  agent->stoppingDistance = 1;
  auto* fake = decoy->AddComponent<FakeHeroTank>();
  fake->rigidBody = rb;
  ResetHeroSkillActivations();
  engine.State<SkillLibrary>() = library;
}

void LoadSkillTemplates(Engine& engine, const std::filesystem::path& contentDir) {
  BuildSkillTemplates(engine, LoadSkillLibrary(contentDir));
}

const SkillLibrary* ActiveSkillLibrary() {
  const Engine* engine = Engine::Current();
  return engine ? engine->FindState<SkillLibrary>() : nullptr;
}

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
  }
  if (!s) {
    auto f = Factories().find(d.kind);
    if (f != Factories().end()) s = f->second(obj, d);
  }
  if (!s) return nullptr;
  s->title = d.title;
  s->description = d.description;
  s->cooldown = d.cooldown;
  s->skillName = d.name;
  s->icon = d.icon;
  s->iconLarge = d.iconLarge;
  s->telegraphSprite = d.telegraphSprite;
  s->typeActivate = static_cast<TypeActivateSkill>(d.typeActivate);
  s->skillSound = AudioSystem::FindClip(d.sound);
  s->soundVolume = d.soundVolume;
  return s;
}

void RegisterSkillFactory(const std::string& kind, SkillFactory factory) { Factories()[kind] = factory; }

void AttachHeroSkills(HeroTank& hero, const std::vector<std::string>& names, std::set<std::string>& reported) {
  hero.skillSlots.assign(2, nullptr);
  const SkillLibrary* lib = ActiveSkillLibrary();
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
