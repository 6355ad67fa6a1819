#pragma once
// A short-lived effect object: impact sparks, blasts, smoke. It removes itself `delay` +
// `duration` seconds after it appears (3.05 s by default). Its collider, when it has
// one, tells every solid collider it touches whose object implements ExplosionListener
// the explosion's damage after `delay`, and is switched off 0.4 s after that touch.
#include "platform/engine.h"
#include "platform/physics/collider.h"

namespace ts {

/// Implemented by objects that want to know about explosions touching them.
class ExplosionListener {
 public:
  virtual ~ExplosionListener() = default;
  virtual void ExplosionDamage(int damage) = 0;
};

class Explosion : public Behaviour<Explosion> {
 public:
  int damage = 10;
  float duration = 3;   // seconds after `delay` until the object is destroyed
  float delay = 0.05f;
  Ref<Collider> collider;
  static constexpr float kColliderOffAfter = 0.4f;

  void Start() override;
  void OnTriggerEnter(Collider& other) override;

 private:
  Sequence Expire();
  Sequence TellListener(Ref<Component> listener);
};

}  // namespace ts
