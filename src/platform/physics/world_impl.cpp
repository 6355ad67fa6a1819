/*
 * Mirrors the game's colliders and rigidbodies into a Bullet world. ProcessDirty settles structure
 * first: which body each dirty collider belongs to, its shape and its Bullet objects. SyncPoses
 * then copies moved transforms, finding them by comparing version counters. Colliders without a
 * body become static objects, while a body's solid colliders merge into one btRigidBody and its
 * triggers keep objects of their own. Moved objects of bodies wait in `stale` or `lazyLayers`
 * until Sync refreshes their broadphase bounds for a query.
 */
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"
#include "platform/physics/world_internal.h"

namespace ts {
namespace detail {

// `stale` holds raw pointers, so the object has to leave that list before it is freed, or
// FlushStale would touch dead memory.
void WorldImpl::RemoveObject(ColliderRuntime& c) {
  if (c.object) {
    Unstale(c.object.get());
    world.removeCollisionObject(c.object.get());
    c.object.reset();
  }
}

// Drops the Bullet side only: the members stay listed and keep their shapes, ready for
// RebuildBody. Repeated calls do no harm because each pointer is tested, and ProcessDirty does
// repeat them when several members of one body are dirty.
void WorldImpl::RemoveBody(BodyRuntime& b) {
  if (b.rigid) Unstale(b.rigid.get());
  if (b.rigid && b.inWorld) world.removeRigidBody(b.rigid.get());
  b.inWorld = false;
  for (ColliderRuntime* m : b.members) RemoveObject(*m);
  // The rigid body goes before the compound shape it points to.
  b.rigid.reset();
  b.compound.reset();
  b.solids.clear();
  b.built = false;
}

// Walks from the collider's own object up to the root, so the nearest Rigidbody with a record
// wins. Null means the collider is static.
BodyRuntime* WorldImpl::FindBody(Collider& c) {
  for (Transform* t = &c.transform(); t; t = t->parent())
    for (Rigidbody* rb : t->gameObject().GetComponents<Rigidbody>())
      if (auto it = bodies.find(rb->id().packed()); it != bodies.end()) return it->second.get();
  return nullptr;
}

// On failure `out` is left untouched, and the callers choose their own fallback. TransformPoint
// carries the centre through the object's whole transform, not just its position.
bool WorldImpl::ColliderPose(Collider& c, btTransform& out) {
  Transform& t = c.transform();
  Vector3 p = t.TransformPoint(c.center());
  Quaternion q = t.rotation();
  if (!p.isFinite() || !Finite(q)) return false;
  out = btTransform(Bt(q.normalized()), Bt(p));
  return true;
}

bool WorldImpl::BodyPose(Rigidbody& rb, btTransform& out) {
  Transform& t = rb.transform();
  Vector3 p = t.position();
  Quaternion q = t.rotation();
  if (!p.isFinite() || !Finite(q)) return false;
  out = btTransform(Bt(q.normalized()), Bt(p));
  return true;
}

// The flag belongs to the record and limits a run of bad poses to one message. SyncPoses clears it
// once a good pose is applied.
void WorldImpl::LogBadPose(GameObject& go, bool& logged) {
  if (logged) return;
  logged = true;
  Log::Error("physics: '" + go.name + "' has a non-finite position or rotation; its collider keeps its last pose");
}

// Frees the old shape at once, so Bullet objects using it must be removed beforehand.
void WorldImpl::BuildShape(ColliderRuntime& c) {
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
    // Half of the smallest half extent: bounds of 1 x 2 x 4 give half extents 0.5, 1, 2 and so
    // 0.25. Shapes that are not convex keep 0.
    c.sweepMin = 0.5f * std::min({ext.x(), ext.y(), ext.z()});
  }
  // A body's user pointer names only the body, so the shape's own pointer is what still identifies
  // the collider among several.
  if (c.shape) c.shape->setUserPointer(&c);
}

void WorldImpl::AddStatic(ColliderRuntime& c) {
  if (!c.shape) return;
  btTransform pose;
  if (!ColliderPose(*c.c, pose)) {
    LogBadPose(c.c->gameObject(), c.badPoseLogged);
    // An object that starts with a bad pose falls back to the last recorded one, or to the origin
    // if there is none.
    pose = c.hasPrevPose ? c.prevPose : btTransform::getIdentity();
  }
  c.selfTested = false;
  c.object = std::make_unique<btCollisionObject>();
  c.object->setCollisionShape(c.shape.get());
  c.object->setWorldTransform(pose);
  int flags = btCollisionObject::CF_STATIC_OBJECT;
  if (c.trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
  c.object->setCollisionFlags(flags);
  // The pointer passes through void*, so it must be read back as ObjTag*, the base that collider
  // and body records share.
  c.object->setUserPointer(static_cast<ObjTag*>(&c));
  int layer = c.c->gameObject().layer();
  world.addCollisionObject(c.object.get(), GroupOf(layer), MaskOf(layer));
  // The world does not force bounds updates, so a step passes over sleeping objects. Whoever moves
  // a static collider has to call updateSingleAabb.
  c.object->setActivationState(ISLAND_SLEEPING);
  world.updateSingleAabb(c.object.get());
  c.version = c.c->transform().version();
  c.prevPose = pose;
  c.hasPrevPose = true;
}

// Recomputes each member's offset from the body, picks the solid shapes, then creates the rigid
// body and the trigger objects. Starting with RemoveBody lets it run on a built body as well as a
// new one.
void WorldImpl::RebuildBody(BodyRuntime& b) {
  RemoveBody(b);
  b.dirty = false;
  Rigidbody& rb = *b.rb;
  b.kinematic = rb.isKinematic();
  btTransform pose;
  if (!BodyPose(rb, pose)) {
    LogBadPose(rb.gameObject(), b.badPoseLogged);
    pose = btTransform::getIdentity();
  }
  // With the body at x = 10 and a collider at x = 12, both unrotated, `local` becomes x = 2.
  // Multiplying the body's pose by `local` later gives 12 again.
  btTransform inv = pose.inverse();
  // Members are appended in the order they were found, so sorting by id keeps the compound's child
  // order stable.
  std::sort(b.members.begin(), b.members.end(), [](auto* x, auto* y) { return x->id.packed() < y->id.packed(); });
  std::vector<ColliderRuntime*> solids;
  b.childMembers = false;
  for (ColliderRuntime* m : b.members) {
    // -1 marks a member that is not part of the solid shape, such as a trigger.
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
    // Bullet's transform is now pose * offset, so getting the body's pose back from it takes the
    // inverse of the offset.
    b.offset = solids[0]->local;
  } else if (!solids.empty()) {
    b.compound = std::make_unique<btCompoundShape>(true, static_cast<int>(solids.size()));
    for (size_t i = 0; i < solids.size(); ++i) {
      b.compound->addChildShape(solids[i]->local, solids[i]->shape.get());
      // Children are added in the order of `solids`, so a compound child index also indexes
      // b.solids.
      solids[i]->childIndex = static_cast<int>(i);
    }
    shape = b.compound.get();
  }
  b.solids = solids;
  b.built = true;
  b.version = rb.transform().version();
  // RemoveBody has freed the old rigid body. AddRigid sets the pointer again; a body without solid
  // shapes keeps null.
  rb.runtime_.get() = nullptr;
  if (!solids.empty()) AddRigid(b, shape, pose);
  AddTriggers(b, pose);
}

void WorldImpl::AddRigid(BodyRuntime& b, btCollisionShape* shape, const btTransform& pose) {
  Rigidbody& rb = *b.rb;
  // Bullet treats zero mass as immovable by forces, which is what a kinematic body needs.
  float mass = b.kinematic ? 0.0f : rb.mass();
  btVector3 inertia(0, 0, 0);
  if (mass > 0) shape->calculateLocalInertia(mass, inertia);
  btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shape, inertia);
  info.m_friction = 0.5f;
  b.rigid = std::make_unique<btRigidBody>(info);
  b.rigid->setWorldTransform(pose * b.offset);
  // Otherwise the first step would give a kinematic body a velocity from the jump between the
  // origin and its pose.
  b.rigid->setInterpolationWorldTransform(pose * b.offset);
  // Has to be set before addRigidBody, which would otherwise assign the world's gravity to the
  // body.
  b.rigid->setFlags(b.rigid->getFlags() | BT_DISABLE_WORLD_GRAVITY);
  if (b.kinematic) b.rigid->setCollisionFlags(b.rigid->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
  b.rigid->setActivationState(DISABLE_DEACTIVATION);
  b.rigid->setUserPointer(static_cast<ObjTag*>(&b));
  if (!b.kinematic) {
    btVector3 mn, mx;
    shape->getAabb(btTransform::getIdentity(), mn, mx);
    btVector3 ext = (mx - mn) * 0.5f;
    float r = std::min({ext.x(), ext.y(), ext.z()});
    // Sweeping starts when one step moves the body further than half its smallest half extent. A
    // unit cube gives r = 0.5, so both values are 0.25.
    b.rigid->setCcdMotionThreshold(r * 0.5f);
    b.rigid->setCcdSweptSphereRadius(r * 0.5f);
  }
  // The solid body filters by the Rigidbody's layer, even for shapes from child objects. Triggers
  // use their own object's layer.
  int layer = rb.gameObject().layer();
  world.addRigidBody(b.rigid.get(), GroupOf(layer), MaskOf(layer));
  b.inWorld = true;
  rb.runtime_.get() = b.rigid.get();
}

void WorldImpl::AddTriggers(BodyRuntime& b, const btTransform& pose) {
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
    // A rebuild keeps an existing previous pose. ProcessDirty clears the flag when the collider
    // changes body, and then the current pose seeds it.
    if (!m->hasPrevPose) {
      m->prevPose = wp;
      m->hasPrevPose = true;
    }
  }
}

// The first pass regroups colliders and rebuilds shapes, the second rebuilds bodies. Three dirty
// colliders on one body therefore cost one body rebuild.
void WorldImpl::ProcessDirty() {
  if (!anyDirty) return;
  anyDirty = false;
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
      // The collider is already among the new body's members, so this also removes a trigger
      // object left from its former body.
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

void WorldImpl::SyncPoses() {
  Engine* engine = Engine::Current();
  const uint64_t changes = engine ? engine->transformChanges() : 0;
  // An unchanged counter skips the whole scan. Without a current engine there is no counter, so
  // the scan runs on each call.
  if (engine && everSynced && changes == syncedChanges) return;
  everSynced = true;
  syncedChanges = changes;
  for (ColliderRuntime* c : colliderList) {
    if (c->body || !c->object) continue;
    uint64_t v = c->t->version();
    if (v == c->version) continue;
    // Recorded before the pose is checked, so a bad pose is not tried again until the transform
    // changes.
    c->version = v;
    // Scale is built into the shape, so a change needs a new shape, while a plain move only needs
    // a new transform.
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
    // A child can move while its body stands still, so bodies with child members are looked at
    // regardless.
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
      // The tolerance, 1e-4 units in position, absorbs rounding when body and child move together.
      // The absolute dot product is used because q and -q are the same rotation.
      if ((local.getOrigin() - m->local.getOrigin()).length2() > 1e-8f ||
          std::fabs(std::fabs(local.getRotation().dot(m->local.getRotation())) - 1) > 1e-6f)
        b->dirty = true;
    }
    if (b->dirty) {
      // The rebuild reads the current pose and places everything, so the move below is not needed.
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

void WorldImpl::PlaceTriggers(BodyRuntime& b, const btTransform& pose) {
  for (ColliderRuntime* m : b.members) {
    if (!m->object) continue;
    m->object->setWorldTransform(pose * m->local);
    if (m->selfTested)
      lazyLayers |= static_cast<uint32_t>(m->object->getBroadphaseHandle()->m_collisionFilterGroup);
    else
      stale.push_back(m->object.get());
  }
}

void WorldImpl::SyncForStep() {
  ProcessDirty();
  SyncPoses();
  // `lazyLayers` is kept, because self-tested triggers sleep and the step does not refresh them.
  stale.clear();
}

void WorldImpl::Sync(uint32_t mask) {
  ProcessDirty();
  SyncPoses();
  FlushStale();
  FlushLazy(mask);
}

void WorldImpl::FlushLazy(uint32_t mask) {
  if (!(lazyLayers & mask)) return;
  // Refreshes self-tested triggers of all layers, which is why the whole mask can be cleared. With
  // lazyLayers 0b0110, a mask of 0b0010 flushes and 0b1000 leaves them waiting.
  for (auto& [k, c] : colliders)
    if (c->selfTested && c->object) world.updateSingleAabb(c->object.get());
  lazyLayers = 0;
}

}  // namespace detail
}  // namespace ts
