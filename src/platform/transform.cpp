/*
 * Keeps a local pose per object and derives world values by walking up the parent chain, with
 * nothing cached. World setters convert into the parent's space and end in the local setters,
 * which call Touch. Touch raises this transform's own counter and an engine-wide one, so version()
 * can reveal a move anywhere up the chain. SetParent relinks both the parent pointer and the child
 * lists, then repairs pose and version.
 */
#include "platform/transform.h"

#include <algorithm>

#include "platform/engine.h"
#include "platform/game_object.h"

namespace ts {

void Transform::Touch() {
  ++localVersion_;
  if (GameObject* go = owner_.get()) ++go->engine_->transformChanges_;
}

void Transform::SetLocalPosition(Vector3 p) {
  localPosition_ = p;
  Touch();
}
void Transform::SetLocalRotation(Quaternion q) {
  // Normalized so that rounding errors from repeated Rotate calls do not build up.
  localRotation_ = Quaternion::Normalize(q);
  Touch();
}
void Transform::SetLocalScale(Vector3 s) {
  localScale_ = s;
  Touch();
}

Vector3 Transform::position() const {
  return parent_ ? parent_->TransformPoint(localPosition_) : localPosition_;
}

Quaternion Transform::rotation() const {
  return parent_ ? parent_->rotation() * localRotation_ : localRotation_;
}

void Transform::SetPosition(Vector3 p) {
  SetLocalPosition(parent_ ? parent_->InverseTransformPoint(p) : p);
}

// World rotation is parent * local, so the local part is the parent's inverse times q.
void Transform::SetRotation(Quaternion q) {
  SetLocalRotation(parent_ ? Quaternion::Inverse(parent_->rotation()) * q : q);
}

void Transform::SetPositionAndRotation(Vector3 p, Quaternion q) {
  SetPosition(p);
  SetRotation(q);
}

// Multiplies per axis and ignores rotations between levels: scale 2 under a parent of scale 3
// gives 6.
Vector3 Transform::lossyScale() const {
  Vector3 s = localScale_;
  for (Transform* t = parent_; t; t = t->parent_) s = Vector3::Scale(s, t->localScale_);
  return s;
}

void Transform::SetForward(Vector3 f) {
  if (f.sqrMagnitude() < 1e-12f) return;
  SetRotation(Quaternion::LookRotation(f));
}

// Scales, rotates, then moves, level by level: x = 1 with scale 2, no rotation and local position
// 5 gives 7.
Vector3 Transform::TransformPoint(Vector3 local) const {
  Vector3 p = localRotation_ * Vector3::Scale(local, localScale_) + localPosition_;
  return parent_ ? parent_->TransformPoint(p) : p;
}

// Undoes TransformPoint in reverse, outermost parent first: 7 becomes (7 - 5) / 2 = 1.
Vector3 Transform::InverseTransformPoint(Vector3 world) const {
  Vector3 p = parent_ ? parent_->InverseTransformPoint(world) : world;
  p = Quaternion::Inverse(localRotation_) * (p - localPosition_);
  // An axis scaled to zero cannot be inverted; it yields 0 instead of infinity.
  auto inv = [](float s) { return s != 0 ? 1.0f / s : 0.0f; };
  return {p.x * inv(localScale_.x), p.y * inv(localScale_.y), p.z * inv(localScale_.z)};
}

Vector3 Transform::TransformVector(Vector3 local) const {
  Vector3 v = localRotation_ * Vector3::Scale(local, localScale_);
  return parent_ ? parent_->TransformVector(v) : v;
}

void Transform::Translate(Vector3 delta, bool worldSpace) {
  SetPosition(position() + (worldSpace ? delta : TransformDirection(delta)));
}

void Transform::Rotate(Vector3 eulerDeg, bool worldSpace) {
  Quaternion e = Quaternion::Euler(eulerDeg);
  // Multiplying on the left turns about the world's axes, on the right about the object's own.
  if (worldSpace) SetRotation(e * rotation());
  else SetLocalRotation(localRotation_ * e);
}

void Transform::Rotate(Vector3 axis, float angleDeg, bool worldSpace) {
  Quaternion e = Quaternion::AngleAxis(angleDeg, axis);
  if (worldSpace) SetRotation(e * rotation());
  else SetLocalRotation(localRotation_ * e);
}

void Transform::LookAt(Vector3 worldPoint, Vector3 worldUp) {
  Vector3 d = worldPoint - position();
  if (d.sqrMagnitude() < 1e-12f) return;
  SetRotation(Quaternion::LookRotation(d, worldUp));
}

void Transform::SetParent(Transform* newParent, bool worldPositionStays) {
  if (newParent == parent_) return;
  assert(newParent != this && (!newParent || !newParent->IsChildOf(*this)) &&
         "SetParent would make a cycle: a transform cannot be parented under itself or its children");
  GameObject& go = gameObject();
  bool wasActive = go.activeInHierarchy();
  uint64_t oldVersion = version();
  // The world pose must be read before the links change, since it is computed through the old
  // parent.
  Vector3 wp = position();
  Quaternion wr = rotation();
  Vector3 ws = lossyScale();
  if (parent_) {
    auto& sib = parent_->children_;
    sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
  }
  parent_ = newParent;
  if (parent_) parent_->children_.push_back(this);
  go.ParentChanged();
  if (worldPositionStays) {
    if (parent_) {
      Vector3 ps = parent_->lossyScale();
      auto div = [](float a, float b) { return b != 0 ? a / b : 0.0f; };
      // World scale 6 under a parent of scale 3 becomes local scale 2; a zero parent axis gives 0.
      localScale_ = {div(ws.x, ps.x), div(ws.y, ps.y), div(ws.z, ps.z)};
    } else {
      localScale_ = ws;
    }
    SetRotation(wr);
    SetPosition(wp);
  }
  // version() sums the chain, so a new parent with low counters could bring back an old value. Own
  // counter 1 under a parent at 5 reads 6; detached without keeping the pose, it becomes 1 + 6 + 1
  // = 8.
  localVersion_ += oldVersion + 1;  // stays above every value seen before the move
  ++go.engine_->transformChanges_;
  go.ActivationMaybeChanged(wasActive);
}

Transform* Transform::root() {
  Transform* t = this;
  while (t->parent_) t = t->parent_;
  return t;
}

// Descends one name per pass; the first child with a matching name wins, and a missing name or an
// empty path gives nullptr.
Transform* Transform::Find(std::string_view path) const {
  const Transform* cur = this;
  while (!path.empty()) {
    size_t slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    const Transform* next = nullptr;
    for (Transform* c : cur->children_)
      if (c->gameObject().name == part) {
        next = c;
        break;
      }
    if (!next) return nullptr;
    cur = next;
    // Without this break, npos + 1 would wrap to 0 and the last name would be searched again one
    // level deeper.
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  return cur == this ? nullptr : const_cast<Transform*>(cur);
}

// Counts a transform as a child of itself, which lets SetParent's cycle check cover the whole
// chain.
bool Transform::IsChildOf(const Transform& other) const {
  for (const Transform* t = this; t; t = t->parent_)
    if (t == &other) return true;
  return false;
}

int Transform::GetSiblingIndex() const {
  if (!parent_) return 0;
  auto& s = parent_->children_;
  return static_cast<int>(std::find(s.begin(), s.end(), this) - s.begin());
}

void Transform::SetAsLastSibling() {
  if (!parent_) return;
  auto& s = parent_->children_;
  s.erase(std::remove(s.begin(), s.end(), this), s.end());
  s.push_back(this);
}

void Transform::SetAsFirstSibling() {
  if (!parent_) return;
  auto& s = parent_->children_;
  s.erase(std::remove(s.begin(), s.end(), this), s.end());
  s.insert(s.begin(), this);
}

uint64_t Transform::version() const {
  uint64_t v = 0;
  for (const Transform* t = this; t; t = t->parent_) v += t->localVersion_;
  return v;
}

}  // namespace ts
