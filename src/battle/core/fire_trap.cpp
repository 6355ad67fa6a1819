/*
 * Runs an endless pause, warning and burn cycle as a sequence, while the trigger callback passes
 * burns to living tanks during the burn phase alone.
 */
#include "battle/core/fire_trap.h"

#include "battle/core/base_tank.h"
#include "platform/log.h"
#include "platform/physics/collider.h"
#include "platform/render/effects.h"

namespace ts {

void FireTrap::Start() { StartSequence("TrapCycle", TrapCycle()); }

Sequence FireTrap::TrapCycle() {
  for (;;) {
    phase = Phase::pause;
    if (m_col) m_col->SetEnabled(false);
    if (firePS) firePS->Stop(true);
    co_await Wait(pause);
    phase = Phase::warning;
    if (firePS) firePS->Play(false);
    co_await Wait(warning);
    // The phase must change before the volume goes on: tanks already inside are then reported as
    // entering, and OnTriggerEnter ignores them in any other phase.
    phase = Phase::burn;
    if (firePS) firePS->Play(true);
    if (m_col) m_col->SetEnabled(true);
    co_await Wait(duration);
  }
}

void FireTrap::OnTriggerEnter(Collider& other) {
  if (phase != Phase::burn || !m_col || !m_col->enabled()) return;
  GameObject& o = other.gameObject();
  if (!o.CompareTag("Enemy") && !o.CompareTag("Hero")) return;
  BaseTank* tank = o.GetComponentInParent<BaseTank>();
  if (!tank || tank->currentHealth <= 0) return;
  Log::Info("FireTrap: " + o.name);
  tank->AddDoT(dotDps, dotDuration, dotInterval);
  ++burnsGiven;
}

}  // namespace ts
