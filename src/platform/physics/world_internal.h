#pragma once
// The physics world's state: the Bullet world, the records of colliders and bodies, and
// the work of keeping Bullet in step with the game's objects (world_impl.cpp).
#include "platform/physics/bullet_callbacks.h"

namespace ts {
namespace detail {

struct WorldImpl {
  PhysicsWorld* owner = nullptr;
  btDefaultCollisionConfiguration config;
  Dispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
  Filter filter;
  btVector3 gravity{0, -9.81f, 0};

  std::unordered_map<uint64_t, std::unique_ptr<ColliderRuntime>> colliders;
  std::unordered_map<uint64_t, std::unique_ptr<BodyRuntime>> bodies;
  // Iteration in id order keeps the Bullet insertion order (and so the solver) stable.
  // Kept sorted as records come and go (Enlist / Delist).
  std::vector<ColliderRuntime*> colliderList;
  std::vector<BodyRuntime*> bodyList;
  bool anyDirty = false;
  // Engine::transformChanges() when the poses were last synced: with no transform
  // changed since, a sync has nothing to look at.
  uint64_t syncedChanges = 0;
  bool everSynced = false;
  PairMap pairs;  // touching after the last step
  // Moved objects whose broadphase bounds wait for the next query (a step updates them).
  std::vector<btCollisionObject*> stale;
  // Layers of self-tested triggers whose bounds wait until something looks for them.
  uint32_t lazyLayers = 0;

  WorldImpl() {
    world.getPairCache()->setOverlapFilterCallback(&filter);
    dispatcher.setNearCallback(&Dispatcher::NearCallback);
    world.setForceUpdateAllAabbs(false);
    world.setGravity(gravity);
  }

  ~WorldImpl() {
    for (auto& [k, b] : bodies) RemoveBody(*b);
    for (auto& [k, c] : colliders) RemoveObject(*c);
  }

  const PhysicsSettings& settings() const { return owner->settings(); }
  int MaskOf(int layer) const { return static_cast<int>(settings().collides[static_cast<size_t>(layer)]); }

  template <class R>
  static void Enlist(std::vector<R*>& list, R* r) {
    auto at = std::lower_bound(list.begin(), list.end(), r, [](auto* a, auto* b) { return a->id.packed() < b->id.packed(); });
    list.insert(at, r);
  }
  template <class R>
  static void Delist(std::vector<R*>& list, R* r) {
    auto at = std::lower_bound(list.begin(), list.end(), r, [](auto* a, auto* b) { return a->id.packed() < b->id.packed(); });
    if (at != list.end() && *at == r) list.erase(at);
  }

  void Unstale(btCollisionObject* o) {
    if (!stale.empty()) stale.erase(std::remove(stale.begin(), stale.end(), o), stale.end());
  }
  void FlushStale() {
    for (btCollisionObject* o : stale) world.updateSingleAabb(o);
    stale.clear();
  }

  void RemoveObject(ColliderRuntime& c);

  void RemoveBody(BodyRuntime& b);

  BodyRuntime* FindBody(Collider& c);

  // World pose of a collider's shape: its object's pose moved by the centre.
  static bool ColliderPose(Collider& c, btTransform& out);

  static bool BodyPose(Rigidbody& rb, btTransform& out);

  void LogBadPose(GameObject& go, bool& logged);

  void BuildShape(ColliderRuntime& c);

  void AddStatic(ColliderRuntime& c);

  void RebuildBody(BodyRuntime& b);

  void AddRigid(BodyRuntime& b, btCollisionShape* shape, const btTransform& pose);

  void AddTriggers(BodyRuntime& b, const btTransform& pose);

  void ProcessDirty();

  // Moved transforms, scale changes and children moved relative to their body.
  void SyncPoses();

  void PlaceTriggers(BodyRuntime& b, const btTransform& pose);

  // Before a step: the step itself refreshes every moving object's bounds.
  void SyncForStep();
  void Sync(uint32_t mask = kAllLayers);
  // Bounds of moved self-tested triggers, when `mask` can see one of their layers.
  void FlushLazy(uint32_t mask);
};

}  // namespace detail

}  // namespace ts
