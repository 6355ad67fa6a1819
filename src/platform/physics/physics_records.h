#pragma once
// The physics world's records of colliders, bodies and touching pairs, and the
// conversions between Bullet's types and the game's.
// Internal to the physics module: the runtime records behind colliders and bodies, the
// Bullet world that holds them, and the shape tests shared by the step and the queries.
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/engine.h"
#include "platform/log.h"
#include "platform/physics/physics_world.h"

namespace ts {
namespace detail {

struct BodyRuntime;

// Common head of everything Bullet's user pointer refers to.
struct ObjTag {
  BodyRuntime* body = nullptr;  // the body it moves with (for a body: itself)
  bool isBody = false;
  bool trigger = false;
  // A sphere trigger on a body finds its own contacts along its path after each step;
  // Bullet makes no pairs for it.
  bool selfTested = false;
};

struct ColliderRuntime : ObjTag {
  Collider* c = nullptr;
  Transform* t = nullptr;  // c's transform (checked for moves before every query)
  ObjectId id;
  std::unique_ptr<btCollisionShape> shape;
  std::unique_ptr<btCollisionObject> object;       // static colliders and triggers on bodies
  int childIndex = -1;                             // solid part of a body: index in its shape
  btTransform local = btTransform::getIdentity();  // pose relative to the body
  bool onChild = false;                            // on another object than the body's
  uint64_t version = 0;
  Vector3 scale = Vector3::one();
  btTransform prevPose = btTransform::getIdentity();
  bool hasPrevPose = false;
  bool dirty = true;
  bool badPoseLogged = false;
  float sweepMin = 0;  // displacement above which a trigger is swept
};

struct BodyRuntime : ObjTag {
  Rigidbody* rb = nullptr;
  Transform* t = nullptr;
  bool childMembers = false;  // some collider sits on a child object
  ObjectId id;
  std::unique_ptr<btRigidBody> rigid;
  std::unique_ptr<btCompoundShape> compound;
  std::vector<ColliderRuntime*> members;
  std::vector<ColliderRuntime*> solids;             // by child index
  btTransform offset = btTransform::getIdentity();  // Bullet's pose = the body's pose × offset
  bool kinematic = false;
  bool inWorld = false;
  bool built = false;  // set up for the current colliders (with or without a Bullet body)
  // A body with no solid collider has no Bullet body: it is integrated here.
  btVector3 freeV{0, 0, 0}, freeW{0, 0, 0};
  uint64_t version = 0;
  bool dirty = true;
  bool badPoseLogged = false;
  Vector3 velocityBefore;
};



constexpr float kMaxQueryDistance = 10000.0f;
constexpr float kSolidContactSlop = 0.01f;

inline btVector3 Bt(Vector3 v) { return {v.x, v.y, v.z}; }
inline Vector3 Ts(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline btQuaternion Bt(Quaternion q) { return {q.x, q.y, q.z, q.w}; }
inline Quaternion Ts(const btQuaternion& q) { return {q.x(), q.y(), q.z(), q.w()}; }
inline bool Finite(Quaternion q) {
  return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

inline ObjTag* TagOf(const btCollisionObject* o) { return o ? static_cast<ObjTag*>(o->getUserPointer()) : nullptr; }

inline int GroupOf(int layer) { return static_cast<int>(1u << layer); }

// The collider a Bullet object (and, for a body's compound, child index) stands for.
inline ColliderRuntime* ResolveCollider(const btCollisionObject* o, int index) {
  ObjTag* t = TagOf(o);
  if (!t) return nullptr;
  if (!t->isBody) return static_cast<ColliderRuntime*>(t);
  BodyRuntime* b = t->body;
  if (b->solids.empty()) return nullptr;
  if (b->compound) {
    if (index < 0 || static_cast<size_t>(index) >= b->solids.size()) return nullptr;
    return b->solids[static_cast<size_t>(index)];
  }
  return b->solids[0];
}

inline bool Dynamic(const ObjTag* t) { return t->body && !t->body->kinematic; }

// Which pairs Bullet should look at: the layer matrix (through groups and masks), then
// the rules of who reports to whom.
inline bool PairAllowed(const ObjTag* a, const ObjTag* b) {
  if (!a->body && !b->body) return false;
  if (a->body && a->body == b->body) return false;
  if (!a->trigger && !b->trigger && !Dynamic(a) && !Dynamic(b)) return false;
  return true;
}

struct Filter : btOverlapFilterCallback {
  bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
    if (!(p0->m_collisionFilterGroup & p1->m_collisionFilterMask) ||
        !(p1->m_collisionFilterGroup & p0->m_collisionFilterMask))
      return false;
    auto* a = TagOf(static_cast<btCollisionObject*>(p0->m_clientObject));
    auto* b = TagOf(static_cast<btCollisionObject*>(p1->m_clientObject));
    if (!a || !b || a->selfTested || b->selfTested) return false;
    return PairAllowed(a, b);
  }
};

struct RawContact {
  Vector3 point;
  Vector3 normal;  // from b towards a
  float separation;
};

struct PairState {
  ObjectId a, b;  // a < b by packed id
  bool trigger = false;
  std::vector<RawContact> contacts;
};

using PairMap = std::map<std::pair<uint64_t, uint64_t>, PairState>;
}  // namespace detail
}  // namespace ts
