#pragma once
// Simple procedural animation driven the way the game drives it: triggers fire short
// clips ("Shoot", "Hit", "Show", "Hide", "Open", ...) and float parameters scale
// continuous motions ("Speed" spinning wheels, bobbing). Clips move a target transform
// (the animator's own object by default) away from its rest pose and back.
#include <map>
#include <string>
#include <vector>

#include "platform/component.h"
#include "platform/object.h"
#include "platform/quaternion.h"
#include "platform/vector.h"

namespace ts {

struct AnimatorClip {
  std::string trigger;
  float duration = 0.25f;                  // [Limit: > 0] seconds
  Vector3 offset;                          // peak local position offset
  Vector3 rotation;                        // peak local Euler offset, degrees
  Vector3 scale = Vector3::one();          // peak local scale factor
  /// Ends at the peak and stays there (e.g. "Hide" shrinking to zero) instead of
  /// returning to rest; a later clip of the same target takes over from there.
  bool hold = false;
};

struct AnimatorMotion {
  std::string parameter;                   // float parameter scaling the motion
  Vector3 rotationPerSecond;               // degrees per second per unit of the parameter
  Vector3 bobOffset;                       // peak offset of a sine bob
  float bobFrequency = 0;                  // Hz per unit of the parameter
};

class Animator : public Behaviour<Animator> {
 public:
  std::vector<AnimatorClip> clips;
  std::vector<AnimatorMotion> motions;
  Ref<Transform> target;                   // null: this object
  float speed = 1;

  void SetTrigger(const std::string& name);
  void ResetTrigger(const std::string& name);
  bool IsPlaying(const std::string& trigger) const;
  void SetFloat(const std::string& name, float value) { floats_[name] = value; }
  float GetFloat(const std::string& name) const;
  /// Triggers fired with no clip of that name are ignored, as an empty state would be.
  const std::string& currentClip() const { return current_; }

  void Start() override;
  void LateUpdate() override;
  const char* typeName() const override { return "Animator"; }

 private:
  Transform& Target() const;
  std::map<std::string, float> floats_;
  std::string current_;
  float clipTime_ = 0;
  bool hasRest_ = false;
  Vector3 restPosition_, restScale_ = Vector3::one();
  Quaternion restRotation_;
  Vector3 held_[3] = {Vector3::zero(), Vector3::zero(), Vector3::one()};
  float motionTime_ = 0;
  Vector3 spin_;
};

}  // namespace ts
