#pragma once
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

}  // namespace detail

namespace detail {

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

// Collects every hit of a ray, with the query's layer mask and trigger choice.
struct QueryRules {
  uint32_t mask = kAllLayers;
  bool includeTriggers = true;
  bool Accept(const btBroadphaseProxy* proxy) const {
    auto* t = TagOf(static_cast<const btCollisionObject*>(proxy->m_clientObject));
    if (!t) return false;
    if (!(static_cast<uint32_t>(proxy->m_collisionFilterGroup) & mask)) return false;
    if (t->isBody && t->body->solids.empty()) return false;
    if (t->trigger && !includeTriggers) return false;
    return true;
  }
};

struct RayHits : btCollisionWorld::RayResultCallback {
  QueryRules rules;
  btVector3 from, to;
  struct Hit {
    ColliderRuntime* c;
    float fraction;
    btVector3 normal;
  };
  std::vector<Hit> hits;
  bool needsCollision(btBroadphaseProxy* proxy) const override { return rules.Accept(proxy); }
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
    int index = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
    ColliderRuntime* c = ResolveCollider(r.m_collisionObject, index);
    if (!c) return m_closestHitFraction;
    if (c->trigger && !rules.includeTriggers) return m_closestHitFraction;
    btVector3 n = normalInWorldSpace ? r.m_hitNormalLocal
                                     : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    hits.push_back({c, static_cast<float>(r.m_hitFraction), n});
    m_collisionObject = r.m_collisionObject;
    return m_closestHitFraction;  // keep looking: every hit is wanted
  }
};

struct SweepHits : btCollisionWorld::ConvexResultCallback {
  QueryRules rules;
  const ObjTag* self = nullptr;  // for trigger sweeps: the pair rules apply
  struct Hit {
    ColliderRuntime* c;
    float fraction;
    btVector3 point, normal;
  };
  std::vector<Hit> hits;
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    if (self) {
      auto* t = TagOf(static_cast<const btCollisionObject*>(proxy->m_clientObject));
      if (!t || !(proxy->m_collisionFilterGroup & m_collisionFilterMask) ||
          !(m_collisionFilterGroup & proxy->m_collisionFilterMask))
        return false;
      return t != self && PairAllowed(self, t);
    }
    return rules.Accept(proxy);
  }
  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
    int index = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
    ColliderRuntime* c = ResolveCollider(r.m_hitCollisionObject, index);
    if (!c) return m_closestHitFraction;
    if (!self && c->trigger && !rules.includeTriggers) return m_closestHitFraction;
    btVector3 n = normalInWorldSpace ? r.m_hitNormalLocal
                                     : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    hits.push_back({c, static_cast<float>(r.m_hitFraction), r.m_hitPointLocal, n});
    return m_closestHitFraction;
  }
};

struct OverlapHits : btCollisionWorld::ContactResultCallback {
  QueryRules rules;
  const btCollisionObject* query = nullptr;
  std::vector<ColliderRuntime*> found;
  bool needsCollision(btBroadphaseProxy* proxy) const override { return rules.Accept(proxy); }
  btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0,
                           const btCollisionObjectWrapper* w1, int, int index1) override {
    if (cp.getDistance() > 0) return 0;
    bool firstIsQuery = w0->getCollisionObject() == query;
    const btCollisionObject* other = firstIsQuery ? w1->getCollisionObject() : w0->getCollisionObject();
    ColliderRuntime* c = ResolveCollider(other, firstIsQuery ? index1 : index0);
    if (c && !(c->trigger && !rules.includeTriggers)) found.push_back(c);
    return 0;
  }
};

inline bool IncludeTriggers(QueryTriggerInteraction q) { return q != QueryTriggerInteraction::Ignore; }

// Every (collider, shape, world pose) a Bullet object stands for.
template <class F>
void ForEachShape(const btCollisionObject* o, F&& f) {
  ObjTag* t = TagOf(o);
  if (!t) return;
  const btTransform& w = o->getWorldTransform();
  if (!t->isBody) {
    f(static_cast<ColliderRuntime*>(t), o->getCollisionShape(), w);
    return;
  }
  BodyRuntime* b = t->body;
  if (b->compound) {
    for (size_t i = 0; i < b->solids.size(); ++i)
      f(b->solids[i], b->compound->getChildShape(static_cast<int>(i)),
        w * b->compound->getChildTransform(static_cast<int>(i)));
  } else if (!b->solids.empty()) {
    f(b->solids[0], o->getCollisionShape(), w);
  }
}

// Does a sphere (centre, radius) touch the posed shape? -1 when the shape is not one
// of the primitives handled here.
inline int SphereTouches(const btVector3& c, float r, const btCollisionShape* s, const btTransform& pose) {
  switch (s->getShapeType()) {
    case SPHERE_SHAPE_PROXYTYPE: {
      float rr = r + static_cast<const btSphereShape*>(s)->getRadius();
      return (c - pose.getOrigin()).length2() <= rr * rr;
    }
    case BOX_SHAPE_PROXYTYPE: {
      btVector3 h = static_cast<const btBoxShape*>(s)->getHalfExtentsWithMargin();
      btVector3 l = pose.invXform(c);
      btVector3 q(std::clamp(l.x(), -h.x(), h.x()), std::clamp(l.y(), -h.y(), h.y()), std::clamp(l.z(), -h.z(), h.z()));
      return (l - q).length2() <= r * r;
    }
    case CAPSULE_SHAPE_PROXYTYPE: {
      auto* cap = static_cast<const btCapsuleShape*>(s);
      int up = cap->getUpAxis();
      float hh = cap->getHalfHeight();
      btVector3 l = pose.invXform(c);
      btVector3 q(0, 0, 0);
      q[up] = std::clamp(l[up], -hh, hh);
      float rr = r + cap->getRadius();
      return (l - q).length2() <= rr * rr;
    }
    default:
      return -1;
  }
}

// Two posed shapes, at least one a sphere: touching (1), apart (0) or not handled (-1).
inline int ShapesTouch(const btCollisionShape* a, const btTransform& pa, const btCollisionShape* b,
                       const btTransform& pb) {
  if (a->getShapeType() == SPHERE_SHAPE_PROXYTYPE)
    return SphereTouches(pa.getOrigin(), static_cast<const btSphereShape*>(a)->getRadius(), b, pb);
  if (b->getShapeType() == SPHERE_SHAPE_PROXYTYPE)
    return SphereTouches(pb.getOrigin(), static_cast<const btSphereShape*>(b)->getRadius(), a, pa);
  return -1;
}

struct PairHits : btCollisionWorld::ContactResultCallback {
  std::vector<std::pair<ColliderRuntime*, ColliderRuntime*>> found;
  btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0,
                           const btCollisionObjectWrapper* w1, int, int index1) override {
    if (cp.getDistance() > 0) return 0;
    ColliderRuntime* a = ResolveCollider(w0->getCollisionObject(), index0);
    ColliderRuntime* b = ResolveCollider(w1->getCollisionObject(), index1);
    if (a && b && a != b && (a->trigger || b->trigger)) found.push_back({a, b});
    return 0;
  }
};

struct AabbCollect : btBroadphaseAabbCallback {
  std::vector<const btBroadphaseProxy*> proxies;
  bool process(const btBroadphaseProxy* proxy) override {
    proxies.push_back(proxy);
    return true;
  }
};

}  // namespace detail

namespace detail {

// Pairs with a trigger skip Bullet's narrow phase (contact points are not needed, and
// its penetration solver is costly for overlapping shapes): they are collected here and
// tested after the step.
struct Dispatcher : btCollisionDispatcher {
  using btCollisionDispatcher::btCollisionDispatcher;
  std::vector<std::pair<const btCollisionObject*, const btCollisionObject*>> triggerCandidates;

  static void NearCallback(btBroadphasePair& pair, btCollisionDispatcher& d, const btDispatcherInfo& info) {
    auto* o0 = static_cast<btCollisionObject*>(pair.m_pProxy0->m_clientObject);
    auto* o1 = static_cast<btCollisionObject*>(pair.m_pProxy1->m_clientObject);
    ObjTag* t0 = TagOf(o0);
    ObjTag* t1 = TagOf(o1);
    if (t0 && t1 && (t0->trigger || t1->trigger)) {
      static_cast<Dispatcher&>(d).triggerCandidates.push_back({o0, o1});
      return;
    }
    btCollisionDispatcher::defaultNearCallback(pair, d, info);
  }
};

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
  std::vector<ColliderRuntime*> colliderList;
  std::vector<BodyRuntime*> bodyList;
  bool listsDirty = false;
  bool anyDirty = false;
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

  void RebuildLists() {
    if (!listsDirty) return;
    colliderList.clear();
    for (auto& [k, c] : colliders) colliderList.push_back(c.get());
    std::sort(colliderList.begin(), colliderList.end(),
              [](auto* a, auto* b) { return a->id.packed() < b->id.packed(); });
    bodyList.clear();
    for (auto& [k, b] : bodies) bodyList.push_back(b.get());
    std::sort(bodyList.begin(), bodyList.end(), [](auto* a, auto* b) { return a->id.packed() < b->id.packed(); });
    listsDirty = false;
  }

  void Unstale(btCollisionObject* o) {
    if (!stale.empty()) stale.erase(std::remove(stale.begin(), stale.end(), o), stale.end());
  }
  void FlushStale() {
    for (btCollisionObject* o : stale) world.updateSingleAabb(o);
    stale.clear();
  }

  void RemoveObject(ColliderRuntime& c) {
    if (c.object) {
      Unstale(c.object.get());
      world.removeCollisionObject(c.object.get());
      c.object.reset();
    }
  }

  void RemoveBody(BodyRuntime& b) {
    if (b.rigid) Unstale(b.rigid.get());
    if (b.rigid && b.inWorld) world.removeRigidBody(b.rigid.get());
    b.inWorld = false;
    for (ColliderRuntime* m : b.members) RemoveObject(*m);
    b.rigid.reset();
    b.compound.reset();
    b.solids.clear();
    b.built = false;
  }

  BodyRuntime* FindBody(Collider& c) {
    for (Transform* t = &c.transform(); t; t = t->parent())
      for (Rigidbody* rb : t->gameObject().GetComponents<Rigidbody>())
        if (auto it = bodies.find(rb->id().packed()); it != bodies.end()) return it->second.get();
    return nullptr;
  }

  // World pose of a collider's shape: its object's pose moved by the centre.
  static bool ColliderPose(Collider& c, btTransform& out) {
    Transform& t = c.transform();
    Vector3 p = t.TransformPoint(c.center());
    Quaternion q = t.rotation();
    if (!p.isFinite() || !Finite(q)) return false;
    out = btTransform(Bt(q.normalized()), Bt(p));
    return true;
  }

  static bool BodyPose(Rigidbody& rb, btTransform& out) {
    Transform& t = rb.transform();
    Vector3 p = t.position();
    Quaternion q = t.rotation();
    if (!p.isFinite() || !Finite(q)) return false;
    out = btTransform(Bt(q.normalized()), Bt(p));
    return true;
  }

  void LogBadPose(GameObject& go, bool& logged) {
    if (logged) return;
    logged = true;
    Log::Error("physics: '" + go.name + "' has a non-finite position or rotation; its collider keeps its last pose");
  }

  void BuildShape(ColliderRuntime& c) {
    c.shape.reset();
    c.scale = c.c->transform().lossyScale();
    if (!c.scale.isFinite()) c.scale = Vector3::one();
    c.shape.reset(c.c->CreateShape(c.scale));
    c.trigger = c.c->isTrigger();
    c.sweepMin = 0;
    if (c.shape && c.shape->isConvex()) {
      btVector3 mn, mx;
      c.shape->getAabb(btTransform::getIdentity(), mn, mx);
      btVector3 ext = (mx - mn) * 0.5f;
      c.sweepMin = 0.5f * std::min({ext.x(), ext.y(), ext.z()});
    }
    if (c.shape) c.shape->setUserPointer(&c);
  }

  void AddStatic(ColliderRuntime& c) {
    if (!c.shape) return;
    btTransform pose;
    if (!ColliderPose(*c.c, pose)) {
      LogBadPose(c.c->gameObject(), c.badPoseLogged);
      pose = c.hasPrevPose ? c.prevPose : btTransform::getIdentity();
    }
    c.selfTested = false;
    c.object = std::make_unique<btCollisionObject>();
    c.object->setCollisionShape(c.shape.get());
    c.object->setWorldTransform(pose);
    int flags = btCollisionObject::CF_STATIC_OBJECT;
    if (c.trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    c.object->setCollisionFlags(flags);
    c.object->setUserPointer(static_cast<ObjTag*>(&c));
    int layer = c.c->gameObject().layer();
    world.addCollisionObject(c.object.get(), GroupOf(layer), MaskOf(layer));
    c.object->setActivationState(ISLAND_SLEEPING);
    world.updateSingleAabb(c.object.get());
    c.version = c.c->transform().version();
    c.prevPose = pose;
    c.hasPrevPose = true;
  }

  void RebuildBody(BodyRuntime& b) {
    RemoveBody(b);
    b.dirty = false;
    Rigidbody& rb = *b.rb;
    b.kinematic = rb.isKinematic();
    btTransform pose;
    if (!BodyPose(rb, pose)) {
      LogBadPose(rb.gameObject(), b.badPoseLogged);
      pose = btTransform::getIdentity();
    }
    btTransform inv = pose.inverse();
    std::sort(b.members.begin(), b.members.end(), [](auto* x, auto* y) { return x->id.packed() < y->id.packed(); });
    std::vector<ColliderRuntime*> solids;
    b.childMembers = false;
    for (ColliderRuntime* m : b.members) {
      m->childIndex = -1;
      btTransform cp;
      if (!ColliderPose(*m->c, cp)) cp = pose;
      m->local = inv * cp;
      m->onChild = &m->c->gameObject() != &rb.gameObject();
      if (m->onChild) b.childMembers = true;
      m->version = m->c->transform().version();
      if (!m->shape || m->trigger) continue;
      if (m->c->staticOnly() && !b.kinematic) {
        Log::Error(std::string(m->c->typeName()) + " on '" + m->c->gameObject().name +
                   "' cannot move with the dynamic body of '" + rb.gameObject().name + "'; left out");
        continue;
      }
      solids.push_back(m);
    }
    btCollisionShape* shape = nullptr;
    b.offset = btTransform::getIdentity();
    if (solids.size() == 1) {
      // One shape: Bullet's body sits on the collider (cheaper than a compound).
      shape = solids[0]->shape.get();
      solids[0]->childIndex = 0;
      b.offset = solids[0]->local;
    } else if (!solids.empty()) {
      b.compound = std::make_unique<btCompoundShape>(true, static_cast<int>(solids.size()));
      for (size_t i = 0; i < solids.size(); ++i) {
        b.compound->addChildShape(solids[i]->local, solids[i]->shape.get());
        solids[i]->childIndex = static_cast<int>(i);
      }
      shape = b.compound.get();
    }
    b.solids = solids;
    b.built = true;
    b.version = rb.transform().version();
    rb.runtime_.get() = nullptr;
    if (!solids.empty()) AddRigid(b, shape, pose);
    AddTriggers(b, pose);
  }

  void AddRigid(BodyRuntime& b, btCollisionShape* shape, const btTransform& pose) {
    Rigidbody& rb = *b.rb;
    float mass = b.kinematic ? 0.0f : rb.mass();
    btVector3 inertia(0, 0, 0);
    if (mass > 0) shape->calculateLocalInertia(mass, inertia);
    btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shape, inertia);
    info.m_friction = 0.5f;
    b.rigid = std::make_unique<btRigidBody>(info);
    b.rigid->setWorldTransform(pose * b.offset);
    b.rigid->setInterpolationWorldTransform(pose * b.offset);
    b.rigid->setFlags(b.rigid->getFlags() | BT_DISABLE_WORLD_GRAVITY);
    if (b.kinematic) b.rigid->setCollisionFlags(b.rigid->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
    b.rigid->setActivationState(DISABLE_DEACTIVATION);
    b.rigid->setUserPointer(static_cast<ObjTag*>(&b));
    if (!b.kinematic) {
      btVector3 mn, mx;
      shape->getAabb(btTransform::getIdentity(), mn, mx);
      btVector3 ext = (mx - mn) * 0.5f;
      float r = std::min({ext.x(), ext.y(), ext.z()});
      b.rigid->setCcdMotionThreshold(r * 0.5f);
      b.rigid->setCcdSweptSphereRadius(r * 0.5f);
    }
    int layer = rb.gameObject().layer();
    world.addRigidBody(b.rigid.get(), GroupOf(layer), MaskOf(layer));
    b.inWorld = true;
    rb.runtime_.get() = b.rigid.get();
  }

  void AddTriggers(BodyRuntime& b, const btTransform& pose) {
    for (ColliderRuntime* m : b.members) {
      if (!m->shape || !m->trigger) continue;
      m->selfTested = m->shape->getShapeType() == SPHERE_SHAPE_PROXYTYPE;
      m->object = std::make_unique<btCollisionObject>();
      m->object->setCollisionShape(m->shape.get());
      btTransform wp = pose * m->local;
      m->object->setWorldTransform(wp);
      m->object->setCollisionFlags(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_NO_CONTACT_RESPONSE);
      // Self-tested triggers have no Bullet pairs: Bullet need not refresh their bounds
      // each step (queries and sweeps that can see their layer do, see lazyLayers).
      m->object->setActivationState(m->selfTested ? ISLAND_SLEEPING : DISABLE_DEACTIVATION);
      m->object->setUserPointer(static_cast<ObjTag*>(m));
      int l = m->c->gameObject().layer();
      world.addCollisionObject(m->object.get(), GroupOf(l), MaskOf(l));
      if (!m->hasPrevPose) {
        m->prevPose = wp;
        m->hasPrevPose = true;
      }
    }
  }

  void ProcessDirty() {
    if (!anyDirty) return;
    anyDirty = false;
    RebuildLists();
    for (ColliderRuntime* c : colliderList) {
      if (!c->dirty) continue;
      c->dirty = false;
      BodyRuntime* nb = FindBody(*c->c);
      if (c->body != nb) {
        if (c->body) {
          auto& m = c->body->members;
          m.erase(std::remove(m.begin(), m.end(), c), m.end());
          c->body->dirty = true;
        }
        if (nb) nb->members.push_back(c);
        c->body = nb;
        c->hasPrevPose = false;
      }
      if (c->body) {
        c->body->dirty = true;  // the body rebuild owns its colliders' Bullet objects
        RemoveBody(*c->body);
      } else {
        RemoveObject(*c);
      }
      BuildShape(*c);
      if (!c->body) AddStatic(*c);
    }
    for (BodyRuntime* b : bodyList)
      if (b->dirty) RebuildBody(*b);
  }

  // Moved transforms, scale changes and children moved relative to their body.
  void SyncPoses() {
    for (ColliderRuntime* c : colliderList) {
      if (c->body || !c->object) continue;
      uint64_t v = c->t->version();
      if (v == c->version) continue;
      c->version = v;
      if (!(c->c->transform().lossyScale() == c->scale)) {
        RemoveObject(*c);
        BuildShape(*c);
        AddStatic(*c);
        continue;
      }
      btTransform pose;
      if (!ColliderPose(*c->c, pose)) {
        LogBadPose(c->c->gameObject(), c->badPoseLogged);
        continue;
      }
      c->badPoseLogged = false;
      c->object->setWorldTransform(pose);
      world.updateSingleAabb(c->object.get());
    }
    for (BodyRuntime* b : bodyList) {
      if (!b->built) continue;
      Rigidbody& rb = *b->rb;
      uint64_t v = b->t->version();
      bool moved = v != b->version;
      if (!moved && !b->childMembers) continue;
      // Colliders on children: a changed offset or scale rebuilds the body.
      for (ColliderRuntime* m : b->members) {
        if (!m->onChild && !moved) continue;
        uint64_t mv = m->t->version();
        if (mv == m->version) continue;
        m->version = mv;
        if (!(m->c->transform().lossyScale() == m->scale)) {
          RemoveBody(*b);  // Bullet must let go of the old shape first
          BuildShape(*m);
          b->dirty = true;
          continue;
        }
        if (!m->onChild) continue;
        btTransform cp, bp;
        if (!ColliderPose(*m->c, cp) || !BodyPose(rb, bp)) continue;
        btTransform local = bp.inverse() * cp;
        if ((local.getOrigin() - m->local.getOrigin()).length2() > 1e-8f ||
            std::fabs(std::fabs(local.getRotation().dot(m->local.getRotation())) - 1) > 1e-6f)
          b->dirty = true;
      }
      if (b->dirty) {
        RebuildBody(*b);
        continue;
      }
      if (!moved) continue;
      b->version = v;
      btTransform pose;
      if (!BodyPose(rb, pose)) {
        LogBadPose(rb.gameObject(), b->badPoseLogged);
        continue;
      }
      b->badPoseLogged = false;
      if (b->rigid) {
        b->rigid->setWorldTransform(pose * b->offset);
        // A kinematic body keeps its interpolation pose: Bullet derives its velocity from
        // the move when it steps. A dynamic body is teleported.
        if (!b->kinematic) b->rigid->setInterpolationWorldTransform(pose * b->offset);
        stale.push_back(b->rigid.get());
      }
      PlaceTriggers(*b, pose);
    }
  }

  void PlaceTriggers(BodyRuntime& b, const btTransform& pose) {
    for (ColliderRuntime* m : b.members) {
      if (!m->object) continue;
      m->object->setWorldTransform(pose * m->local);
      if (m->selfTested)
        lazyLayers |= static_cast<uint32_t>(m->object->getBroadphaseHandle()->m_collisionFilterGroup);
      else
        stale.push_back(m->object.get());
    }
  }

  // Before a step: the step itself refreshes every moving object's bounds.
  void SyncForStep() {
    ProcessDirty();
    SyncPoses();
    stale.clear();
  }
  void Sync(uint32_t mask = kAllLayers) {
    ProcessDirty();
    SyncPoses();
    FlushStale();
    FlushLazy(mask);
  }
  // Bounds of moved self-tested triggers, when `mask` can see one of their layers.
  void FlushLazy(uint32_t mask) {
    if (!(lazyLayers & mask)) return;
    for (auto& [k, c] : colliders)
      if (c->selfTested && c->object) world.updateSingleAabb(c->object.get());
    lazyLayers = 0;
  }
};

}  // namespace detail

}  // namespace ts
