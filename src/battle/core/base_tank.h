#pragma once
// The body of every tank, hero or enemy: health, the incoming-damage factor, the one
// damage entry that every projectile, blast, burn and melee hit calls, burning over
// time, death, temporary skins and temporary effects.
//
// Times are game seconds, so burns, skin resets and effect timers stop while the battle
// is paused (time scale 0).
#include <memory>
#include <vector>

#include "platform/audio/audio_system.h"
#include "platform/engine.h"
#include "platform/render/animator.h"
#include "platform/render/effects.h"
#include "platform/render/material.h"
#include "platform/render/render_components.h"

namespace ts {

class BaseBullet;
class TankScrapGenerator;

class BaseTank : public Behaviour<BaseTank> {
 public:
  /// Hit points left; the tank dies when it reaches 0 or less.
  int currentHealth = 1;
  /// Degrees per second the turret may turn.
  float turretRotationSpeed = 360;
  /// Factor on incoming damage; skills and status effects change it.
  float koefIncomeDamage = 1;
  /// The player's tank: its turret is a separate object whose meshes also change skin.
  bool isHero = false;
  Ref<Transform> turret;
  /// Muzzle: where projectiles start, along its forward.
  Ref<Transform> spawnerBulletTransform;
  Ref<ParticleSystem> shootFX;
  Ref<Animator> baseAnimator;
  /// Wreck/explosion template spawned on death (optional).
  Ref<GameObject> deathEffect;
  std::vector<Ref<MeshRenderer>> meshRends;
  /// Each renderer's own skin, in the order of meshRends (a tank's parts differ).
  std::vector<std::shared_ptr<Material>> ownMats;
  std::shared_ptr<Material> initialMat;
  bool fireDoT = false;
  float fireDoTEndTime = 0;
  /// Engine sound; muted while the tank stands still.
  Ref<AudioSource> movement;

  /// The one entry for all damage. `bullet` is the projectile when the caller passes it;
  /// the base rule ignores it.
  virtual void TakeDamage(int damage, BaseBullet* bullet);
  /// Called by TakeDamage when health runs out; overrides call the base version last.
  virtual void Dead();

  /// Starts a burn of `damage` every `interval` seconds for `duration` seconds. A burn
  /// already running only lasts until the new end time, keeping its damage and interval.
  void AddDoT(int damage, float duration, float interval);
  /// Collects the renderers whose skin can change and the normal skin; once, at start.
  void GetMeshRenders();
  void ReplaceTankMaterial(const std::shared_ptr<Material>& material);
  /// Puts each renderer's own skin back; with `only`, on those that still show it.
  void RestoreOwnMaterials(const std::shared_ptr<Material>& only = nullptr);
  /// Replaces at once; after `time` puts the normal skin back on every renderer that
  /// still shows `material` (a skin given in between is left alone).
  void ReplaceTankMaterialWithTimer(const std::shared_ptr<Material>& material, float time);
  /// A copy of the effect template under `parent`; after `time` its emission stops and it
  /// is destroyed 3 seconds later. The timer runs on this tank.
  void AddFXWithTimer(const GameObject& psPrefab, Transform* parent, float time);
  /// Turns a wreck's hull piece to this tank's rotation and its turret piece to the
  /// turret's (the hull's when the tank has no turret of its own).
  void TurnWreckPieces(TankScrapGenerator& scrap) const;

 private:
  Sequence DoTDamage(int damage, float interval);
  Sequence RestoreMaterialAfter(std::shared_ptr<Material> material, float time);
  Sequence StopEffectAfter(Ref<GameObject> fx, float time);
};

/// Stops the emission of every particle system in the effect's tree and destroys the
/// effect `delay` seconds later (the last particles fade out meanwhile).
void StopAndDestroyEffect(GameObject& fx, float delay = 3);

}  // namespace ts
