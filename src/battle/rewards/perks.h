#pragma once
// Experience, the in-battle level and the perks it pays for.
//
// HeroExperience is the experience half of the hero's display: it adds up experience,
// turns it into a level along the authored steps, fills the level bar and tells the
// level button how many levels were gained. PerksManager keeps the perk table of this
// battle with the options already taken and draws the offer of the perk window.
// LevelUpButton is the level button and the perk window: it counts the upgrades not yet
// spent, pauses the battle while the window is open and applies the chosen perk's next
// option to the hero's numbers. Nothing here outlives the battle scene.
#include <memory>
#include <string>
#include <vector>

#include "battle/rewards/rewards_content.h"
#include "battle/core/battle_events.h"
#include "platform/engine.h"
#include "platform/ui/graphic.h"
#include "platform/ui/selectable.h"

namespace ts {

class AudioClip;
class BonusBurst;

struct PerkOption {
  std::string name;
  std::string description;
  float value = 0;  // the perk's total at this option
  bool isActive = false;
};

struct PerkInfo {
  std::string name;  // the key the hero's numbers understand
  std::vector<PerkOption> options;
  std::string icon;  // the icon sprite, drawn over a badge of `iconColor`
  Color iconColor = Color::white();
  bool HasOptionLeft() const;
};

class HeroExperience : public Behaviour<HeroExperience> {
 public:
  static inline EngineSlot<HeroExperience> instance;

  int currentExp = 0;
  int currentLevel = 1;
  std::vector<int> expsPlus;
  Ref<Text> levelText;
  Ref<Image> percentageLevelBar;
  /// Shown for a moment when a level is gained.
  Ref<GameObject> levelUpFlash;
  float levelUpFlashSeconds = 1.6f;
  /// Played on the hero when a level is gained (a reused BonusBurst), and its sound.
  Ref<BonusBurst> levelUpFX;
  std::shared_ptr<const AudioClip> levelUpSound;
  float levelUpVolume = 1;

  /// Levels gained this battle (for run reports).
  int levelsGained() const { return currentLevel - 1; }

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;
  void AddExp(int value);

  static int LevelForExp(const std::vector<int>& steps, int exp);
  static int ProgressForExp(const std::vector<int>& steps, int exp);

 private:
  EventSubscription kills_;
  float flashUntil_ = -1;
};

class PerksManager : public Behaviour<PerksManager> {
 public:
  static inline EngineSlot<PerksManager> instance;

  std::vector<PerkInfo> perks;
  /// Indices into `perks` of the perks offered now: at most three, all different.
  std::vector<int> perksForNextLevel;
  /// Perks taken this battle (for run reports).
  int perksTaken = 0;

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  void GeneratePerksForNextLevel();
  const std::vector<int>& GetPerksForLevel() const { return perksForNextLevel; }
  /// The offered perk at `index`, or nullptr past the end of the offer.
  const PerkInfo* OfferedPerk(int index) const;
  std::string GetTitlePerk(int index) const;
  std::string GetDescriptionPerk(int index) const;
  std::string GetIconPerk(int index) const;
  /// Takes the next option of the offered perk at `index`; false when there is none.
  bool ActivePerk(int index);

  static std::vector<PerkInfo> FromContent(const std::vector<PerkDef>& defs);

 private:
  const PerkOption* NextOption(int index) const;
};

class LevelUpButton;

class PerkUpgradeButton : public Behaviour<PerkUpgradeButton> {
 public:
  Ref<Image> iconImage;  // the perk's icon glyph
  Ref<Image> iconBadge;  // the round badge behind it, in the perk's colour
  Ref<Text> titleText;
  Ref<Text> descriptionText;
  /// Marks the button the keyboard or gamepad would take.
  Ref<GameObject> highlight;
  int currentIndex = -1;

  void Awake() override;
  /// Shows the offered perk at `index`; past the end of the offer the button is hidden.
  void Refresh(int index);
  void Click();
};

class LevelUpButton : public Behaviour<LevelUpButton> {
 public:
  Ref<GameObject> img1;  // no upgrade to spend
  Ref<GameObject> img2;  // upgrades to spend
  Ref<Text> countUpgradesText;
  Ref<Text> countUpgradesText2;
  /// The badge behind `countUpgradesText`, shown with it.
  Ref<GameObject> countBadge;
  Ref<GameObject> upgradePanel;
  Ref<PerkUpgradeButton> perkUpgradeButton1;
  Ref<PerkUpgradeButton> perkUpgradeButton2;
  Ref<PerkUpgradeButton> perkUpgradeButton3;
  int countAvailableUpgrades = 0;
  /// Which perk button the keyboard and gamepad point at (0..2).
  int selected = 0;

  void Start() override;
  /// The "l" key grants an upgrade (a development aid).
  void Update() override;
  /// Keys and gamepad on the open window, and its pause; run by the window itself
  /// (PerkWindowInput), so they work while a level hides this button.
  void HandleWindowInput();
  void KeepWindowPaused();

  bool IsWindowOpen() const { return upgradePanel && upgradePanel->activeSelf(); }
  void Refresh();
  void ClickOpenUpgradeWindow();
  void ClickUpgradeSpell(int index);
  void ClickCloseUpgradeWindow();
  void AddNewUpgrades(int count);
  /// Levels gained: upgrades to spend and the window opened.
  void GainLevels(int count);

 private:
  void RefreshPerkButtons();
  void RefreshHighlight();
  int OfferSize() const;
};

/// On the perk window: drives it from keys and gamepad while it shows.
class PerkWindowInput : public Behaviour<PerkWindowInput> {
 public:
  Ref<LevelUpButton> button;
  void Update() override {
    if (button) button->HandleWindowInput();
  }
  void LateUpdate() override {
    if (button) button->KeepWindowPaused();
  }
};

/// Builds the level display, the level button and the perk window on a canvas of
/// their own, and the perk catalogue from the content.
void BuildPerkUi(Engine& engine, const RewardsContent& content);

}  // namespace ts
