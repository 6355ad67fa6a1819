/*
 * Turns content definitions into named engine templates, built on first request and fetched by
 * name afterwards, and runs the instances made from them. An aura counts its holders through Show
 * and Release and fades after the last release. A burst times its own end unless it is kept for
 * reuse, frost covers a tank until its timer separates it, and fire rain drops shells that leave
 * an impact burst. Whatever follows a tank does so through StickToTarget, which copies the
 * target's position after the frame's updates, so the tank's hierarchy is not touched.
 */
#include "battle/rewards/bonus_effects.h"

#include <algorithm>
#include <cmath>

#include "battle/core/base_tank.h"
#include "battle/core/game_manager.h"
#include "battle/hero/hero_tank.h"
#include "battle/weapons/weapon_links.h"
#include "battle/weapons/weapon_looks.h"
#include "platform/audio/audio_system.h"
#include "platform/nav/nav_mesh.h"
#include "platform/render/effects.h"
#include "platform/render/mesh.h"
#include "platform/render/render_components.h"

namespace ts {

namespace {

void StopParticles(GameObject& root) {
  for (ParticleSystem* ps : root.GetComponentsInChildren<ParticleSystem>()) ps->Stop(false);
}

void PlayParticles(GameObject& root) {
  for (ParticleSystem* ps : root.GetComponentsInChildren<ParticleSystem>()) ps->Play(false);
}

// An unrecognised kind falls back to the sphere, so a shell still gets a mesh.
std::shared_ptr<const Mesh> ShellMesh(const std::string& kind) {
  if (kind == "cylinder") return Meshes::Cylinder(24);
  if (kind == "box") return Meshes::Box();
  return SphereMesh();
}

std::shared_ptr<Material> GlowMat(const std::string& name, Color c) {
  auto m = std::make_shared<Material>(name, c);
  m->unlit = true;
  m->transparent = c.a < 1;
  return m;
}

// Returns the new child so the caller can keep its transform for spinning and pulsing.
GameObject* AddShell(Engine& engine, GameObject& root, const BonusShellDef& d, const std::string& name) {
  GameObject* o = engine.CreateObject("Shell", &root.transform());
  o->transform().SetLocalPosition({0, d.y, 0});
  o->transform().SetLocalScale(d.size);
  auto* mr = o->AddComponent<MeshRenderer>();
  mr->mesh = ShellMesh(d.mesh);
  mr->material = GlowMat(name, d.color);
  mr->castShadows = false;
  return o;
}

GameObject* AddRing(Engine& engine, GameObject& root, const BonusRingDef& d) {
  GameObject* o = engine.CreateObject("Ring", &root.transform());
  auto* gs = o->AddComponent<GroundSprite>();
  gs->sprite = d.sprite;
  gs->size = {d.size, d.size};
  gs->color = d.color;
  gs->height = 0.06f;
  return o;
}

// An empty or unknown id adds nothing. The holder's name matters: BonusAura::Show looks for the
// child called "FX" to move it to the muzzle.
void AddEffect(Engine& engine, GameObject& root, const RewardsContent& content, const std::string& id, bool unscaled) {
  const EffectDef* def = id.empty() ? nullptr : content.FindEffect(id);
  if (!def) return;
  GameObject* holder = engine.CreateObject("FX", &root.transform());
  BuildEffectLook(engine, *holder, *def);
  for (ParticleSystem* ps : holder->GetComponentsInChildren<ParticleSystem>(true)) ps->useUnscaledTime = unscaled;
}

float EffectSeconds(const RewardsContent& content, const std::string& id, float fallback) {
  const EffectDef* def = content.FindEffect(id);
  return def ? std::max(0.2f, def->delay + def->duration) : fallback;
}

}  // namespace

// ---------------------------------------------------------------- following

void StickToTarget::LateUpdate() {
  // With the target gone, the object either goes too or stays at its last position, as a reused
  // burst does.
  if (!target) {
    if (destroyWithTarget) Destroy(&gameObject());
    return;
  }
  if (followRotation) transform().SetPositionAndRotation(target->position(), target->rotation());
  else transform().SetPosition(target->position());
}

// ---------------------------------------------------------------- aura

BonusAura* BonusAura::Find(const std::string& key) {
  // A fading aura is passed over, so showing the same bonus during the fade creates a fresh aura
  // instead of holding one that is about to be destroyed.
  for (BonusAura* a : Engine::Get().FindObjectsOfType<BonusAura>())
    if (a->key == key && !a->ending) return a;
  return nullptr;
}

// Each successful call adds one holder, so it needs one matching Release. A standing aura is
// matched by key alone and keeps the target and body it was first shown with.
BonusAura* BonusAura::Show(const GameObject& prefab, Transform& target, BaseTank* body, bool onMuzzle) {
  const BonusAura* proto = prefab.GetComponent<BonusAura>();
  if (!proto) return nullptr;
  if (BonusAura* standing = Find(proto->key)) {
    standing->Hold();
    return standing;
  }
  // The aura stands round the hero; on the muzzle only its particles sit (and turn with
  // the turret), while its rings and shells stay on the hero where they read from above.
  HeroTank* hero = body ? dynamic_cast<HeroTank*>(body) : nullptr;
  Transform& root = onMuzzle && hero ? hero->transform() : target;
  GameObject* o = Instantiate(prefab, root.position(), Quaternion::identity());
  auto* stick = o->GetComponent<StickToTarget>();
  // BuildBonusLook already puts this component on its aura templates; adding it here covers a
  // prefab that comes without one.
  if (!stick) stick = o->AddComponent<StickToTarget>();
  stick->target = &root;
  if (onMuzzle) {
    // The particle child gets its own follower with rotation, separate from the one on the root.
    // It is also placed at once, so it does not wait at the hero for the first LateUpdate.
    if (Transform* fx = o->transform().Find("FX")) {
      auto* s = fx->gameObject().AddComponent<StickToTarget>();
      s->target = &target;
      s->followRotation = true;
      fx->SetPositionAndRotation(target.position(), target.rotation());
    }
  }
  auto* aura = o->GetComponent<BonusAura>();
  // Must come before Hold, because the first hold is the one that applies the tint to this body.
  aura->tinted = body;
  aura->Hold();
  return aura;
}

void BonusAura::Hold() {
  if (ending) return;
  // The first holder records the shell's authored scale before Update starts changing it, and
  // applies the tint once. Later holders only replay the particles; recording the scale again then
  // would capture a pulsed or popped size.
  if (holders++ == 0) {
    if (shell) shellScale_ = shell->localScale();
    if (tint && tinted) tinted->ReplaceTankMaterial(tint);
  } else {
    PlayParticles(gameObject());
  }
  // The look pops for a moment, so a refresh reads as one.
  popUntil_ = Time::time() + 0.3f;
}

void BonusAura::Release() {
  // Two holds need two releases before the fade begins. Once it has begun, further calls return
  // without touching the count.
  if (ending || --holders > 0) return;
  ending = true;
  fadeFrom_ = Time::time();
  StopParticles(gameObject());
  RestoreTint();
  // The ring disappears at once while Update shrinks the shell over fadeSeconds. The object
  // outlives the shell by one second, which gives particles already in the air time to die out.
  if (ring) ring->gameObject().SetActive(false);
  Destroy(&gameObject(), fadeSeconds + 1.0f);
}

void BonusAura::RestoreTint() {
  if (!tint || !tinted) return;
  tinted->RestoreOwnMaterials(tint);
}

void BonusAura::OnDestroy() {
  // The hero is gone or the battle ends: the tint goes with the aura.
  if (!ending) RestoreTint();
}

// The ring is turned before the shell is checked, since an aura may have a ring and no shell.
void BonusAura::Update() {
  const float t = Time::time();
  if (ring && ringSpin != 0) ring->Rotate(Vector3(0, ringSpin * Time::deltaTime(), 0));
  if (!shell) return;
  if (spin != 0) shell->Rotate(Vector3(0, spin * Time::deltaTime(), 0));
  // One full swing takes about half a second; with a pulse of 0.1 the factor moves between 0.9 and
  // 1.1.
  float k = 1 + pulse * std::sin(t * 12.566f);
  // The pop starts at 1.35 times the size right after a hold, is 1.175 when 0.15 s remain, and
  // ends at 1 without a jump.
  if (t < popUntil_) k *= 1 + 0.35f * (popUntil_ - t) / 0.3f;
  if (ending) {
    // Runs from 0 at the release to 1 after fadeSeconds: with a fade of 0.5 s, the shell is at
    // half its size after 0.25 s.
    float f = std::clamp((t - fadeFrom_) / fadeSeconds, 0.0f, 1.0f);
    k *= 1 - f;
    if (f >= 1 && shell->gameObject().activeSelf()) shell->gameObject().SetActive(false);
  }
  // Scales from the recorded size, not the current one; otherwise the factors would multiply up
  // from frame to frame.
  shell->SetLocalScale(shellScale_ * k);
}

// ---------------------------------------------------------------- bursts

void BonusBurst::Start() {
  // A reused burst has no timer and stays in the scene between plays; others remove themselves
  // after their time.
  if (!reused) Invoke("Vanish", seconds);
}

void BonusBurst::Restart() {
  PlayParticles(gameObject());
  if (reused) return;
  // The pending end is dropped first, so a restarted burst gets its full time again instead of
  // being cut off by the earlier timer.
  CancelInvoke("Vanish");
  Invoke("Vanish", seconds);
}

// Moves the burst to a new target and plays it there. The position is set directly as well, so the
// replay does not begin at the previous target.
void BonusBurst::PlayOn(Transform& follow) {
  auto* stick = gameObject().GetComponent<StickToTarget>();
  if (!stick) {
    stick = gameObject().AddComponent<StickToTarget>();
    stick->destroyWithTarget = false;
  }
  stick->target = &follow;
  transform().SetPosition(follow.position());
  Restart();
}

BonusBurst* BonusBurst::MakeReused(const GameObject& prefab) {
  GameObject* o = Instantiate(prefab, Vector3::zero(), Quaternion::identity());
  auto* b = o ? o->GetComponent<BonusBurst>() : nullptr;
  if (!b) return nullptr;
  // Set before Start runs, because Start would otherwise schedule the burst's removal.
  b->reused = true;
  auto* stick = o->AddComponent<StickToTarget>();
  stick->destroyWithTarget = false;
  // The copy is kept silent until PlayOn or Restart is called.
  for (ParticleSystem* ps : o->GetComponentsInChildren<ParticleSystem>(true)) ps->Stop(false, true);
  return b;
}

void BonusBurst::Vanish() { Destroy(&gameObject()); }

// With a target, a burst of the same key already following it is restarted, so repeated pickups do
// not stack copies. Without one, each call creates a new burst at the given point. A target takes
// precedence over the point.
BonusBurst* BonusBurst::Play(const GameObject& prefab, Transform* follow, Vector3 at) {
  const BonusBurst* proto = prefab.GetComponent<BonusBurst>();
  if (!proto) return nullptr;
  if (follow) {
    for (BonusBurst* b : Engine::Get().FindObjectsOfType<BonusBurst>()) {
      auto* stick = b->gameObject().GetComponent<StickToTarget>();
      if (b->key != proto->key || !stick || stick->target.get() != follow) continue;
      b->Restart();
      return b;
    }
  }
  GameObject* o = Instantiate(prefab, follow ? follow->position() : at, Quaternion::identity());
  if (!o) return nullptr;
  // Effects follow a tank rather than hang under it: a tank's body is its physics body,
  // and its hierarchy is left as the battle made it.
  if (follow) o->AddComponent<StickToTarget>()->target = follow;
  return o->GetComponent<BonusBurst>();
}

// ---------------------------------------------------------------- frost

FrostbiteFXController* FrostbiteFXController::On(GameObject& tankObject) {
  return On(tankObject, Engine::Get().FindObjectsOfType<FrostbiteFXController>());
}

// Takes a list gathered beforehand, so a caller going through many tanks can search the scene
// once. Frost that has separated is skipped: it is already melting and cannot be refreshed.
FrostbiteFXController* FrostbiteFXController::On(GameObject& tankObject,
                                                 const std::vector<FrostbiteFXController*>& standing) {
  for (FrostbiteFXController* f : standing)
    if (f && !f->separated && f->tank && &f->tank->gameObject() == &tankObject) return f;
  return nullptr;
}

// The duration, tank and ice material are read here, so they must be set between creating the
// object and its Start.
void FrostbiteFXController::Start() {
  StartSequence("Icing", Icing());
  Invoke("Separate", duration);
  if (tank && iceMat) tank->ReplaceTankMaterial(iceMat);
}

// The new duration counts from now and replaces what was left: with 1 s remaining, a refresh of 3
// s ends in 3 s, not 4.
void FrostbiteFXController::Refresh(float newDuration) {
  duration = newDuration;
  CancelInvoke("Separate");
  Invoke("Separate", duration);
  PlayParticles(gameObject());
}

void FrostbiteFXController::Separate() {
  if (separated) return;
  separated = true;
  if (tank && iceMat) tank->RestoreOwnMaterials(iceMat);
  // The follower has to go before the melting starts, or its LateUpdate would put the frost back
  // on the tank and undo the sinking.
  if (auto* stick = gameObject().GetComponent<StickToTarget>()) Destroy(stick);
  StopParticles(gameObject());
  StartSequence("Melting", Melting());
  // Matches the one-second length of the Melting loop.
  Destroy(&gameObject(), 1);
}

Sequence FrostbiteFXController::Icing() {
  Vector3 s(1, 0.1f, 1);
  transform().SetLocalScale(s);
  while (s.y < 1) {
    co_await NextFrame();
    // Grows by a tenth per frame from 0.1, so it reaches full height on the 25th step; the time
    // this takes depends on the frame rate.
    s.y = std::min(1.0f, s.y * 1.1f);
    transform().SetLocalScale(s);
  }
}

Sequence FrostbiteFXController::Melting() {
  // Sinks by `offset` and flattens over its last second.
  Vector3 start = transform().position();
  Vector3 scale = transform().localScale();
  for (float t = 0; t < 1; t += Time::deltaTime()) {
    transform().SetPosition(start - Vector3(0, offset * t, 0));
    // Only the height shrinks, towards a fifth of its value: halfway through it is 0.6 of the
    // starting height.
    transform().SetLocalScale(Vector3(scale.x, scale.y * (1 - 0.8f * t), scale.z));
    co_await NextFrame();
  }
}

// ---------------------------------------------------------------- fire rain

std::optional<Vector3> FireRainFXSpawner::PointNearHero() {
  HeroTank* hero = BattleHero();
  if (!hero) return std::nullopt;
  // Tries up to ten random points within 20 units. The integer division gives the first five a
  // snap distance of 1 and the last five a distance of 2. The points also vary in height, so many
  // lie too far from the mesh, and the result can be empty.
  for (int i = 0; i < 10; ++i) {
    Vector3 p = hero->transform().position() + EffectsRandom().insideUnitSphere() * 20.0f;
    NavMeshHit hit;
    if (NavMesh::SamplePosition(p, hit, static_cast<float>(i / 5 + 1), NavMesh::AllAreas)) return hit.position;
  }
  return std::nullopt;
}

void FireRainFXSpawner::Start() { StartSequence("Rain", Rain()); }

// Begins again from the first pass; shellsSpawned keeps its count.
void FireRainFXSpawner::Restart() {
  StopSequence("Rain");
  StartSequence("Rain", Rain());
}

Sequence FireRainFXSpawner::Rain() {
  for (int pass = 0; pass < passes; ++pass) {
    for (int a = 0; a < attempts; ++a) {
      std::optional<Vector3> p = PointNearHero();
      // A failed attempt is used up without a wait, so misses shorten the pass: 10 attempts with 3
      // misses take about 0.35 s plus the closing second.
      if (!p || !prefab) continue;
      Instantiate(*prefab, *p, Quaternion::identity());
      ++shellsSpawned;
      co_await Wait(0.05f);
    }
    co_await Wait(1);
  }
}

void FireRainShell::Start() {
  ground_ = transform().position();
  // Shells come in on a slant from one side, which reads as falling from above under a
  // top-down camera where a straight drop would not.
  drift_ = Vector3(-0.35f, -1, 0.2f).normalized();
  // Backs up along the slant until the shell is exactly fallHeight above its landing point. For a
  // height of 10 that is about 10.8 units of path, starting 3.5 units to the side in x and -2 in
  // z.
  transform().SetPosition(ground_ - drift_ * (fallHeight / -drift_.y));
  transform().SetRotation(Quaternion::LookRotation(drift_));
}

void FireRainShell::Update() {
  Vector3 p = transform().position() + drift_ * (fallSpeed * Time::deltaTime());
  // The next position is tested before it is applied, so the shell is not drawn below the ground.
  // The impact uses the stored ground point, however far the step would have overshot.
  if (p.y > ground_.y) {
    transform().SetPosition(p);
    return;
  }
  if (impact) Instantiate(*impact, ground_, Quaternion::identity());  // a BonusBurst: it times itself
  if (sound) PlayWeaponSound(sound, volume);
  Destroy(&gameObject());
}

// ---------------------------------------------------------------- templates

GameObject* BuildRewardsBurst(Engine& engine, const RewardsContent& content, const std::string& effectId,
                              const std::string& key, float seconds, bool unscaled) {
  if (effectId.empty() || !content.FindEffect(effectId)) return nullptr;
  std::string name = "BonusFX/Burst/" + key + "/" + effectId;
  // The name holds only the key and the effect, so the seconds and the time mode of the first
  // build also stand for later calls with the same pair.
  if (GameObject* t = engine.GetTemplate(name)) return t;
  GameObject* root = engine.CreateTemplate(name);
  AddEffect(engine, *root, content, effectId, unscaled);
  auto* b = root->AddComponent<BonusBurst>();
  b->key = key;
  // Zero or less means the length is taken from the effect itself.
  b->seconds = seconds > 0 ? seconds : EffectSeconds(content, effectId, 2);
  engine.RegisterTemplate(name, root);
  return root;
}

// A kind without a look returns with def null, and parts the look does not define stay null, so
// callers must check each one before using it.
BonusLookTemplates BuildBonusLook(Engine& engine, const RewardsContent& content, const std::string& kind) {
  BonusLookTemplates out;
  const BonusLookDef* d = content.LookOf(kind);
  out.def = d;
  if (!d) return out;
  const std::string base = "BonusFX/" + kind + "/";
  if (!d->burst.empty()) out.burst = BuildRewardsBurst(engine, content, d->burst, kind, 0, false);
  // Any one of these parts is enough to need an aura object; the others are then left out of it.
  if (!d->aura.empty() || d->shell || d->ring || d->tint) {
    GameObject* t = engine.GetTemplate(base + "Aura");
    if (!t) {
      t = engine.CreateTemplate(base + "Aura");
      auto* aura = t->AddComponent<BonusAura>();
      aura->key = kind;
      t->AddComponent<StickToTarget>();
      AddEffect(engine, *t, content, d->aura, false);
      if (d->shell) {
        aura->shell = &AddShell(engine, *t, *d->shell, kind + "Shell")->transform();
        aura->pulse = d->shell->pulse;
        aura->spin = d->shell->spin;
      }
      if (d->ring) {
        aura->ring = &AddRing(engine, *t, *d->ring)->transform();
        aura->ringSpin = d->ring->spin;
      }
      if (d->tint) aura->tint = std::make_shared<Material>(kind + "Tint", *d->tint);
      engine.RegisterTemplate(base + "Aura", t);
    }
    out.aura = t;
  }
  if (d->nova) {
    GameObject* t = engine.GetTemplate(base + "Nova");
    if (!t) {
      t = engine.CreateTemplate(base + "Nova");
      GameObject* ring = AddRing(engine, *t, *d->nova);
      // Replaces the authored size that AddRing has just set, since the fade grows the ring to it.
      ring->GetComponent<GroundSprite>()->size = {1, 1};
      auto* fade = ring->AddComponent<GroundFlashFade>();
      fade->time = d->novaSeconds;
      fade->grow = d->nova->size;  // from 1 unit across to the authored size
      engine.RegisterTemplate(base + "Nova", t);
    }
    out.nova = t;
  }
  if (!d->enemyEffect.empty() || d->enemyShell || d->enemyTint) {
    GameObject* t = engine.GetTemplate(base + "Frostbite");
    if (!t) {
      t = engine.CreateTemplate(base + "Frostbite");
      auto* f = t->AddComponent<FrostbiteFXController>();
      AddEffect(engine, *t, content, d->enemyEffect, false);
      // The shell's transform is not kept, because the frost controller scales its whole object
      // rather than the shell.
      if (d->enemyShell) AddShell(engine, *t, *d->enemyShell, "Ice");
      if (d->enemyTint) f->iceMat = std::make_shared<Material>("Frosted", *d->enemyTint);
      engine.RegisterTemplate(base + "Frostbite", t);
    }
    out.frostbite = t;
  }
  if (d->fireShell) {
    // The shell and the rain are built and registered together, so finding the rain template means
    // the shell exists too.
    GameObject* t = engine.GetTemplate(base + "Rain");
    if (!t) {
      const FireShellDef& fs = *d->fireShell;
      GameObject* shell = engine.CreateTemplate(base + "Shell");
      auto* mr = shell->AddComponent<MeshRenderer>();
      mr->mesh = SphereMesh();
      mr->material = GlowMat("FireShell", fs.color);
      mr->castShadows = false;
      // Stretched along z, the axis FireRainShell turns into its direction of fall: a size of 0.5
      // gives a streak 1.1 long.
      shell->transform().SetLocalScale({fs.size, fs.size, fs.size * 2.2f});
      GameObject* trailObj = engine.CreateObject("Trail", &shell->transform());
      auto* tr = trailObj->AddComponent<TrailRenderer>();
      tr->time = 0.25f;
      tr->startWidth = fs.size * 1.4f;
      tr->endWidth = 0;
      tr->startColor = fs.trail;
      tr->endColor = Color(fs.trail.r, fs.trail.g * 0.5f, 0, 0);
      tr->minVertexDistance = 0.4f;
      tr->maxPoints = 16;
      auto* fall = shell->AddComponent<FireRainShell>();
      fall->fallHeight = fs.fallHeight;
      fall->fallSpeed = fs.fallSpeed;
      // The separate key keeps the impact apart from the bonus's own burst even when both use the
      // same effect. It is null when no impact effect is defined, and the shell then lands without
      // one.
      fall->impact = BuildRewardsBurst(engine, content, fs.impact, kind + "Impact", 0, false);
      fall->sound = AudioSystem::FindClip(fs.sound);
      fall->volume = fs.volume;
      engine.RegisterTemplate(base + "Shell", shell);

      t = engine.CreateTemplate(base + "Rain");
      auto* sp = t->AddComponent<FireRainFXSpawner>();
      sp->prefab = shell;
      sp->passes = fs.passes;
      sp->attempts = fs.attempts;
      engine.RegisterTemplate(base + "Rain", t);
    }
    out.rain = t;
  }
  return out;
}

}  // namespace ts
