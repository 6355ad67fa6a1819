/*
 * Turns the parsed battle records into engine templates. BuildBattleTemplates is the entry: it
 * builds both damage texts and the flame, death and EMP effects, registers them under the names
 * from battle_content.h, then hands the hazards to their own builder. Effects go through
 * BuildEffectTemplate, which makes one particle system per emitter and lets FillParticleSystem
 * copy the values. The death effect gets extra components before it is registered.
 */
#include "battle/core/battle_builders.h"

#include <algorithm>
#include <cmath>

#include "battle/core/auto_destroy.h"
#include "battle/core/floating_text.h"
#include "battle/core/hazard_builders.h"
#include "platform/audio/audio_system.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"

namespace ts {

namespace {

// Any word other than "cone" and "ring" gives a sphere, so a new shape needs its own line here.
ParticleShape ShapeOf(const std::string& s) {
  if (s == "cone") return ParticleShape::Cone;
  if (s == "ring") return ParticleShape::Ring;
  return ParticleShape::Sphere;
}

GameObject* BuildFloatingText(Engine& engine, const char* name, const FloatingTextDef& d) {
  GameObject* root = engine.CreateTemplate(name);
  root->transform().SetLocalPosition(d.offset);
  root->transform().SetLocalEulerAngles(d.euler);
  auto* canvas = root->AddComponent<Canvas>();
  canvas->renderMode = RenderMode::WorldSpace;
  canvas->sortingOrder = 5;
  auto* rt = root->AddComponent<RectTransform>();
  // The sizes follow the font: at 30 the canvas is 120 by 42 and the pill behind the number 66 by
  // 34.5.
  rt->sizeDelta = {d.fontSize * 4, d.fontSize * 1.4f};
  root->AddComponent<CanvasGroup>()->blocksRaycasts = false;
  auto* life = root->AddComponent<FloatingText>();
  life->rise = d.rise;
  life->lifetime = d.lifetime;
  life->fadeAfter = d.fadeAfter;
  life->popScale = d.popScale;
  // A dark pill under the number keeps it readable over bright ground and fire.
  GameObject* back = engine.CreateObject("Back", &root->transform());
  auto* brt = back->AddComponent<RectTransform>();
  brt->sizeDelta = {d.fontSize * 2.2f, d.fontSize * 1.15f};
  auto* pill = back->AddComponent<Image>();
  pill->sprite = "rounded";
  pill->color = Color(0, 0, 0, 0.45f);
  pill->raycastTarget = false;
  GameObject* t = engine.CreateObject("Text", &root->transform());
  auto* trt = t->AddComponent<RectTransform>();
  trt->anchorMin = {0, 0};
  trt->anchorMax = {1, 1};
  // With the anchors on opposite corners, a zero size delta makes the text fill the whole canvas.
  trt->sizeDelta = {0, 0};
  auto* text = t->AddComponent<Text>();
  text->fontSize = d.fontSize;
  text->color = d.color;
  text->raycastTarget = false;
  return root;
}

}  // namespace

// A looping emitter needs a duration above 0, because the particle cap divides the lifetime by it.
void FillParticleSystem(ParticleSystem& ps, const EmitterDef& e) {
  ps.emission.burstCount = e.burst;
  ps.emission.rateOverTime = e.rate;
  ps.duration = e.duration;
  ps.looping = e.looping;
  ps.playOnAwake = true;
  ps.startLifetime = e.lifetime;
  ps.startSpeed = e.speed;
  ps.startSize = e.size;
  // The record holds an absolute end size, the system a factor on the start size: 0.5 growing to 1
  // gives 2. A start size of 0 gives 0 instead of a division by zero.
  ps.endSizeFactor = e.size > 0 ? e.endSize / e.size : 0;
  ps.startColor = e.startColor;
  ps.endColor = e.endColor;
  ps.gravity = e.gravity;
  ps.drag = e.drag;
  ps.shape = ShapeOf(e.shape);
  ps.shapeRadius = e.radius;
  ps.coneAngle = e.coneAngle;
  // A looping emitter bursts again every cycle while earlier particles still live.
  const int bursts = e.looping ? static_cast<int>(std::ceil(e.lifetime / e.duration)) + 1 : 1;
  // With burst 10, rate 20, lifetime 1 and duration 0.5, looping counts 3 bursts and gives 30 + 20
  // + 8 = 58; a single run gives 10 + 10 + 8 = 28. The floor of 16 covers tiny emitters.
  ps.maxParticles = std::max(16, e.burst * bursts + static_cast<int>(e.rate * (e.looping ? e.lifetime : e.duration)) + 8);
}

GameObject* BuildEffectTemplate(Engine& engine, const std::string& name, const BattleEffectDef& def) {
  GameObject* root = engine.CreateTemplate(name);
  for (size_t i = 0; i < def.emitters.size(); ++i) {
    const EmitterDef& e = def.emitters[i];
    GameObject* host = root;
    // Only a first emitter without offset or rotation sits on the root itself. A spawner such as
    // BaseTank::Dead sets the root's position and rotation, so an emitter's own placement has to
    // live on a child.
    if (i > 0 || e.offset != Vector3::zero() || e.euler != Vector3::zero()) {
      host = engine.CreateObject("Emitter" + std::to_string(i), &root->transform());
      host->transform().SetLocalPosition(e.offset);
      host->transform().SetLocalEulerAngles(e.euler);
    }
    FillParticleSystem(*host->AddComponent<ParticleSystem>(), e);
  }
  return root;
}

void BuildBattleTemplates(Engine& engine, const BattleContent& c) {
  engine.RegisterTemplate(kFloatingTextTemplate, BuildFloatingText(engine, kFloatingTextTemplate, c.floatingText));
  engine.RegisterTemplate(kFloatingTextPlayerTemplate,
                          BuildFloatingText(engine, kFloatingTextPlayerTemplate, c.floatingTextPlayer));
  engine.RegisterTemplate(kTankFireTemplate, BuildEffectTemplate(engine, kTankFireTemplate, c.tankFire));
  GameObject* death = BuildEffectTemplate(engine, kTankDeathTemplate, c.tankDeath);
  // A lifetime of 0 adds no timer, so the spawned wreck then stays until something else removes
  // it.
  if (c.tankDeath.lifetime > 0) death->AddComponent<AutoDestroy>()->time = c.tankDeath.lifetime;
  // BaseTank::Dead plays the explosion through this source; without it the wreck is silent.
  death->AddComponent<AudioSource>();
  AddWreckPieces(engine, *death, c.hazards.wreck);
  engine.RegisterTemplate(kTankDeathTemplate, death);
  engine.RegisterTemplate(kEmpMainTemplate, BuildEffectTemplate(engine, kEmpMainTemplate, c.empMain));
  engine.RegisterTemplate(kEmpElectrizedTemplate, BuildEffectTemplate(engine, kEmpElectrizedTemplate, c.empElectrized));
  BuildHazardTemplates(engine, c.hazards);
}

}  // namespace ts
