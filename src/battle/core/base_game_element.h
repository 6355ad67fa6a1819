#pragma once
// The pausable element: the engine's per-frame and per-physics-step callbacks reach a
// subclass (UpdateFrame / FixedUpdateFrame) only while the battle is not paused.
// Subclasses that override Awake call BaseGameElement::Awake first.
#include "platform/engine.h"
#include "platform/physics/rigidbody.h"

namespace ts {

class BaseGameElement : public Behaviour<BaseGameElement> {
 public:
  /// The rigid body on the same object, looked up on creation.
  Ref<Rigidbody> rigBody;
  /// Velocity remembered by OnPause.
  Vector3 prePauseVel;

  void Awake() override;
  void Update() override;
  void FixedUpdate() override;

  virtual void UpdateFrame() {}
  virtual void FixedUpdateFrame() {}
  /// For element-level pauses; the battle's own pause relies on the time scale instead.
  virtual void OnPause();
  virtual void OnResume();
};

}  // namespace ts
