/*
 * Turns authored collider settings into Bullet shapes and tells the physics world when they
 * change. A setter checks its input, logs and keeps the old value if it is bad, and otherwise
 * stores it and calls ShapeChanged, which passes the collider to the PhysicsWorld. Enabling and
 * disabling register and unregister it there. The CreateShape overrides read the stored fields
 * plus a scale and return a newly allocated shape, or null for a mesh without triangles.
 */
#include "platform/physics/collider.h"

#include <BulletCollision/CollisionShapes/btBoxShape.h>
#include <BulletCollision/CollisionShapes/btBvhTriangleMeshShape.h>
#include <BulletCollision/CollisionShapes/btCapsuleShape.h>
#include <BulletCollision/CollisionShapes/btSphereShape.h>
#include <BulletCollision/CollisionShapes/btTriangleMesh.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "platform/engine.h"
#include "platform/log.h"
#include "platform/physics/physics_world.h"

namespace ts {

namespace {
// The finite test is what rejects positive infinity, which would pass the comparison with zero.
bool PositiveFinite(float v) { return std::isfinite(v) && v > 0; }
float MaxAbs(float a, float b) { return std::max(std::fabs(a), std::fabs(b)); }

// btBvhTriangleMeshShape does not own its triangles; the holder base is built first.
struct MeshHolder {
  std::unique_ptr<btTriangleMesh> mesh = std::make_unique<btTriangleMesh>();
};
// Bases are destroyed in reverse order, so the triangles also outlive the shape that points at
// them. Swapping the two bases would break both ends.
class OwnedMeshShape : private MeshHolder, public btBvhTriangleMeshShape {
 public:
  explicit OwnedMeshShape(std::unique_ptr<btTriangleMesh> m)
      : MeshHolder{std::move(m)}, btBvhTriangleMeshShape(MeshHolder::mesh.get(), true) {}
};
}  // namespace

void Collider::SetIsTrigger(bool trigger) {
  if (trigger == isTrigger_) return;
  isTrigger_ = trigger;
  ShapeChanged();
}

void Collider::SetCenter(Vector3 c) {
  if (!c.isFinite()) return Refuse("centre " + ToString(c) + " is not finite; kept " + ToString(center_));
  // None of the CreateShape methods below reads this value, so the shapes they return carry no
  // centre offset.
  center_ = c;
  ShapeChanged();
}

void Collider::OnEnable() { EnsurePhysics(gameObject().engine()).ColliderEnabled(*this); }
void Collider::OnDisable() {
  if (auto* w = gameObject().engine().GetSystem<PhysicsWorld>()) w->ColliderDisabled(*this);
}
void Collider::OnDestroy() {
  if (auto* w = gameObject().engine().GetSystem<PhysicsWorld>()) w->ColliderDisabled(*this);
}

void Collider::ShapeChanged() {
  // Without a runtime record there is nothing to update: the stored fields are simply read when
  // CreateShape next runs.
  if (!runtime_.get()) return;
  if (auto* w = gameObject().engine().GetSystem<PhysicsWorld>()) w->ColliderChanged(*this);
}

void Collider::Refuse(const std::string& what) const {
  Log::Error(std::string(typeName()) + " on '" + gameObject().name + "': " + what);
}

void BoxCollider::SetSize(Vector3 s) {
  if (!PositiveFinite(s.x) || !PositiveFinite(s.y) || !PositiveFinite(s.z))
    return Refuse("size " + ToString(s) + " must be positive and finite; kept " + ToString(size_));
  size_ = s;
  ShapeChanged();
}

btCollisionShape* BoxCollider::CreateShape(Vector3 scale) const {
  // Bullet takes half extents, and the absolute value lets a mirrored object work: size 2 at scale
  // -3 gives 3.
  btVector3 half(std::fabs(size_.x * scale.x) * 0.5f, std::fabs(size_.y * scale.y) * 0.5f,
                 std::fabs(size_.z * scale.z) * 0.5f);
  // A zero scale on one axis would otherwise give a box with no thickness.
  half.setMax(btVector3(1e-4f, 1e-4f, 1e-4f));
  // With a thinnest half extent of 0.1 the margin becomes 0.02; from 0.2 upwards it stays at 0.04.
  auto* box = new btBoxShape(half);
  // The margin lies inside the box; keep it small against thin boxes.
  box->setMargin(std::min(0.04f, 0.2f * half[half.minAxis()]));
  return box;
}

void SphereCollider::SetRadius(float r) {
  if (!PositiveFinite(r))
    return Refuse("radius " + std::to_string(r) + " must be positive and finite; kept " + std::to_string(radius_));
  radius_ = r;
  ShapeChanged();
}

btCollisionShape* SphereCollider::CreateShape(Vector3 scale) const {
  // A sphere cannot be stretched, so the largest axis decides: radius 0.5 at scale (1, -3, 2)
  // gives 1.5.
  float s = std::max({std::fabs(scale.x), std::fabs(scale.y), std::fabs(scale.z)});
  return new btSphereShape(std::max(1e-4f, radius_ * s));
}

void CapsuleCollider::SetRadius(float r) {
  if (!PositiveFinite(r))
    return Refuse("radius " + std::to_string(r) + " must be positive and finite; kept " + std::to_string(radius_));
  radius_ = r;
  ShapeChanged();
}

void CapsuleCollider::SetHeight(float h) {
  if (!PositiveFinite(h))
    return Refuse("height " + std::to_string(h) + " must be positive and finite; kept " + std::to_string(height_));
  height_ = h;
  ShapeChanged();
}

void CapsuleCollider::SetDirection(int axis) {
  if (axis < 0 || axis > 2)
    return Refuse("direction " + std::to_string(axis) + " must be 0 (X), 1 (Y) or 2 (Z); kept " +
                  std::to_string(direction_));
  direction_ = axis;
  ShapeChanged();
}

btCollisionShape* CapsuleCollider::CreateShape(Vector3 scale) const {
  float along = std::fabs(scale[direction_]);
  float across = direction_ == 0   ? MaxAbs(scale.y, scale.z)
                 : direction_ == 1 ? MaxAbs(scale.x, scale.z)
                                   : MaxAbs(scale.x, scale.y);
  float r = std::max(1e-4f, radius_ * across);
  // The height includes both round caps, while Bullet wants only the straight part between them:
  // height 2 and radius 0.5 at scale 1 leave 1.
  float cylinder = height_ * along - 2 * r;
  // When the caps use up the whole height the radius wins: height 0.6 with radius 0.5 becomes a
  // sphere 1 across.
  if (cylinder <= 0) return new btSphereShape(r);
  if (direction_ == 0) return new btCapsuleShapeX(r, cylinder);
  if (direction_ == 2) return new btCapsuleShapeZ(r, cylinder);
  return new btCapsuleShape(r, cylinder);
}

void MeshCollider::SetMesh(std::vector<Vector3> vertices, std::vector<int> indices) {
  if (indices.size() % 3 != 0)
    return Refuse("index count " + std::to_string(indices.size()) + " is not a multiple of 3; mesh kept");
  for (const Vector3& v : vertices)
    if (!v.isFinite()) return Refuse("vertex " + ToString(v) + " is not finite; mesh kept");
  // CreateShape indexes the vertices without a bounds check and relies on this loop. All checks
  // come before the first assignment, so a refusal leaves the old mesh whole.
  for (int i : indices)
    if (i < 0 || static_cast<size_t>(i) >= vertices.size())
      return Refuse("index " + std::to_string(i) + " is outside the " + std::to_string(vertices.size()) +
                    " vertices; mesh kept");
  vertices_ = std::move(vertices);
  indices_ = std::move(indices);
  ShapeChanged();
}

btCollisionShape* MeshCollider::CreateShape(Vector3 scale) const {
  if (indices_.empty()) return nullptr;
  auto mesh = std::make_unique<btTriangleMesh>();
  for (size_t i = 0; i + 2 < indices_.size(); i += 3) {
    auto v = [&](size_t k) {
      const Vector3& p = vertices_[static_cast<size_t>(indices_[i + k])];
      return btVector3(p.x, p.y, p.z);
    };
    // The corner positions are copied, so the finished shape does not depend on vertices_ when
    // SetMesh later replaces them.
    mesh->addTriangle(v(0), v(1), v(2));
  }
  auto* shape = new OwnedMeshShape(std::move(mesh));
  shape->setLocalScaling(btVector3(std::fabs(scale.x), std::fabs(scale.y), std::fabs(scale.z)));
  return shape;
}

}  // namespace ts
