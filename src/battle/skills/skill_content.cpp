#include "battle/skills/skill_content.h"

#include <algorithm>
#include <mutex>
#include <set>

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

struct NumberKey {
  const char* key;
  float min, max;
  bool whole;
};

struct SkillKindInfo {
  const char* kind;
  std::vector<NumberKey> numbers;
  std::vector<const char*> effects;
  bool color = false;
};

// The skill kinds this build has, with the numbers and effects each one takes.
const std::vector<SkillKindInfo>& BuiltKinds() {
  static const std::vector<SkillKindInfo> kinds = {
      {"RepairSkill", {{"healthPercentage", 0, 100, true}, {"timeDuration", 0, 600, false}}, {"effectRepairPrefab"}},
      {"AbsorbShieldSkill", {{"healthKoef", 0, 100, false}, {"timeDuration", 0, 600, false}}, {"fxPrefab"}},
      {"DamageX2Skill", {{"timeDuration", 0, 600, false}}, {"doubleDamageAura", "doubleDamageGunFX"}, true},
      {"EnrageSkill",
       {{"timeDuration", 0, 600, false},
        {"damageMultiplier", 0.01f, 100, false},
        {"incomeDamageMultiplier", 0.01f, 100, false},
        {"attackSpeedMultiplier", 0.01f, 100, false}},
       {"berserkerAura"}},
      {"InvisibilitySkill", {{"timeDuration", 0, 600, false}, {"moveSpeedMultiplier", 0.01f, 100, false}}, {}},
      {"TeleportSkill", {{"teleportDistance", 0, 200, true}}, {"teleportationPlaceFX", "teleportationTrailFX"}},
      {"EMPSkill", {{"radius", 0, 200, true}, {"duration", 0, 600, false}}, {}},
  };
  return kinds;
}

// Kinds of skills that come with later work: a tank may name them already.
const std::vector<std::string>& PlannedKinds() {
  static const std::vector<std::string> kinds = {"AirDropSkill",     "AirSupportSkill", "BlindnessSkill",
                                                 "LaserDronesSkill", "MineSkill",       "PowerChargeSkill",
                                                 "PowerWaveSkill",   "TurretSkill"};
  return kinds;
}

const SkillKindInfo* FindKind(const std::string& kind) {
  for (const SkillKindInfo& k : BuiltKinds())
    if (kind == k.kind) return &k;
  return nullptr;
}

std::string Join(const std::vector<std::string>& v) {
  std::string s;
  for (const std::string& x : v) s += (s.empty() ? "" : ", ") + x;
  return s;
}

std::string EffectTemplateName(const std::string& effect) { return "Skill/" + effect; }

constexpr const char* kDecoyTemplate = "Skill/Decoy";

SkillDef ParseSkill(const JsonNode& n, const std::set<std::string>& effects) {
  n.AllowOnly({"name", "kind", "title", "description", "cooldown", "typeActivate", "icon", "iconLarge",
               "telegraphSprite", "sound", "soundVolume", "params"});
  SkillDef d;
  d.name = n["name"].Name();
  JsonNode kind = n["kind"];
  d.kind = kind.Name();
  const SkillKindInfo* info = FindKind(d.kind);
  const auto& planned = PlannedKinds();
  if (!info && std::find(planned.begin(), planned.end(), d.kind) == planned.end()) {
    std::vector<std::string> all;
    for (const SkillKindInfo& k : BuiltKinds()) all.push_back(k.kind);
    all.insert(all.end(), planned.begin(), planned.end());
    kind.Fail("a skill kind (" + Join(all) + "), found \"" + d.kind + "\"");
  }
  d.built = info != nullptr;
  d.title = n["title"].Name();
  d.description = n.String("description", "");
  d.cooldown = n["cooldown"].Float(0, 3600);
  if (auto t = n.Optional("typeActivate")) {
    std::string v = t->Name();
    if (v == "Tap") d.typeActivate = 0;
    else if (v == "Direction") d.typeActivate = 1;
    else if (v == "Area") d.typeActivate = 2;
    else t->Fail("Tap, Direction or Area, found \"" + v + "\"");
  }
  d.icon = n.String("icon", "");
  d.iconLarge = n.String("iconLarge", "");
  d.telegraphSprite = n.String("telegraphSprite", "");
  if (auto s = n.Optional("sound")) {
    d.sound = s->Name();
    bool known = false;
    std::vector<std::string> names;
    for (const auto& r : BuiltinRecipes()) {
      names.push_back(r.name);
      known = known || r.name == d.sound;
    }
    if (!known) s->Fail("a sound of the audio layer (" + Join(names) + "), found \"" + d.sound + "\"");
  }
  if (auto v = n.Optional("soundVolume")) d.soundVolume = v->Float(0, 1);
  if (auto p = n.Optional("params")) {
    if (!info) p->Fail("no params: kind \"" + d.kind + "\" is not built yet");
    for (const auto& [key, value] : p->Members()) {
      auto num = std::find_if(info->numbers.begin(), info->numbers.end(), [&](const NumberKey& s) { return key == s.key; });
      auto fx = std::find_if(info->effects.begin(), info->effects.end(), [&](const char* e) { return key == e; });
      if (num != info->numbers.end()) {
        d.numbers[key] = num->whole ? static_cast<float>(value.Int(static_cast<int>(num->min), static_cast<int>(num->max)))
                                    : value.Float(num->min, num->max);
      } else if (fx != info->effects.end()) {
        std::string e = value.Name();
        if (!effects.count(e)) value.Fail("an effect of \"effects\", found \"" + e + "\"");
        d.effects[key] = e;
      } else if (info->color && key == "doubleDamageMat") {
        d.color = value.ColorValue();
        d.hasColor = true;
      } else {
        std::vector<std::string> keys;
        for (const NumberKey& s : info->numbers) keys.push_back(s.key);
        for (const char* e : info->effects) keys.push_back(e);
        if (info->color) keys.push_back("doubleDamageMat");
        value.Fail("one of the keys of " + d.kind + " (" + Join(keys) + "), found \"" + key + "\"");
      }
    }
  }
  return d;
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

const SkillDef* SkillLibrary::Find(const std::string& name) const {
  for (const SkillDef& d : skills)
    if (d.name == name) return &d;
  return nullptr;
}

SkillLibrary ParseSkillLibrary(const JsonNode& root) {
  root.AllowOnly({"effects", "decoy", "buttons", "skills"});
  SkillLibrary lib;
  lib.file = root.file();
  std::set<std::string> effectNames;
  if (auto fx = root.Optional("effects")) {
    for (const auto& [name, node] : fx->Members()) {
      node.AllowOnly({"particles", "ring", "hexes"});
      lib.effects[name] = ParseEffect(node["particles"]);
      effectNames.insert(name);
    }
    for (const auto& [name, node] : fx->Members()) {
      ShieldLook look;
      if (auto r = node.Optional("ring")) {
        r->AllowOnly({"size", "color"});
        look.ringSize = (*r)["size"].Float(0.1f, 50);
        look.ringColor = (*r)["color"].ColorValue();
      }
      if (auto h = node.Optional("hexes")) {
        look.hexes = h->Name();
        if (!effectNames.count(look.hexes)) h->Fail("an effect of \"effects\", found \"" + look.hexes + "\"");
      }
      lib.shieldLooks[name] = look;
    }
  }
  if (auto d = root.Optional("decoy")) {
    d->AllowOnly({"speed"});
    lib.decoySpeed = (*d)["speed"].Float(0, 100);
  }
  if (auto b = root.Optional("buttons")) {
    b->AllowOnly({"size", "positions", "telegraphScale", "buttonColor", "shadeColor", "arrowColor", "areaColor"});
    SkillButtonsDef& bd = lib.buttons;
    if (auto v = b->Optional("size")) bd.size = v->Float(20, 1000);
    if (auto v = b->Optional("positions")) {
      bd.positions.clear();
      for (const JsonNode& p : v->Items()) bd.positions.push_back(p.Vec2());
      if (bd.positions.size() != 2) v->Fail("two positions, one per skill slot");
    }
    if (auto v = b->Optional("telegraphScale")) bd.telegraphScale = v->Float(0.1f, 100);
    if (auto v = b->Optional("buttonColor")) bd.buttonColor = v->ColorValue();
    if (auto v = b->Optional("shadeColor")) bd.shadeColor = v->ColorValue();
    if (auto v = b->Optional("arrowColor")) bd.arrowColor = v->ColorValue();
    if (auto v = b->Optional("areaColor")) bd.areaColor = v->ColorValue();
  }
  std::set<std::string> names;
  for (const JsonNode& s : root["skills"].Items()) {
    SkillDef d = ParseSkill(s, effectNames);
    if (!names.insert(d.name).second) s["name"].Fail("a skill name not used before, found \"" + d.name + "\" again");
    lib.skills.push_back(std::move(d));
  }
  return lib;
}

SkillLibrary LoadSkillLibrary(const std::filesystem::path& contentDir) {
  return ParseSkillLibrary(LoadJsonFile(contentDir / "skills" / "skills.json", "skills/skills.json"));
}

void CheckHeroSkills(const std::filesystem::path& contentDir) {
  SkillLibrary lib = LoadSkillLibrary(contentDir);
  std::vector<std::string> names;
  for (const SkillDef& d : lib.skills) names.push_back(d.name);
  JsonNode heroes = LoadJsonFile(contentDir / "heroes.json", "heroes.json");
  for (const JsonNode& h : heroes["heroes"].Items())
    for (const JsonNode& s : h["skills"].Items()) {
      std::string name = s.Name();
      if (!lib.Find(name)) s.Fail("a skill of skills/skills.json (" + Join(names) + "), found \"" + name + "\"");
    }
  JsonNode tanks = LoadJsonFile(contentDir / "tanks.json", "tanks.json");
  for (const JsonNode& t : tanks["tanks"].Items())
    for (const char* key : {"skill1", "skill2"})
      if (auto s = t.Optional(key)) {
        std::string name = s->Name();
        if (!lib.Find(name)) s->Fail("a skill of skills/skills.json (" + Join(names) + "), found \"" + name + "\"");
      }
}

void BuildSkillTemplates(Engine& engine, const SkillLibrary& library) {
  for (const auto& [name, def] : library.effects) {
    GameObject* root = BuildEffectTemplate(engine, EffectTemplateName(name), def);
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
