/*
 * Copies the game manager's pause flag onto `shown`; no manager counts as unpaused.
 */
#include "battle/core/pause_overlay.h"

#include "battle/core/game_manager.h"

namespace ts {

void PauseOverlay::Update() {
  bool paused = GameManager::instance && GameManager::instance->isPauseGame;
  if (shown && shown->activeSelf() != paused) shown->SetActive(paused);
}

}  // namespace ts
