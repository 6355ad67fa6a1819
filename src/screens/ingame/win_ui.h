#pragma once
// The win screen: the battle's numbers, the battle chests that dropped (each a button
// that opens all shown chests at once into gold, gems and cards), and the ways on: the
// next level or the main menu.
#include <vector>

#include "platform/audio/audio_clip.h"
#include "platform/engine.h"
#include "platform/sequence.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/widget_animator.h"

namespace ts {

class ChestLoot;
class ButtonChest;

class WinUI : public Behaviour<WinUI> {
 public:
  Ref<GameObject> stats, statsButton, chestsContentObject;
  /// The chest slots; each holds a ButtonChest in its children.
  Ref<GameObject> buttonChest1, buttonChest2, buttonChest3;
  Ref<ChestLoot> chestLoot;
  Ref<Text> damageText, timeText, killedEnemiesText;
  /// The line over the chests: how to open them, or that none dropped.
  Ref<Text> chestsHint;

  // --- handed over by the menu when the battle is won
  /// The profile's level index the battle's chests are stored at (the won level's).
  int chestLevelIndex = 0;
  /// The battle's kills and time when it ended: the spawner's own count is reset by the
  /// win before this panel's first frame shows them.
  int killedEnemies = 0;
  float timeSpent = 0;

  void Start() override;
  /// The back key (escape, the gamepad's "b") leads to the menu; the chests not opened
  /// stay in the inventory.
  void Update() override;

  void ShowStats();
  /// Shows the chest slots of the dropped chests (and the extra chest of the booster)
  /// and adds them to the inventory as "Drop" chests.
  void RefreshChestsButtons();
  void ShowChestsContent();
  void ClickNextLevel();
  void ClickMenu();

  /// Whether the loot view's doubling was taken on this screen (no interstitial then).
  bool Rewarded() const;

  static constexpr MethodEntry<WinUI> kMethods[] = {
      {"ClickNextLevel", &WinUI::ClickNextLevel},
      {"ClickMenu", &WinUI::ClickMenu},
  };
};

/// One chest of the win screen. Opening one opens every other shown chest with it.
class ButtonChest : public Behaviour<ButtonChest> {
 public:
  /// Fired "Open" when the chest opens.
  Ref<WidgetAnimator> animator;
  /// The burst shown over the chest as it opens (switched on).
  Ref<GameObject> ps;
  /// The chest picture; it shrinks away after the opening.
  Ref<RectTransform> rTrans;
  std::vector<Ref<ButtonChest>> otherChests;
  bool isOpen = false;
  /// The screen whose loot view shows the content.
  Ref<WinUI> winUI;
  std::shared_ptr<const AudioClip> chestSound;

  void Click();
  void OpenAnim();
  /// Shown: the chest's slot (the button's parent) is on screen.
  bool IsShown() const;

  static constexpr MethodEntry<ButtonChest> kMethods[] = {{"Click", &ButtonChest::Click}};

 private:
  Sequence Shrink();
};

/// "hh:mm:ss" of a battle time, rounded up to whole seconds (61.2 s gives "00:01:02").
std::string FormatBattleTime(float seconds);

}  // namespace ts
