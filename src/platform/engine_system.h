#pragma once
// Seam through which physics, navigation, input, rendering and audio plug into the tick.
// Each hook runs at its place in the tick order documented on Engine::Tick.
#include <cstdint>

namespace ts {

class Engine;
class GameObject;
class Component;

class EngineSystem {
 public:
  virtual ~EngineSystem() = default;
  /// Start of the frame: input is read and pointer events are dispatched here.
  virtual void BeginFrame(Engine&) {}
  /// Inside each fixed step, after FixedUpdate and the sequences waiting for a physics
  /// step: the physics step itself and its contact callbacks.
  virtual void PhysicsStep(Engine&, float /*dt*/) {}
  /// After each fixed step (for example to record poses for interpolation).
  virtual void AfterFixedStep(Engine&) {}
  /// After LateUpdate and the end-of-frame destruction.
  virtual void Render(Engine&, float /*interpolation*/) {}
  virtual void EndFrame(Engine&) {}
  /// An object is about to be freed (its components' OnDestroy has run).
  virtual void OnObjectDestroyed(Engine&, GameObject&) {}
  /// A component may have started or stopped being live (enabled, on an object active
  /// in the hierarchy, not being destroyed): it was added, enabled or disabled, its
  /// object was activated or deactivated, or it is about to be removed on its own. Also
  /// sent when nothing changed, so a system reads the component's state rather than
  /// counting calls. Components of a destroyed object are covered by OnObjectDestroyed.
  virtual void OnComponentLiveChanged(Engine&, Component&) {}
  virtual void OnLayerChanged(Engine&, GameObject&, int /*oldLayer*/) {}
  /// Higher runs first within a hook.
  virtual int order() const { return 0; }
};

}  // namespace ts
