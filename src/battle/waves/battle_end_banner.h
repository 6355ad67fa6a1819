#pragma once
// Stands in for the in-battle menu's win and game-over screens until they exist: it
// records how the battle ended and, in a window, shows a banner across the screen. The
// wave spawner calls ShowWin; the hero's loss is noticed here when the battle session
// reports the hero dead.
#include <string>

#include "platform/engine.h"
#include "platform/ui/graphic.h"

namespace ts {

class BattleEndBanner : public Behaviour<BattleEndBanner> {
 public:
  enum class Outcome { None, Win, Lose };

  static BattleEndBanner* instance;
  Outcome outcome = Outcome::None;
  /// Game time at which the battle ended.
  float endTime = 0;
  /// The text of the banner; no banner without it (headless runs).
  Ref<Text> bannerText;

  void Awake() override;
  void OnDestroy() override;
  void Update() override;

  void ShowWin();
  void ShowGameOver();

 private:
  void Show(Outcome o, const std::string& text);
  bool sawHero_ = false;
};

/// The banner's object, with a hidden text across the middle of the screen.
BattleEndBanner* BuildBattleEndBanner(Engine& engine);

}  // namespace ts
