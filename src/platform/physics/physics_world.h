#pragma once
// The engine system that owns the Bullet world. Colliders and bodies register with it
// when they become enabled and leave when disabled or destroyed; Bullet objects are
// (re)built lazily before the next step or query. One step per engine fixed step (none
// while the time scale is 0), in this order:
//   1. bring Bullet up to date: rebuilt bodies, static and kinematic poses from moved
//      transforms, MovePosition targets, velocities and forces set by game code;
//   2. one Bullet step of fixedDeltaTime;
//   3. dynamic bodies' poses and velocities written back to their transforms/components;
//   4. trigger pairs are tested at the new poses; trigger colliders on bodies are tested
//      along their path from the previous step (a sphere as spheres at most a radius
//      apart, other shapes by a Bullet sweep), so fast projectiles cannot pass through
//      thin walls between steps, and each crossing counts once;
//   5. the touching pairs are diffed against the previous step and the enter callbacks,
//      then the exit callbacks, are delivered in order of (collider id, other id).
// A pair's callbacks go to the enabled components of both colliders' objects (and of
// their bodies' objects when those differ). A collider that is disabled, deactivated or
// destroyed (including destruction requested during the callbacks) gets no further
// callbacks and no exit for its pairs.
//
// Solid pairs come from Bullet's contacts of the step (before the bodies moved in it).
// Which pairs touch: the authored layer matrix must allow it, at least one side must be
// on a body, and either side is a trigger or at least one body is dynamic (two kinematic
// or static solids never report).
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "platform/engine_system.h"
#include "platform/physics/layers.h"
#include "platform/physics/physics.h"

namespace ts {

namespace detail {
struct WorldImpl;
struct PairState;
}

class PhysicsWorld final : public EngineSystem {
 public:
  /// Layers and matrix from `settings`.
  explicit PhysicsWorld(PhysicsSettings settings = PhysicsSettings::Builtin());
  ~PhysicsWorld() override;

  const PhysicsSettings& settings() const { return settings_; }
  /// Replaces the layer names, the matrix and gravity; pairs are re-filtered from the
  /// next step or query.
  void SetSettings(PhysicsSettings settings);
  /// Does layer a touch layer b?
  bool LayersCollide(int a, int b) const;
  /// Changes one matrix entry (both directions) from the next step.
  void SetLayerCollision(int a, int b, bool collide);
  Vector3 gravity() const;
  void SetGravity(Vector3 g);

  /// Steps taken so far.
  uint64_t stepCount() const { return stepCount_; }
  /// Bullet objects currently in the world (for tests and benchmarks).
  int bulletObjectCount() const;

  // --- queries (see physics.h; the Physics:: functions call these) ---
  std::vector<RaycastHit> RaycastAll(Vector3 origin, Vector3 direction, float maxDistance, uint32_t mask,
                                     QueryTriggerInteraction q);
  bool SphereCast(Vector3 origin, float radius, Vector3 direction, RaycastHit& hit, float maxDistance, uint32_t mask,
                  QueryTriggerInteraction q);
  std::vector<Collider*> OverlapSphere(Vector3 centre, float radius, uint32_t mask, QueryTriggerInteraction q);
  std::vector<Collider*> OverlapBox(Vector3 centre, Vector3 halfExtents, Quaternion orientation, uint32_t mask,
                                    QueryTriggerInteraction q);

  /// Applies pending changes and moved transforms to Bullet (queries and steps do this
  /// themselves).
  void Sync();

  // --- EngineSystem ---
  void PhysicsStep(Engine& engine, float dt) override;
  void OnObjectDestroyed(Engine& engine, GameObject& obj) override;
  void OnLayerChanged(Engine& engine, GameObject& obj, int oldLayer) override;

 private:
  friend class Collider;
  friend class Rigidbody;
  friend struct detail::WorldImpl;
  // The phases of one step (physics_step.cpp), numbered as in the comment above.
  using PairMap = std::map<std::pair<uint64_t, uint64_t>, detail::PairState>;
  void PrepareBodies(float dt);        // 1
  void StepBullet(float dt);           // 2
  void WriteBackPoses(float dt);       // 3
  PairMap FindTouchingPairs();         // 4
  void DeliverContacts(Engine& engine, PairMap now);  // 5
  /// Registered, enabled, active and not about to be destroyed.
  static bool Usable(Engine& e, Collider* c);

  void ColliderEnabled(Collider& c);
  void ColliderDisabled(Collider& c);
  void ColliderChanged(Collider& c);
  void BodyEnabled(Rigidbody& rb);
  void BodyDisabled(Rigidbody& rb);
  void BodyChanged(Rigidbody& rb);
  void BodyTeleported(Rigidbody& rb);

  PhysicsSettings settings_;
  std::unique_ptr<detail::WorldImpl> impl_;
  uint64_t stepCount_ = 0;
};

/// The engine's physics world, added with the built-in layers when it has none.
PhysicsWorld& EnsurePhysics(Engine& engine);
/// Gives the engine's physics world these layers and matrix (adding the world if needed).
PhysicsWorld& InstallPhysics(Engine& engine, PhysicsSettings settings);
/// The running engine's physics world, created when needed; nullptr without an engine.
PhysicsWorld* CurrentPhysics();

}  // namespace ts
