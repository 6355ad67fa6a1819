#include "platform/physics/physics_world.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <unordered_map>

#include "content/json_reader.h"
#include "platform/engine.h"
#include "platform/log.h"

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

namespace {
using detail::BodyRuntime;
using detail::ColliderRuntime;
using detail::ObjTag;

constexpr float kMaxQueryDistance = 10000.0f;
constexpr float kSolidContactSlop = 0.01f;

btVector3 Bt(Vector3 v) { return {v.x, v.y, v.z}; }
Vector3 Ts(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
btQuaternion Bt(Quaternion q) { return {q.x, q.y, q.z, q.w}; }
Quaternion Ts(const btQuaternion& q) { return {q.x(), q.y(), q.z(), q.w()}; }
bool Finite(Quaternion q) {
  return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

ObjTag* TagOf(const btCollisionObject* o) { return o ? static_cast<ObjTag*>(o->getUserPointer()) : nullptr; }

int GroupOf(int layer) { return static_cast<int>(1u << layer); }

// The collider a Bullet object (and, for a body's compound, child index) stands for.
ColliderRuntime* ResolveCollider(const btCollisionObject* o, int index) {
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

bool Dynamic(const ObjTag* t) { return t->body && !t->body->kinematic; }

// Which pairs Bullet should look at: the layer matrix (through groups and masks), then
// the rules of who reports to whom.
bool PairAllowed(const ObjTag* a, const ObjTag* b) {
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

bool IncludeTriggers(QueryTriggerInteraction q) { return q != QueryTriggerInteraction::Ignore; }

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
int SphereTouches(const btVector3& c, float r, const btCollisionShape* s, const btTransform& pose) {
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
int ShapesTouch(const btCollisionShape* a, const btTransform& pa, const btCollisionShape* b, const btTransform& pb) {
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

}  // namespace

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
    rb.runtime_.body = nullptr;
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
    rb.runtime_.body = b.rigid.get();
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

// ---------------------------------------------------------------------------- world

PhysicsWorld::PhysicsWorld(PhysicsSettings settings)
    : settings_(std::move(settings)), impl_(std::make_unique<detail::WorldImpl>()) {
  impl_->owner = this;
  SetGravity({0, settings_.gravityY, 0});
}

PhysicsWorld::~PhysicsWorld() {
  for (auto& [k, c] : impl_->colliders) c->c->runtime_.p = nullptr;
  for (auto& [k, b] : impl_->bodies) b->rb->runtime_.body = nullptr;
}

bool PhysicsWorld::LayersCollide(int a, int b) const {
  if (a < 0 || a >= kLayerCount || b < 0 || b >= kLayerCount) return false;
  return (settings_.collides[static_cast<size_t>(a)] >> b) & 1u;
}

void PhysicsWorld::SetLayerCollision(int a, int b, bool collide) {
  if (a < 0 || a >= kLayerCount || b < 0 || b >= kLayerCount) {
    Log::Error("SetLayerCollision: layers " + std::to_string(a) + ", " + std::to_string(b) + " outside 0..31");
    return;
  }
  auto set = [&](int x, int y) {
    uint32_t& row = settings_.collides[static_cast<size_t>(x)];
    row = collide ? (row | (1u << y)) : (row & ~(1u << y));
  };
  set(a, b);
  set(b, a);
  for (auto& [k, c] : impl_->colliders) c->dirty = true;
  impl_->anyDirty = true;
}

Vector3 PhysicsWorld::gravity() const { return Ts(impl_->gravity); }

void PhysicsWorld::SetGravity(Vector3 g) {
  if (!g.isFinite()) {
    Log::Error("physics: gravity " + ToString(g) + " is not finite; kept " + ToString(gravity()));
    return;
  }
  impl_->gravity = Bt(g);
  impl_->world.setGravity(impl_->gravity);
}

int PhysicsWorld::bulletObjectCount() const { return impl_->world.getNumCollisionObjects(); }

void PhysicsWorld::Sync() { impl_->Sync(); }

void PhysicsWorld::ColliderEnabled(Collider& c) {
  if (c.runtime_.p) return;
  auto rt = std::make_unique<detail::ColliderRuntime>();
  rt->c = &c;
  rt->t = &c.transform();
  rt->id = c.id();
  c.runtime_.p = rt.get();
  impl_->colliders[c.id().packed()] = std::move(rt);
  impl_->listsDirty = impl_->anyDirty = true;
}

void PhysicsWorld::ColliderDisabled(Collider& c) {
  auto it = impl_->colliders.find(c.id().packed());
  if (it == impl_->colliders.end()) return;
  ColliderRuntime* rt = it->second.get();
  if (rt->body) {
    auto& m = rt->body->members;
    m.erase(std::remove(m.begin(), m.end(), rt), m.end());
    impl_->RemoveBody(*rt->body);
    rt->body->dirty = true;
  }
  impl_->RemoveObject(*rt);
  // No exit callbacks for a collider that leaves; a later enable starts afresh.
  for (auto p = impl_->pairs.begin(); p != impl_->pairs.end();)
    p = (p->second.a == rt->id || p->second.b == rt->id) ? impl_->pairs.erase(p) : std::next(p);
  c.runtime_.p = nullptr;
  impl_->colliders.erase(it);
  impl_->listsDirty = impl_->anyDirty = true;
}

void PhysicsWorld::ColliderChanged(Collider& c) {
  if (!c.runtime_.p) return;
  c.runtime_.p->dirty = true;
  impl_->anyDirty = true;
}

void PhysicsWorld::BodyEnabled(Rigidbody& rb) {
  if (impl_->bodies.count(rb.id().packed())) return;
  auto rt = std::make_unique<detail::BodyRuntime>();
  rt->rb = &rb;
  rt->t = &rb.transform();
  rt->id = rb.id();
  rt->isBody = true;
  rt->ObjTag::body = rt.get();
  impl_->bodies[rb.id().packed()] = std::move(rt);
  // Colliders below may now belong to this body.
  for (Collider* c : rb.gameObject().GetComponentsInChildren<Collider>())
    if (c->runtime_.p) c->runtime_.p->dirty = true;
  impl_->listsDirty = impl_->anyDirty = true;
}

void PhysicsWorld::BodyDisabled(Rigidbody& rb) {
  auto it = impl_->bodies.find(rb.id().packed());
  if (it == impl_->bodies.end()) return;
  detail::BodyRuntime* b = it->second.get();
  impl_->RemoveBody(*b);
  for (ColliderRuntime* m : b->members) {
    m->body = nullptr;
    m->dirty = true;
    m->hasPrevPose = false;
  }
  rb.runtime_.body = nullptr;
  impl_->bodies.erase(it);
  impl_->listsDirty = impl_->anyDirty = true;
}

void PhysicsWorld::BodyChanged(Rigidbody& rb) {
  auto it = impl_->bodies.find(rb.id().packed());
  if (it == impl_->bodies.end()) return;
  it->second->dirty = true;
  impl_->anyDirty = true;
}

void PhysicsWorld::BodyTeleported(Rigidbody&) {}

void PhysicsWorld::OnLayerChanged(Engine&, GameObject& obj, int) {
  for (Collider* c : obj.GetComponents<Collider>()) ColliderChanged(*c);
  for (Rigidbody* rb : obj.GetComponents<Rigidbody>()) BodyChanged(*rb);
}

void PhysicsWorld::OnObjectDestroyed(Engine&, GameObject& obj) {
  // Components have left through OnDisable/OnDestroy; this catches any that never did.
  for (Collider* c : obj.GetComponents<Collider>()) ColliderDisabled(*c);
  for (Rigidbody* rb : obj.GetComponents<Rigidbody>()) BodyDisabled(*rb);
}

// ---------------------------------------------------------------------------- step

namespace {

btVector3 Factor(uint32_t c, uint32_t xBit, uint32_t yBit, uint32_t zBit) {
  return {(c & xBit) ? 0.0f : 1.0f, (c & yBit) ? 0.0f : 1.0f, (c & zBit) ? 0.0f : 1.0f};
}

}  // namespace

void PhysicsWorld::PhysicsStep(Engine& engine, float dt) {
  if (!(dt > 0)) return;
  auto& I = *impl_;
  auto Usable = [](Engine& e, Collider* c) {
    return c && c->runtime_.p && c->enabled() && c->gameObject().activeInHierarchy() && !e.IsDestroyPending(*c);
  };
  // 1. Move targets become transform poses, then Bullet catches up.
  I.RebuildLists();
  for (auto* b : I.bodyList) {
    Rigidbody& rb = *b->rb;
    if (rb.hasMovePosition_ || rb.hasMoveRotation_) {
      Transform& t = rb.transform();
      t.SetPositionAndRotation(rb.hasMovePosition_ ? rb.movePosition_ : t.position(),
                               rb.hasMoveRotation_ ? rb.moveRotation_ : t.rotation());
      rb.hasMovePosition_ = rb.hasMoveRotation_ = false;
    }
  }
  I.SyncForStep();
  for (auto* b : I.bodyList) {
    if (!b->built) continue;
    Rigidbody& rb = *b->rb;
    if (b->kinematic) {
      rb.force_ = rb.torque_ = rb.torqueAcceleration_ = rb.torqueImpulse_ = Vector3::zero();
      b->velocityBefore = b->rigid ? Ts(b->rigid->getLinearVelocity()) : Vector3::zero();
      continue;
    }
    uint32_t c = rb.constraints();
    btVector3 lf = Factor(c, kFreezePositionX, kFreezePositionY, kFreezePositionZ);
    btVector3 af = Factor(c, kFreezeRotationX, kFreezeRotationY, kFreezeRotationZ);
    if (!b->rigid) {
      // No shape, so no inertia: torques act as on a unit sphere of the body's mass.
      float inv = 1.0f / rb.mass();
      btVector3 v = Bt(rb.velocity_) * (1.0f / (1.0f + dt * rb.drag()));
      btVector3 w = Bt(rb.angularVelocity_) * (1.0f / (1.0f + dt * rb.angularDrag()));
      b->velocityBefore = Ts(v * lf);
      btVector3 g = rb.useGravity() ? I.gravity : btVector3(0, 0, 0);
      v += (g + Bt(rb.force_) * inv) * dt;
      w += (Bt(rb.torque_) * inv + Bt(rb.torqueAcceleration_)) * dt + Bt(rb.torqueImpulse_) * inv;
      b->freeV = v * lf;
      b->freeW = w * af;
      rb.force_ = rb.torque_ = rb.torqueAcceleration_ = rb.torqueImpulse_ = Vector3::zero();
      continue;
    }
    btRigidBody& body = *b->rigid;
    body.setLinearFactor(lf);
    body.setAngularFactor(af);
    body.setGravity(rb.useGravity() ? I.gravity : btVector3(0, 0, 0));
    btVector3 v = Bt(rb.velocity_) * lf;
    btVector3 w = Bt(rb.angularVelocity_) * af;
    v *= 1.0f / (1.0f + dt * rb.drag());
    w *= 1.0f / (1.0f + dt * rb.angularDrag());
    body.setLinearVelocity(v);
    body.setAngularVelocity(w);
    b->velocityBefore = Ts(v);
    body.clearForces();
    body.applyCentralForce(Bt(rb.force_));
    body.applyTorque(Bt(rb.torque_));
    if (!(rb.torqueImpulse_ == Vector3::zero())) body.applyTorqueImpulse(Bt(rb.torqueImpulse_));
    if (!(rb.torqueAcceleration_ == Vector3::zero())) {
      btVector3 ww = body.getAngularVelocity() + Bt(rb.torqueAcceleration_) * af * dt;
      body.setAngularVelocity(ww);
    }
    rb.force_ = rb.torque_ = rb.torqueAcceleration_ = rb.torqueImpulse_ = Vector3::zero();
  }

  // 2. The step.
  I.dispatcher.triggerCandidates.clear();
  I.world.stepSimulation(dt, 0, dt);
  ++stepCount_;

  // 3. Results back to the game; triggers follow their bodies.
  for (auto* b : I.bodyList) {
    if (!b->built) continue;
    Rigidbody& rb = *b->rb;
    btTransform pose;
    if (b->rigid) {
      pose = b->rigid->getWorldTransform() * b->offset.inverse();
    } else if (!detail::WorldImpl::BodyPose(rb, pose)) {
      continue;
    }
    if (!b->kinematic) {
      if (b->rigid) {
        I.world.updateSingleAabb(b->rigid.get());  // for the trigger tests below
        rb.velocity_ = Ts(b->rigid->getLinearVelocity());
        rb.angularVelocity_ = Ts(b->rigid->getAngularVelocity());
      } else {
        pose.setOrigin(pose.getOrigin() + b->freeV * dt);
        btQuaternion q = pose.getRotation();
        btQuaternion spin(b->freeW.x(), b->freeW.y(), b->freeW.z(), 0);
        q += (spin * q) * (0.5f * dt);
        pose.setRotation(q.normalized());
        rb.velocity_ = Ts(b->freeV);
        rb.angularVelocity_ = Ts(b->freeW);
      }
      rb.transform().SetPositionAndRotation(Ts(pose.getOrigin()), Ts(pose.getRotation()));
      b->version = rb.transform().version();
      for (ColliderRuntime* m : b->members) m->version = m->c->transform().version();
    }
    I.PlaceTriggers(*b, pose);
  }

  // 4. Touching pairs: Bullet's contacts at the step, plus sweeps of moving triggers.
  PairMap now;
  auto addPair = [&](ColliderRuntime* x, ColliderRuntime* y, const RawContact* contact) {
    bool swap = y->id.packed() < x->id.packed();
    ColliderRuntime* a = swap ? y : x;
    ColliderRuntime* b = swap ? x : y;
    auto& p = now[{a->id.packed(), b->id.packed()}];
    p.a = a->id;
    p.b = b->id;
    p.trigger = a->trigger || b->trigger;
    if (contact && !p.trigger) {
      RawContact rc = *contact;
      if (swap) rc.normal = -rc.normal;
      p.contacts.push_back(rc);
    }
  };
  int manifolds = I.dispatcher.getNumManifolds();
  for (int i = 0; i < manifolds; ++i) {
    btPersistentManifold* m = I.dispatcher.getManifoldByIndexInternal(i);
    for (int j = 0; j < m->getNumContacts(); ++j) {
      const btManifoldPoint& pt = m->getContactPoint(j);
      ColliderRuntime* c0 = ResolveCollider(m->getBody0(), pt.m_index0);
      ColliderRuntime* c1 = ResolveCollider(m->getBody1(), pt.m_index1);
      if (!c0 || !c1 || c0 == c1) continue;
      bool trig = c0->trigger || c1->trigger;
      if (pt.getDistance() > (trig ? 0.0f : kSolidContactSlop)) continue;
      // Bullet's normal lies on body 1 and points towards body 0.
      RawContact rc{Ts((pt.getPositionWorldOnA() + pt.getPositionWorldOnB()) * 0.5f), Ts(pt.m_normalWorldOnB),
                    pt.getDistance()};
      addPair(c0, c1, &rc);
    }
  }
  // Triggers. A sphere trigger on a body is tested along its path from the previous
  // step (spheres spaced at most a radius apart, so nothing thin is skipped); other
  // moving triggers are swept by Bullet; every other trigger pair Bullet's broad phase
  // found is tested where it stands now.
  auto sweptSphere = [](const ColliderRuntime* c) {
    return c->body && c->trigger && c->object && c->shape && c->shape->getShapeType() == SPHERE_SHAPE_PROXYTYPE;
  };
  std::vector<std::pair<const btCollisionObject*, const btCollisionObject*>> fallback;
  for (auto [o0, o1] : I.dispatcher.triggerCandidates) {
    ObjTag* t0 = TagOf(o0);
    ObjTag* t1 = TagOf(o1);
    if (!t0 || !t1) continue;
    if ((!t0->isBody && sweptSphere(static_cast<ColliderRuntime*>(t0))) ||
        (!t1->isBody && sweptSphere(static_cast<ColliderRuntime*>(t1))))
      continue;
    bool unhandled = false;
    ForEachShape(o0, [&](ColliderRuntime* a, const btCollisionShape* sa, const btTransform& pa) {
      ForEachShape(o1, [&](ColliderRuntime* b, const btCollisionShape* sb, const btTransform& pb) {
        if (!a->trigger && !b->trigger) return;
        int r = ShapesTouch(sa, pa, sb, pb);
        if (r < 0)
          unhandled = true;
        else if (r > 0)
          addPair(a, b, nullptr);
      });
    });
    if (unhandled) fallback.push_back({o0, o1});
  }
  for (auto [o0, o1] : fallback) {
    PairHits hits;
    I.world.contactPairTest(const_cast<btCollisionObject*>(o0), const_cast<btCollisionObject*>(o1), hits);
    for (auto [a, b] : hits.found) addPair(a, b, nullptr);
  }
  for (ColliderRuntime* c : I.colliderList) {
    if (!c->body || !c->trigger || !c->object) continue;
    const btTransform& to = c->object->getWorldTransform();
    btBroadphaseProxy* own = c->object->getBroadphaseHandle();
    I.FlushLazy(static_cast<uint32_t>(own->m_collisionFilterMask));
    if (sweptSphere(c)) {
      const btTransform& from = c->hasPrevPose ? c->prevPose : to;
      float r = static_cast<btSphereShape*>(c->shape.get())->getRadius();
      btVector3 p0 = from.getOrigin(), p1 = to.getOrigin();
      int n = std::clamp(static_cast<int>(std::ceil((p1 - p0).length() / r)), 1, 1000);
      btVector3 mn = p0, mx = p0;
      mn.setMin(p1);
      mx.setMax(p1);
      mn -= btVector3(r, r, r);
      mx += btVector3(r, r, r);
      AabbCollect found;
      I.broadphase.aabbTest(mn, mx, found);
      for (const btBroadphaseProxy* proxy : found.proxies) {
        auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        ObjTag* t = TagOf(o);
        if (!t || t == c || !(proxy->m_collisionFilterGroup & own->m_collisionFilterMask) ||
            !(own->m_collisionFilterGroup & proxy->m_collisionFilterMask) || !PairAllowed(c, t))
          continue;
        bool unhandled = false;
        ForEachShape(o, [&](ColliderRuntime* other, const btCollisionShape* so, const btTransform& po) {
          // One sphere round the whole path first: most shapes near it are not touched.
          int near = SphereTouches((p0 + p1) * 0.5f, r + 0.5f * (p1 - p0).length(), so, po);
          if (near == 0) return;
          for (int k = 0; k <= n; ++k) {
            int hit = SphereTouches(p0.lerp(p1, static_cast<float>(k) / static_cast<float>(n)), r, so, po);
            if (hit < 0) {
              unhandled = true;
              return;
            }
            if (hit > 0) {
              addPair(c, other, nullptr);
              return;
            }
          }
        });
        if (unhandled) {
          // A mesh: Bullet sweeps the sphere against it, and tests where it ends.
          SweepHits sweep;
          btCollisionWorld::objectQuerySingle(static_cast<btConvexShape*>(c->shape.get()), from, to,
                                              const_cast<btCollisionObject*>(o), o->getCollisionShape(),
                                              o->getWorldTransform(), sweep, 0.0f);
          for (auto& h : sweep.hits) addPair(c, h.c, nullptr);
          PairHits end;
          I.world.contactPairTest(c->object.get(), const_cast<btCollisionObject*>(o), end);
          for (auto [a, b] : end.found) addPair(a, b, nullptr);
        }
      }
    } else if (c->hasPrevPose && c->shape && c->shape->isConvex() &&
               (to.getOrigin() - c->prevPose.getOrigin()).length() > c->sweepMin) {
      SweepHits sweep;
      sweep.self = c;
      sweep.m_collisionFilterGroup = own->m_collisionFilterGroup;
      sweep.m_collisionFilterMask = own->m_collisionFilterMask;
      I.world.convexSweepTest(static_cast<btConvexShape*>(c->shape.get()), c->prevPose, to, sweep, 0.0f);
      for (auto& h : sweep.hits)
        if (h.c != c && !(h.c->body && h.c->body == c->body)) addPair(c, h.c, nullptr);
    }
    c->prevPose = to;
    c->hasPrevPose = true;
  }

  // 5. Callbacks: enters, then exits, in id order.
  std::vector<std::pair<PairState, bool>> events;  // (pair, entering)
  for (auto& [k, p] : now)
    if (!I.pairs.count(k)) events.push_back({p, true});
  for (auto& [k, p] : I.pairs)
    if (!now.count(k)) events.push_back({p, false});
  // Velocities for the Collision records, before the callbacks can change anything.
  auto bodyVelocity = [&](Collider* c) -> Vector3 {
    ColliderRuntime* rt = c->runtime_.p;
    return rt && rt->body ? rt->body->velocityBefore : Vector3::zero();
  };
  std::vector<std::tuple<Vector3, Vector3>> velocities;
  velocities.reserve(events.size());
  for (auto& [p, entering] : events) {
    auto* a = static_cast<Collider*>(engine.Resolve(p.a));
    auto* b = static_cast<Collider*>(engine.Resolve(p.b));
    velocities.emplace_back(a ? bodyVelocity(a) : Vector3::zero(), b ? bodyVelocity(b) : Vector3::zero());
  }
  I.pairs = std::move(now);

  for (size_t e = 0; e < events.size(); ++e) {
    const PairState& p = events[e].first;
    bool entering = events[e].second;
    // Ids name exactly the object they were taken from (or nothing once it is gone).
    auto resolve = [&](ObjectId id) { return static_cast<Collider*>(engine.Resolve(id)); };
    if (!Usable(engine, resolve(p.a)) || !Usable(engine, resolve(p.b))) {
      if (entering) I.pairs.erase({p.a.packed(), p.b.packed()});
      continue;
    }
    for (int side = 0; side < 2; ++side) {
      ObjectId selfId = side == 0 ? p.a : p.b;
      ObjectId otherId = side == 0 ? p.b : p.a;
      Collider* self = resolve(selfId);
      Collider* other = resolve(otherId);
      if (!Usable(engine, self) || !Usable(engine, other)) break;
      Collision col;
      if (!p.trigger) {
        col.collider = other;
        col.rigidbody = other->attachedRigidbody();
        Vector3 vs = side == 0 ? std::get<0>(velocities[e]) : std::get<1>(velocities[e]);
        Vector3 vo = side == 0 ? std::get<1>(velocities[e]) : std::get<0>(velocities[e]);
        col.relativeVelocity = vo - vs;
        if (entering)
          for (const RawContact& rc : p.contacts)
            col.contacts.push_back({rc.point, side == 0 ? rc.normal : -rc.normal, rc.separation, self, other});
      }
      // Receivers: the collider's object, then its body's object when that differs.
      std::vector<GameObject*> receivers{&self->gameObject()};
      if (Rigidbody* rb = self->attachedRigidbody())
        if (&rb->gameObject() != receivers[0]) receivers.push_back(&rb->gameObject());
      std::vector<ObjectId> targets;
      for (GameObject* g : receivers)
        for (auto& comp : g->components()) targets.push_back(comp->id());
      for (ObjectId tid : targets) {
        auto* comp = static_cast<Component*>(engine.Resolve(tid));
        if (!comp || !comp->enabled() || engine.IsDestroyPending(*comp)) continue;
        self = resolve(selfId);
        other = resolve(otherId);
        if (!Usable(engine, self) || !Usable(engine, other)) break;
        if (p.trigger) {
          if (entering)
            comp->OnTriggerEnter(*other);
          else
            comp->OnTriggerExit(*other);
        } else {
          if (entering)
            comp->OnCollisionEnter(col);
          else
            comp->OnCollisionExit(col);
        }
      }
    }
  }
}

// ---------------------------------------------------------------------------- queries

namespace {
bool CheckRay(const char* what, Vector3 origin, Vector3 direction, float maxDistance) {
  if (!origin.isFinite() || !direction.isFinite() || direction.sqrMagnitude() < 1e-12f || std::isnan(maxDistance)) {
    Log::Error(std::string("Physics.") + what + ": origin " + ToString(origin) + " / direction " + ToString(direction) +
               " is not a valid ray; nothing found");
    return false;
  }
  return true;
}

template <class H>
void SortHits(std::vector<H>& hits) {
  std::sort(hits.begin(), hits.end(), [](const H& a, const H& b) {
    if (a.distance != b.distance) return a.distance < b.distance;
    return a.collider->id().packed() < b.collider->id().packed();
  });
}
}  // namespace

std::vector<RaycastHit> PhysicsWorld::RaycastAll(Vector3 origin, Vector3 direction, float maxDistance, uint32_t mask,
                                                 QueryTriggerInteraction q) {
  std::vector<RaycastHit> out;
  if (!CheckRay("Raycast", origin, direction, maxDistance) || maxDistance <= 0) return out;
  impl_->Sync(mask);
  float len = std::min(maxDistance, kMaxQueryDistance);
  Vector3 dir = direction.normalized();
  RayHits cb;
  cb.rules = {mask, IncludeTriggers(q)};
  cb.from = Bt(origin);
  cb.to = Bt(origin + dir * len);
  impl_->world.rayTest(cb.from, cb.to, cb);
  std::unordered_map<ColliderRuntime*, size_t> seen;
  for (auto& h : cb.hits) {
    RaycastHit hit;
    hit.distance = h.fraction * len;
    hit.point = origin + dir * hit.distance;
    hit.normal = Ts(h.normal.length2() > 0 ? h.normal.normalized() : h.normal);
    hit.collider = h.c->c;
    auto it = seen.find(h.c);
    if (it == seen.end()) {
      seen[h.c] = out.size();
      out.push_back(hit);
    } else if (hit.distance < out[it->second].distance) {
      out[it->second] = hit;
    }
  }
  SortHits(out);
  return out;
}

bool PhysicsWorld::SphereCast(Vector3 origin, float radius, Vector3 direction, RaycastHit& hit, float maxDistance,
                              uint32_t mask, QueryTriggerInteraction q) {
  if (!CheckRay("SphereCast", origin, direction, maxDistance)) return false;
  if (!(std::isfinite(radius) && radius > 0)) {
    Log::Error("Physics.SphereCast: radius " + std::to_string(radius) + " must be positive; nothing found");
    return false;
  }
  if (maxDistance <= 0) return false;
  impl_->Sync(mask);
  float len = std::min(maxDistance, kMaxQueryDistance);
  Vector3 dir = direction.normalized();
  btSphereShape sphere(radius);
  SweepHits cb;
  cb.rules = {mask, IncludeTriggers(q)};
  btTransform from(btQuaternion::getIdentity(), Bt(origin));
  btTransform to(btQuaternion::getIdentity(), Bt(origin + dir * len));
  impl_->world.convexSweepTest(&sphere, from, to, cb, 0.0f);
  // What the sphere already overlaps where it starts is not a hit.
  std::vector<Collider*> inside = OverlapSphere(origin, radius, mask, q);
  std::vector<RaycastHit> hits;
  for (auto& h : cb.hits) {
    if (std::find(inside.begin(), inside.end(), h.c->c) != inside.end()) continue;
    RaycastHit r;
    r.distance = h.fraction * len;
    r.point = Ts(h.point);
    r.normal = Ts(h.normal.length2() > 0 ? h.normal.normalized() : h.normal);
    r.collider = h.c->c;
    hits.push_back(r);
  }
  if (hits.empty()) return false;
  SortHits(hits);
  hit = hits.front();
  return true;
}

namespace {
std::vector<Collider*> RunOverlap(detail::WorldImpl& I, btCollisionShape& shape, const btTransform& pose, uint32_t mask,
                                  QueryTriggerInteraction q) {
  btCollisionObject probe;
  probe.setCollisionShape(&shape);
  probe.setWorldTransform(pose);
  OverlapHits cb;
  cb.rules = {mask, IncludeTriggers(q)};
  cb.query = &probe;
  I.world.contactTest(&probe, cb);
  std::vector<Collider*> out;
  std::sort(cb.found.begin(), cb.found.end());
  cb.found.erase(std::unique(cb.found.begin(), cb.found.end()), cb.found.end());
  for (ColliderRuntime* c : cb.found) out.push_back(c->c);
  std::sort(out.begin(), out.end(), [](Collider* a, Collider* b) { return a->id().packed() < b->id().packed(); });
  return out;
}
}  // namespace

std::vector<Collider*> PhysicsWorld::OverlapSphere(Vector3 centre, float radius, uint32_t mask,
                                                   QueryTriggerInteraction q) {
  if (!centre.isFinite() || !(std::isfinite(radius) && radius >= 0)) {
    Log::Error("Physics.OverlapSphere: centre " + ToString(centre) + " radius " + std::to_string(radius) +
               " is not valid; nothing found");
    return {};
  }
  impl_->Sync(mask);
  // Spheres against boxes, spheres and capsules are exact here; meshes go to Bullet.
  float r = std::max(radius, 1e-4f);
  btVector3 c = Bt(centre);
  AabbCollect found;
  impl_->broadphase.aabbTest(c - btVector3(r, r, r), c + btVector3(r, r, r), found);
  QueryRules rules{mask, IncludeTriggers(q)};
  std::vector<Collider*> out;
  btSphereShape sphere(r);
  btCollisionObject probe;
  probe.setCollisionShape(&sphere);
  probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), c));
  for (const btBroadphaseProxy* proxy : found.proxies) {
    if (!rules.Accept(proxy)) continue;
    auto* o = static_cast<btCollisionObject*>(proxy->m_clientObject);
    bool unhandled = false;
    ForEachShape(o, [&](ColliderRuntime* other, const btCollisionShape* so, const btTransform& po) {
      if (other->trigger && !rules.includeTriggers) return;
      int hit = SphereTouches(c, r, so, po);
      if (hit < 0)
        unhandled = true;
      else if (hit > 0)
        out.push_back(other->c);
    });
    if (unhandled) {
      OverlapHits hits;
      hits.rules = rules;
      hits.query = &probe;
      impl_->world.contactPairTest(&probe, o, hits);
      for (ColliderRuntime* h : hits.found) out.push_back(h->c);
    }
  }
  std::sort(out.begin(), out.end(), [](Collider* a, Collider* b) { return a->id().packed() < b->id().packed(); });
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

std::vector<Collider*> PhysicsWorld::OverlapBox(Vector3 centre, Vector3 halfExtents, Quaternion orientation,
                                                uint32_t mask, QueryTriggerInteraction q) {
  if (!centre.isFinite() || !halfExtents.isFinite() || halfExtents.x < 0 || halfExtents.y < 0 || halfExtents.z < 0 ||
      !Finite(orientation)) {
    Log::Error("Physics.OverlapBox: centre " + ToString(centre) + " half extents " + ToString(halfExtents) +
               " is not valid; nothing found");
    return {};
  }
  impl_->Sync(mask);
  btVector3 half = Bt(halfExtents);
  half.setMax(btVector3(1e-4f, 1e-4f, 1e-4f));
  btBoxShape box(half);
  box.setMargin(0);
  return RunOverlap(*impl_, box, btTransform(Bt(orientation.normalized()), Bt(centre)), mask, q);
}

// ---------------------------------------------------------------------------- access

Rigidbody* Collider::attachedRigidbody() const {
  if (runtime_.p) return runtime_.p->body ? runtime_.p->body->rb : nullptr;
  return nullptr;
}

PhysicsWorld& EnsurePhysics(Engine& engine) {
  if (auto* w = engine.GetSystem<PhysicsWorld>()) return *w;
  PhysicsSettings settings = PhysicsSettings::Builtin();
  std::filesystem::path file = ContentDir() / "physics.json";
  try {
    settings = LoadPhysicsSettings(file, "physics.json");
  } catch (const ContentError& e) {
    Log::Error(std::string("physics: ") + e.what() + "; using the built-in layers");
  }
  return engine.AddSystem(std::make_unique<PhysicsWorld>(std::move(settings)));
}

PhysicsWorld* CurrentPhysics() {
  Engine* e = Engine::Current();
  return e ? &EnsurePhysics(*e) : nullptr;
}

namespace Physics {
bool Raycast(Vector3 origin, Vector3 direction, RaycastHit& hit, float maxDistance, uint32_t layerMask,
             QueryTriggerInteraction q) {
  PhysicsWorld* w = CurrentPhysics();
  if (!w) return false;
  auto hits = w->RaycastAll(origin, direction, maxDistance, layerMask, q);
  if (hits.empty()) return false;
  hit = hits.front();
  return true;
}
bool Raycast(Vector3 origin, Vector3 direction, float maxDistance, uint32_t layerMask, QueryTriggerInteraction q) {
  RaycastHit h;
  return Raycast(origin, direction, h, maxDistance, layerMask, q);
}
std::vector<RaycastHit> RaycastAll(Vector3 origin, Vector3 direction, float maxDistance, uint32_t layerMask,
                                   QueryTriggerInteraction q) {
  PhysicsWorld* w = CurrentPhysics();
  return w ? w->RaycastAll(origin, direction, maxDistance, layerMask, q) : std::vector<RaycastHit>{};
}
bool SphereCast(Vector3 origin, float radius, Vector3 direction, RaycastHit& hit, float maxDistance, uint32_t layerMask,
                QueryTriggerInteraction q) {
  PhysicsWorld* w = CurrentPhysics();
  return w && w->SphereCast(origin, radius, direction, hit, maxDistance, layerMask, q);
}
std::vector<Collider*> OverlapSphere(Vector3 centre, float radius, uint32_t layerMask, QueryTriggerInteraction q) {
  PhysicsWorld* w = CurrentPhysics();
  return w ? w->OverlapSphere(centre, radius, layerMask, q) : std::vector<Collider*>{};
}
std::vector<Collider*> OverlapBox(Vector3 centre, Vector3 halfExtents, Quaternion orientation, uint32_t layerMask,
                                  QueryTriggerInteraction q) {
  PhysicsWorld* w = CurrentPhysics();
  return w ? w->OverlapBox(centre, halfExtents, orientation, layerMask, q) : std::vector<Collider*>{};
}
}  // namespace Physics

}  // namespace ts
