/*
 * Gates the engine's frame and physics callbacks on the session's pause flag, and freezes a rigid
 * body by making it kinematic while its velocity is kept aside.
 */
#include "battle/core/base_game_element.h"

#include "battle/core/game_manager.h"

namespace ts {

namespace {
// Without a session nothing counts as paused, so elements still run.
bool BattleRunning() { return !GameManager::instance || !GameManager::instance->isPauseGame; }
}  // namespace

void BaseGameElement::Awake() { rigBody = gameObject().GetComponent<Rigidbody>(); }

void BaseGameElement::Update() {
  if (BattleRunning()) UpdateFrame();
}

void BaseGameElement::FixedUpdate() {
  if (BattleRunning()) FixedUpdateFrame();
}

void BaseGameElement::OnPause() {
  if (!rigBody) return;
  prePauseVel = rigBody->velocity();
  rigBody->SetIsKinematic(true);
}

void BaseGameElement::OnResume() {
  if (!rigBody) return;
  rigBody->SetIsKinematic(false);
  rigBody->SetVelocity(prePauseVel);
}

}  // namespace ts
