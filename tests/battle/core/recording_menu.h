#pragma once
// Stands in for the in-battle menu: notes what the battle asked of it.
#include "battle/core/battle_menu.h"

namespace ts::testing {

class RecordingMenu final : public BattleMenu {
 public:
  int wins = 0, gameOvers = 0;
  int shownCount = -1;  // the last enemy count shown

  RecordingMenu() { instance = this; }
  ~RecordingMenu() {
    if (instance == this) instance = nullptr;
  }
  RecordingMenu(const RecordingMenu&) = delete;
  RecordingMenu& operator=(const RecordingMenu&) = delete;

  void ShowWin() override { ++wins; }
  void ShowGameOver() override { ++gameOvers; }
  void SetTextCountEnemies(int value) override { shownCount = value; }
  bool BattleOver() const override { return wins + gameOvers > 0; }
};

}  // namespace ts::testing
