#pragma once
// Cameras that follow the hero, and two small components that keep objects upright.
// The battle rig moves in unscaled time, so it keeps following in slow time and while
// the battle is paused.
#include "platform/engine.h"

namespace ts {

/// The battle camera rig: follows the hero with a critically damped spring and can lean
/// towards the hero's target. The camera itself is a child of the rig.
class CameraFollow : public Behaviour<CameraFollow> {
 public:
  Ref<Transform> playerToFollowTransform;
  bool useAimOffset = false;
  float m_DampTime = 0.2f;
  Vector3 followPoint;
  Vector3 moveVelocity;

  void Start() override;
  void LateUpdate() override;

 private:
  Sequence WaitForHero();
};

/// Follows a target at a fixed offset inside bounds (menus and template previews).
class FollowCamera : public Behaviour<FollowCamera> {
 public:
  Ref<Transform> target;
  float bLeft = 0, bRight = 0, bTop = 0, bBottom = 0;
  Vector3 offsetPosition, needCamera, currentCamera;

  void Start() override;
  void LateUpdate() override;

 protected:
  virtual Vector3 StartOffset() const { return Vector3(22.8f, 50.8f, 0); }
};

class FollowCameraTemplate : public Behaviour<FollowCameraTemplate, FollowCamera> {
 protected:
  Vector3 StartOffset() const override { return Vector3(22.8f, 0, 0); }
};

/// Keeps its world yaw fixed under a turning parent.
class NoRotatable : public Behaviour<NoRotatable> {
 public:
  void Update() override;
};

/// Keeps its world rotation at identity.
class ResetRotation : public Behaviour<ResetRotation> {
 public:
  void Update() override;
};

}  // namespace ts
