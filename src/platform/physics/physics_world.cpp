/*
 * Ties enabled colliders and rigidbodies to the records Bullet is driven from, and holds the layer
 * matrix and gravity. Two maps keyed by packed component id own the records, while the lists and
 * each collider's runtime_ only point into them, so those pointers must go before a record is
 * erased. Enable, change and layer notices raise flags and leave the rebuilding to Sync, which
 * steps and queries rely on; disabling takes objects out at once.
 */
#include "platform/physics/physics_world.h"

#include "platform/log.h"
#include "platform/physics/world_internal.h"

namespace ts {

using namespace detail;  // the module's internal records and helpers

// ---------------------------------------------------------------------------- world

PhysicsWorld::PhysicsWorld(PhysicsSettings settings)
    : settings_(std::move(settings)), impl_(std::make_unique<detail::WorldImpl>()) {
  impl_->owner = this;
  SetGravity({0, settings_.gravityY, 0});
}

// Components can outlive the world, so their pointers into the records are cleared before impl_
// frees those records.
PhysicsWorld::~PhysicsWorld() {
  for (auto& [k, c] : impl_->colliders) c->c->runtime_.get() = nullptr;
  for (auto& [k, b] : impl_->bodies) b->rb->runtime_.get() = nullptr;
}

bool PhysicsWorld::LayersCollide(int a, int b) const {
  if (a < 0 || a >= kLayerCount || b < 0 || b >= kLayerCount) return false;
  // Row a holds one bit per layer: with a row of binary 1001, layer a touches layers 0 and 3 only.
  // The range check above also keeps the shift below the 32 bits of the row.
  return (settings_.collides[static_cast<size_t>(a)] >> b) & 1u;
}

void PhysicsWorld::SetLayerCollision(int a, int b, bool collide) {
  if (a < 0 || a >= kLayerCount || b < 0 || b >= kLayerCount) {
    Log::Error("SetLayerCollision: layers " + std::to_string(a) + ", " + std::to_string(b) + " outside 0..31");
    return;
  }
  // Both rows are written so that LayersCollide(a, b) and LayersCollide(b, a) agree on this pair;
  // when a equals b the second write changes nothing.
  auto set = [&](int x, int y) {
    uint32_t& row = settings_.collides[static_cast<size_t>(x)];
    row = collide ? (row | (1u << y)) : (row & ~(1u << y));
  };
  set(a, b);
  set(b, a);
  for (auto& [k, c] : impl_->colliders) c->dirty = true;
  impl_->anyDirty = true;
}

void PhysicsWorld::SetSettings(PhysicsSettings settings) {
  settings_ = std::move(settings);
  // Gravity set earlier through SetGravity is replaced here, because SetGravity does not write
  // back to settings_.
  SetGravity({0, settings_.gravityY, 0});
  for (auto& [k, c] : impl_->colliders) c->dirty = true;
  impl_->anyDirty = true;
}

Vector3 PhysicsWorld::gravity() const { return Ts(impl_->gravity); }

void PhysicsWorld::SetGravity(Vector3 g) {
  if (!g.isFinite()) {
    Log::Error("physics: gravity " + ToString(g) + " is not finite; kept " + ToString(gravity()));
    return;
  }
  // Kept in two places: gravity() reads this copy, and Bullet gets the same value, so both must
  // change together.
  impl_->gravity = Bt(g);
  impl_->world.setGravity(impl_->gravity);
}

int PhysicsWorld::bulletObjectCount() const { return impl_->world.getNumCollisionObjects(); }

void PhysicsWorld::Sync() { impl_->Sync(); }

void PhysicsWorld::ColliderEnabled(Collider& c) {
  if (c.runtime_.get()) return;
  auto rt = std::make_unique<detail::ColliderRuntime>();
  rt->c = &c;
  rt->t = &c.transform();
  rt->id = c.id();
  // The raw pointers are handed out before the move below empties rt. They stay valid because
  // moving the unique_ptr does not move the record itself.
  c.runtime_.get() = rt.get();
  WorldImpl::Enlist(impl_->colliderList, rt.get());
  impl_->colliders[c.id().packed()] = std::move(rt);
  impl_->anyDirty = true;
}

void PhysicsWorld::ColliderDisabled(Collider& c) {
  auto it = impl_->colliders.find(c.id().packed());
  if (it == impl_->colliders.end()) return;
  ColliderRuntime* rt = it->second.get();
  // The collider leaves the member list before the body is taken down, and the body is marked
  // dirty so that it is rebuilt from the members that remain.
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
  // The component's pointer and the list entry go first, since erasing the map entry frees rt.
  c.runtime_.get() = nullptr;
  WorldImpl::Delist(impl_->colliderList, rt);
  impl_->colliders.erase(it);
  impl_->anyDirty = true;
}

void PhysicsWorld::ColliderChanged(Collider& c) {
  if (!c.runtime_.get()) return;
  c.runtime_.get()->dirty = true;
  impl_->anyDirty = true;
}

void PhysicsWorld::BodyEnabled(Rigidbody& rb) {
  // The map lookup makes a repeated enable harmless, as no second record is made for the same id.
  if (impl_->bodies.count(rb.id().packed())) return;
  auto rt = std::make_unique<detail::BodyRuntime>();
  rt->rb = &rb;
  rt->t = &rb.transform();
  rt->id = rb.id();
  rt->isBody = true;
  rt->ObjTag::body = rt.get();
  WorldImpl::Enlist(impl_->bodyList, rt.get());
  impl_->bodies[rb.id().packed()] = std::move(rt);
  // Colliders below may now belong to this body.
  for (Collider* c : rb.gameObject().GetComponentsInChildren<Collider>())
    if (c->runtime_.get()) c->runtime_.get()->dirty = true;
  impl_->anyDirty = true;
}

void PhysicsWorld::BodyDisabled(Rigidbody& rb) {
  auto it = impl_->bodies.find(rb.id().packed());
  if (it == impl_->bodies.end()) return;
  detail::BodyRuntime* b = it->second.get();
  impl_->RemoveBody(*b);
  // The colliders outlive the body in the registry: each is detached and marked dirty so that the
  // next sync can place it anew. Clearing hasPrevPose keeps a pose recorded under this body from
  // serving as the start of a later path.
  for (ColliderRuntime* m : b->members) {
    m->body = nullptr;
    m->dirty = true;
    m->hasPrevPose = false;
  }
  rb.runtime_.get() = nullptr;
  WorldImpl::Delist(impl_->bodyList, b);
  impl_->bodies.erase(it);
  impl_->anyDirty = true;
}

void PhysicsWorld::BodyChanged(Rigidbody& rb) {
  auto it = impl_->bodies.find(rb.id().packed());
  if (it == impl_->bodies.end()) return;
  it->second->dirty = true;
  impl_->anyDirty = true;
}

void PhysicsWorld::BodyTeleported(Rigidbody&) {}

void PhysicsWorld::OnLayerChanged(Engine&, GameObject& obj, int) {
  // The old layer is not needed, because marking the components dirty has their filtering worked
  // out again from the current layer.
  for (Collider* c : obj.GetComponents<Collider>()) ColliderChanged(*c);
  for (Rigidbody* rb : obj.GetComponents<Rigidbody>()) BodyChanged(*rb);
}

void PhysicsWorld::OnObjectDestroyed(Engine&, GameObject& obj) {
  // Components have left through OnDisable/OnDestroy; this catches any that never did.
  // Neither call adds or removes components, so the list is walked in place.
  for (const auto& c : obj.components())
    if (auto* col = dynamic_cast<Collider*>(c.get())) ColliderDisabled(*col);
  // Components that left earlier are no longer in the maps, so both calls return at the failed
  // lookup.
  for (const auto& c : obj.components())
    if (auto* rb = dynamic_cast<Rigidbody*>(c.get())) BodyDisabled(*rb);
}

// ---------------------------------------------------------------------------- access

Rigidbody* Collider::attachedRigidbody() const {
  // Reads the record as it stands without syncing, so a parent or body change still waiting for
  // Sync does not show yet.
  if (runtime_.get()) return runtime_.get()->body ? runtime_.get()->body->rb : nullptr;
  return nullptr;
}

PhysicsWorld& EnsurePhysics(Engine& engine) {
  if (auto* w = engine.GetSystem<PhysicsWorld>()) return *w;
  return engine.AddSystem(std::make_unique<PhysicsWorld>(PhysicsSettings::Builtin()));
}

PhysicsWorld& InstallPhysics(Engine& engine, PhysicsSettings settings) {
  if (auto* w = engine.GetSystem<PhysicsWorld>()) {
    // An existing world is updated in place rather than replaced, which keeps registered colliders
    // and bodies and the references callers hold.
    w->SetSettings(std::move(settings));
    return *w;
  }
  return engine.AddSystem(std::make_unique<PhysicsWorld>(std::move(settings)));
}

PhysicsWorld* CurrentPhysics() {
  Engine* e = Engine::Current();
  // With an engine running this can add a world as a side effect; null means only that there is no
  // current engine.
  return e ? &EnsurePhysics(*e) : nullptr;
}

}  // namespace ts
