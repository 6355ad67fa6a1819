#pragma once
// Position, rotation and scale of a game object, relative to its parent. World values are
// computed through the parent chain on request.
#include <string_view>
#include <vector>

#include "platform/component.h"
#include "platform/quaternion.h"
#include "platform/vector.h"

namespace ts {

class Transform final : public Component {
 public:
  // Created by the engine with every object, never added or copied as a component.
  using BehaviourSelf = Transform;

  Transform() = default;

  Vector3 localPosition() const { return localPosition_; }
  Quaternion localRotation() const { return localRotation_; }
  Vector3 localScale() const { return localScale_; }
  void SetLocalPosition(Vector3 p);
  void SetLocalRotation(Quaternion q);
  void SetLocalScale(Vector3 s);
  Vector3 localEulerAngles() const { return localRotation_.eulerAngles(); }
  void SetLocalEulerAngles(Vector3 e) { SetLocalRotation(Quaternion::Euler(e)); }

  Vector3 position() const;
  Quaternion rotation() const;
  void SetPosition(Vector3 p);
  void SetRotation(Quaternion q);
  void SetPositionAndRotation(Vector3 p, Quaternion q);
  Vector3 eulerAngles() const { return rotation().eulerAngles(); }
  void SetEulerAngles(Vector3 e) { SetRotation(Quaternion::Euler(e)); }
  /// Product of the scales up the chain (exact for uniform scales).
  Vector3 lossyScale() const;

  Vector3 forward() const { return rotation() * Vector3::forward(); }
  Vector3 right() const { return rotation() * Vector3::right(); }
  Vector3 up() const { return rotation() * Vector3::up(); }
  /// Turns the object so that +Z points along `f` (ignored when zero).
  void SetForward(Vector3 f);

  Vector3 TransformPoint(Vector3 local) const;
  Vector3 InverseTransformPoint(Vector3 world) const;
  Vector3 TransformDirection(Vector3 local) const { return rotation() * local; }
  Vector3 InverseTransformDirection(Vector3 world) const { return Quaternion::Inverse(rotation()) * world; }
  Vector3 TransformVector(Vector3 local) const;

  /// Moves by `delta`, in world space (default) or along the object's own axes.
  void Translate(Vector3 delta, bool worldSpace = false);
  /// Rotates by Euler angles, about the object's own axes (default) or the world's.
  void Rotate(Vector3 eulerDeg, bool worldSpace = false);
  void Rotate(Vector3 axis, float angleDeg, bool worldSpace = false);
  void LookAt(Vector3 worldPoint, Vector3 worldUp = Vector3::up());
  void LookAt(const Transform& target, Vector3 worldUp = Vector3::up()) { LookAt(target.position(), worldUp); }

  Transform* parent() const { return parent_; }
  /// Re-parents; with worldPositionStays the world pose is kept. nullptr makes it a root.
  void SetParent(Transform* newParent, bool worldPositionStays = true);
  Transform* root();
  int childCount() const { return static_cast<int>(children_.size()); }
  Transform* GetChild(int i) const { return children_.at(static_cast<size_t>(i)); }
  const std::vector<Transform*>& children() const { return children_; }
  /// Direct child by name, or a path "a/b/c" of names.
  Transform* Find(std::string_view path) const;
  bool IsChildOf(const Transform& other) const;
  int GetSiblingIndex() const;
  void SetAsLastSibling();
  void SetAsFirstSibling();

  /// Increases whenever this transform or one of its ancestors changes (physics and the
  /// renderer use it to notice moves).
  uint64_t version() const;

  const char* typeName() const override { return "Transform"; }

 private:
  friend class Engine;
  friend class GameObject;
  void Touch();

  Vector3 localPosition_;
  Quaternion localRotation_;
  Vector3 localScale_ = Vector3::one();
  Transform* parent_ = nullptr;
  std::vector<Transform*> children_;
  uint64_t localVersion_ = 1;
};

}  // namespace ts

#include "platform/game_object.h"
