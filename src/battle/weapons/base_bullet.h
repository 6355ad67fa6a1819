#pragma once
// Everything a gun, an enemy or a skill fires is an object made from a projectile
// template whose root carries one BaseBullet (or a subclass), a Rigidbody and a
// collider. The spawner sets `damage` right after instantiating; the projectile's own
// behaviour starts on its first frame and on its physics contacts.
//
// Whom a projectile may touch is the authored layer matrix's business (hero bullets fly
// on "BulletHero", enemy ones on "EnemyBullets"); what a touch does is decided by the
// other collider's tag, see ContactOf.
#include <functional>
#include <memory>

#include "platform/audio/audio_clip.h"
#include "platform/engine.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"

namespace ts {

/// The straight bullet: flies along its forward at `startSpeed` for `radiusAttack` ÷
/// `startSpeed` seconds (then simply vanishes) and hurts the first tank it touches.
class BaseBullet : public Behaviour<BaseBullet> {
 public:
  int damage = 1;             // per hit; overwritten by whoever spawns the projectile
  float startSpeed = 20;      // units per second  [Limit: > 0 for flying kinds]
  float radiusAttack = 10;    // range in units
  Ref<GameObject> explosionFX;  // impact effect template (optional)
  Ref<Rigidbody> m_rb;

  /// Ends the projectile: impact effect, then destruction. Variants add an area blast.
  /// Runs once; later calls (two contacts in one step, a timer after a hit) do nothing.
  virtual void DestroyBullet();
  /// An electromagnetic pulse reaches the projectile. Projectiles with an engine (the
  /// homing missiles of either side) switch it off and say true; the rest fly on.
  virtual bool TakeEmp() { return false; }

  void Start() override;
  void OnTriggerEnter(Collider& other) override;

  /// Seconds of flight: radiusAttack ÷ startSpeed.
  float RangeTime() const { return startSpeed > 0 ? radiusAttack / startSpeed : 0; }
  /// True once the projectile has ended (DestroyBullet or a blast ran).
  bool ended() const { return ended_; }

  static constexpr MethodEntry<BaseBullet> kMethods[] = {{"DestroyBullet", &BaseBullet::DestroyBullet}};

 protected:
  /// Marks the projectile ended; false when it already was (the caller then stops).
  bool BeginEnd();
  /// The straight bullet's reaction to a trigger contact (damage, fly on or end).
  void HitAsStraightBullet(Collider& other);
  bool ended_ = false;
};

/// What a projectile's touch of collider `c` means.
enum class BulletContact {
  Damage,       // a tank that this projectile may hurt
  FlyOn,        // the reflecting barrier, a reflecting hero, or the hero's shield bubble
  Obstacle,     // a wall or a prop: the projectile ends
};
/// "Enemy" → Damage; "Hero" → Damage unless the hero reflects bullets, else FlyOn;
/// "ReflectBarrier" and the hero's shield bubble → FlyOn; everything else, untagged
/// triggers included, → Obstacle. (Pickups sit on a layer that projectiles never touch.)
BulletContact ContactOf(const Collider& c);
/// An untagged trigger on the hero's layers: the shield bubble round the hero, which
/// shows where enemy shots touch it and lets them on to the hero.
bool IsHeroShieldBubble(const Collider& c);

/// A copy of an effect template at the pose, its size multiplied by `scale` (the
/// transform's scale and the emitters' radius, speed and particle size, so a blast
/// effect authored for radius 1 covers the blast). nullptr when `fx` is missing.
GameObject* SpawnEffect(const Ref<GameObject>& fx, Vector3 position, Quaternion rotation, float scale = 1);

/// Area damage: every tank with a collider within `radius` of `centre` on `mask` takes
/// `damageFor()` once (called once per tank, so each victim draws its own critical
/// roll), however many of its colliders the sphere touches. Returns the tanks hit.
int AreaDamage(Vector3 centre, float radius, uint32_t mask, const std::function<int()>& damageFor);

/// Moves every trail under the projectile to the scene root, stops it and destroys it
/// once its ribbon has faded, so a trail does not vanish with its projectile.
void DetachTrails(GameObject& projectile);

}  // namespace ts
