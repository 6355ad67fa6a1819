#pragma once
// Colliders: the shapes physics sees. A collider belongs to the nearest enabled Rigidbody
// on its own object or up the hierarchy (it then moves with that body, its pose relative
// to the body fixed by the transforms) or, with none, is static: it stays where its
// transform puts it, and moving that transform moves it from the next step or query.
//
// A collider takes part while it is enabled and its object is active. Its layer is its
// own object's layer, except that the solid (non-trigger) colliders of one body share
// the layer of the body's object. Sizes are in the object's local units; the object's
// lossy scale is applied (absolute values).
//
// Bad values (zero, negative or non-finite sizes, a non-finite centre) are refused with
// an error logged; the collider keeps its previous value.
#include <cstdint>
#include <vector>

#include "platform/component.h"
#include "platform/vector.h"

class btCollisionShape;

namespace ts {
namespace detail {
struct WorldImpl;
}

class Rigidbody;
class PhysicsWorld;

namespace detail {
struct ColliderRuntime;
}

class Collider : public Behaviour<Collider> {
 public:

  bool isTrigger() const { return isTrigger_; }
  /// Triggers report OnTriggerEnter/Exit and never push anything.
  void SetIsTrigger(bool trigger);
  /// Shape centre in the object's local space. [Limit: finite]
  Vector3 center() const { return center_; }
  void SetCenter(Vector3 c);

  /// The body this collider moves with, or nullptr for a static collider.
  Rigidbody* attachedRigidbody() const;

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  const char* typeName() const override { return "Collider"; }

  /// Builds the Bullet shape for the given lossy scale (absolute values). nullptr when the
  /// collider has nothing to show (an empty mesh).
  virtual btCollisionShape* CreateShape(Vector3 scale) const = 0;
  /// Mesh colliders cannot move with a dynamic body.
  virtual bool staticOnly() const { return false; }

 protected:
  /// Marks the shape for a rebuild before the next step or query.
  void ShapeChanged();
  /// Logs "<Type> on '<object>': <what>" as an error.
  void Refuse(const std::string& what) const;

 private:
  friend class PhysicsWorld;
  friend struct detail::WorldImpl;
  bool isTrigger_ = false;
  Vector3 center_;
  // Owned by the physics world while the collider is registered.
  NotCopied<detail::ColliderRuntime*> runtime_;
};

class BoxCollider final : public Behaviour<BoxCollider, Collider> {
 public:
  /// Full edge lengths. [Limit: > 0 on every axis] = (1, 1, 1)
  Vector3 size() const { return size_; }
  void SetSize(Vector3 s);
  btCollisionShape* CreateShape(Vector3 scale) const override;

 private:
  Vector3 size_ = Vector3::one();
};

class SphereCollider final : public Behaviour<SphereCollider, Collider> {
 public:
  /// [Limit: > 0] = 0.5
  float radius() const { return radius_; }
  void SetRadius(float r);
  btCollisionShape* CreateShape(Vector3 scale) const override;

 private:
  float radius_ = 0.5f;
};

class CapsuleCollider final : public Behaviour<CapsuleCollider, Collider> {
 public:
  /// [Limit: > 0] = 0.5
  float radius() const { return radius_; }
  void SetRadius(float r);
  /// Total length including both caps; values below 2 × radius give a sphere.
  /// [Limit: > 0] = 2. May change at run time (the shape is rebuilt).
  float height() const { return height_; }
  void SetHeight(float h);
  /// Axis of the capsule: 0 = X, 1 = Y (default), 2 = Z.
  int direction() const { return direction_; }
  void SetDirection(int axis);
  btCollisionShape* CreateShape(Vector3 scale) const override;

 private:
  float radius_ = 0.5f;
  float height_ = 2.0f;
  int direction_ = 1;
};

/// A triangle mesh, static or on a kinematic body only (on a dynamic body it is left
/// out with an error).
class MeshCollider final : public Behaviour<MeshCollider, Collider> {
 public:
  /// Local-space vertices and triangle indices (three per triangle). Refused when an
  /// index is out of range, the index count is not a multiple of 3, or a vertex is not
  /// finite.
  void SetMesh(std::vector<Vector3> vertices, std::vector<int> indices);
  const std::vector<Vector3>& vertices() const { return vertices_; }
  const std::vector<int>& indices() const { return indices_; }
  btCollisionShape* CreateShape(Vector3 scale) const override;
  bool staticOnly() const override { return true; }

 private:
  std::vector<Vector3> vertices_;
  std::vector<int> indices_;
};

/// One point of a collision contact, seen from the receiving collider.
struct ContactPoint {
  Vector3 point;
  /// Unit normal pointing from the other collider towards this one.
  Vector3 normal;
  /// Negative when the shapes overlap.
  float separation = 0;
  Collider* thisCollider = nullptr;
  Collider* otherCollider = nullptr;
};

/// What OnCollisionEnter/Exit receive. Pointers are valid during the callback only.
struct Collision {
  Collider* collider = nullptr;    // the other collider
  Rigidbody* rigidbody = nullptr;  // the other collider's body, or nullptr (static)
  /// The other body's velocity minus this body's, at the step (zero for statics).
  Vector3 relativeVelocity;
  /// At least one point on enter; empty on exit.
  std::vector<ContactPoint> contacts;

  GameObject& gameObject() const { return collider->gameObject(); }
  Transform& transform() const { return collider->transform(); }
};

}  // namespace ts
