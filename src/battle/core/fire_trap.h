#pragma once
// A fire trap placed in a level: forever pause (no flames), warning (the root flame alone,
// harmless), burn (all the flames and the trigger volume on). A tank of either side that
// touches the volume while it burns catches fire; a tank already burning only burns
// longer. A tank already standing in the volume when the burn starts catches fire too:
// switching the volume on reports everything inside it as entering.
#include "platform/engine.h"

namespace ts {

class BoxCollider;
class Collider;
class ParticleSystem;

class FireTrap : public Behaviour<FireTrap> {
 public:
  enum class Phase { pause, warning, burn };

  float duration = 3;  // seconds the flames burn
  float warning = 1.2f;
  float pause = 4;
  float dotDuration = 3, dotInterval = 0.5f;
  int dotDps = 6;
  Ref<BoxCollider> m_col;
  Ref<ParticleSystem> firePS;

  Phase phase = Phase::pause;
  /// Burns given (including extensions of a running burn), for tests and reports.
  int burnsGiven = 0;

  void Start() override;
  void OnTriggerEnter(Collider& other) override;
  bool IsBurning() const { return phase == Phase::burn; }

 private:
  Sequence TrapCycle();
};

}  // namespace ts
