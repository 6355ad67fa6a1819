/*
 * Carries a tank from a hit to its wreck. TakeDamage scales a hit, lowers the health and calls
 * Dead at 0 or less; AddDoT feeds the same path from a timed sequence, so burns obey the same
 * factor and death check. Dead leaves the wreck and the detached trails behind before it destroys
 * the tank. The skin methods share two parallel lists that GetMeshRenders fills, so it has to run
 * before a skin is replaced.
 */
#include "battle/core/base_tank.h"

#include "platform/audio/sound_manager.h"

#include <algorithm>

#include "battle/core/game_manager.h"
#include "battle/core/tank_scrap_generator.h"
#include "platform/physics/rigidbody.h"
#include "profile/hero_tanks_manager.h"

namespace ts {

void StopAndDestroyEffect(GameObject& fx, float delay) {
  for (ParticleSystem* ps : fx.GetComponentsInChildren<ParticleSystem>(true)) ps->Stop(false);
  // Particles already out fade on their own; a ring on the ground would stand on as if
  // the effect still ran.
  for (GroundSprite* g : fx.GetComponentsInChildren<GroundSprite>(true)) g->SetEnabled(false);
  fx.engine().Destroy(&fx, delay);
}

void BaseTank::TakeDamage(int damage, BaseBullet* /*bullet*/) {
  // A tank already at 0 or less ignores further hits, so a late projectile or burn tick does not
  // call Dead again.
  if (currentHealth <= 0) return;
  GameManager* gm = GameManager::instance;
  if (gm && gm->enableFloatingDamage) gm->SpawnFloatingDamageText(transform().position(), damage, false);
  // The cast drops the fraction: a hit of 5 at factor 0.5 gives 2.5 and takes 2 points, and a hit
  // of 1 takes none.
  currentHealth -= static_cast<int>(koefIncomeDamage * static_cast<float>(damage));
  if (currentHealth <= 0) Dead();
}

void BaseTank::Dead() {
  Engine& engine = gameObject().engine();
  Vector3 pos = transform().position();
  if (deathEffect) {
    // The wreck lies on the ground whatever height the tank died at.
    GameObject* wreck = engine.Instantiate(*deathEffect, Vector3(pos.x, 0, pos.z), Quaternion::identity());
    // The sound manager's explosion through the effect's own source, unless the game's
    // effects are off.
    SoundManager* sm = SoundManager::instance;
    if (auto* src = wreck ? wreck->GetComponent<AudioSource>() : nullptr)
      if (sm && !sm->soundMuted() && sm->tankExplosion) src->PlayOneShot(sm->tankExplosion);
    if (auto* scrap = wreck ? wreck->GetComponent<TankScrapGenerator>() : nullptr) TurnWreckPieces(*scrap);
  }
  // Trails outlive the tank until they have faded.
  for (TrailRenderer* trail : gameObject().GetComponentsInChildren<TrailRenderer>(true)) {
    GameObject& t = trail->gameObject();
    if (&t == &gameObject()) continue;
    // Detached with its world position kept, or the trail would vanish with the tank. A trail on
    // the tank's own object was skipped above because it cannot be separated.
    t.transform().SetParent(nullptr, true);
    trail->emitting = false;
    engine.Destroy(&t, trail->time);
  }
  if (HeroTanksManager::instance) HeroTanksManager::instance->AddPellickRagdoll(pos);
  engine.Destroy(&gameObject());
}

void BaseTank::TurnWreckPieces(TankScrapGenerator& scrap) const {
  const Quaternion hull = transform().rotation();
  if (scrap.tankBase) scrap.tankBase->transform().SetRotation(hull);
  if (scrap.turret) scrap.turret->transform().SetRotation(turret ? turret->rotation() : hull);
}

void BaseTank::AddDoT(int damage, float duration, float interval) {
  // Set before the check below, so a running burn picks up the new end time in its loop condition.
  fireDoTEndTime = Time::time() + duration;
  if (fireDoT) return;
  fireDoT = true;
  StartSequence("DoTDamage", DoTDamage(damage, interval));
}

// The first hit comes before any wait, and the end time itself is excluded: damage 4 for 3 seconds
// every 0.5 hits at about 0, 0.5 and so on up to 2.5, which is 6 hits or 24 points at factor 1.
Sequence BaseTank::DoTDamage(int damage, float interval) {
  Ref<GameObject> flames;
  GameManager* gm = GameManager::instance;
  if (gm && gm->tankFireFX) flames = Instantiate(*gm->tankFireFX, &transform());
  while (Time::time() < fireDoTEndTime) {
    TakeDamage(damage, nullptr);
    co_await Wait(interval);
  }
  fireDoT = false;
  if (flames) StopAndDestroyEffect(*flames, 3);
}

void BaseTank::GetMeshRenders() {
  auto add = [this](MeshRenderer* r) {
    // A turret that sits under the hero's own object is found by both searches; the second find is
    // dropped so that indexes stay paired with ownMats.
    for (const auto& have : meshRends)
      if (have == r) return;
    meshRends.emplace_back(r);
  };
  for (MeshRenderer* r : gameObject().GetComponentsInChildren<MeshRenderer>()) add(r);
  if (isHero && turret)
    for (MeshRenderer* r : turret->gameObject().GetComponentsInChildren<MeshRenderer>()) add(r);
  // A renderer found before keeps the skin it had then (it may wear a skill's now).
  for (size_t i = ownMats.size(); i < meshRends.size(); ++i)
    ownMats.push_back(meshRends[i] ? meshRends[i]->material : nullptr);
  // The first enabled renderer supplies the fallback skin for entries without one of their own.
  for (const auto& r : meshRends) {
    if (r && r->enabled()) {
      initialMat = r->material;
      break;
    }
  }
}

void BaseTank::ReplaceTankMaterial(const std::shared_ptr<Material>& material) {
  for (const auto& r : meshRends)
    if (r) r->material = material;
}

void BaseTank::RestoreOwnMaterials(const std::shared_ptr<Material>& only) {
  for (size_t i = 0; i < meshRends.size(); ++i) {
    const Ref<MeshRenderer>& r = meshRends[i];
    // Skins are compared by pointer, so another material with equal values counts as a different
    // skin and stays.
    if (!r || (only && r->material != only)) continue;
    r->material = i < ownMats.size() && ownMats[i] ? ownMats[i] : initialMat;
  }
}

void BaseTank::ReplaceTankMaterialWithTimer(const std::shared_ptr<Material>& material, float time) {
  ReplaceTankMaterial(material);
  StartSequence(RestoreMaterialAfter(material, time));
}

Sequence BaseTank::RestoreMaterialAfter(std::shared_ptr<Material> material, float time) {
  co_await Wait(time);
  RestoreOwnMaterials(material);
}

void BaseTank::AddFXWithTimer(const GameObject& psPrefab, Transform* parent, float time) {
  GameObject* fx = Instantiate(psPrefab, parent);
  if (fx) StartSequence(StopEffectAfter(fx, time));
}

Sequence BaseTank::StopEffectAfter(Ref<GameObject> fx, float time) {
  co_await Wait(time);
  // The effect can go with its parent during the wait, so the reference is tested again.
  if (fx) StopAndDestroyEffect(*fx, 3);
}

}  // namespace ts
