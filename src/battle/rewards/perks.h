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
#include "platform/ui/rect_transform.h"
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
  /// Seconds (unscaled) after the window opens in which a pointer press on its buttons
  /// counts for nothing: the window opens by itself mid-fight, and a press already on its
  /// way was meant for what lay there before (a skill button, the battlefield).
  static constexpr float kPressGrace = 0.45f;
  /// The band along the bottom edge kept for the battle's controls (canvas units of a
  /// 720-unit-high screen): the cards stay above it.
  static constexpr float kControlsBand = 350;
  /// The controls' corner at the bottom right (skill buttons), canvas units from the right
  /// edge: the close button keeps left of it.
  static constexpr float kControlsCornerWidth = 405;
  static constexpr Vector2 kCardSize{290, 262};
  static constexpr float kCardPitch = 310;
  static constexpr Vector2 kCloseSize{260, 64};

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
  /// "LATER": centred under the cards, moved left where the screen is too narrow for it
  /// to stay clear of the skill buttons.
  Ref<RectTransform> closeButton;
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
  /// Places the close button for the current screen width.
  void LayoutWindow();

  bool IsWindowOpen() const { return upgradePanel && upgradePanel->activeSelf(); }
  /// Within kPressGrace of the window opening.
  bool InPressGrace() const;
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
  float openedAt_ = -1e9f;
};

/// On the perk window's buttons: remembers whether the pointer press now under way began
/// within the window's press grace; such a press does not click. Presses by name (the
/// test driver, scripts) and keys are not held back.
class PerkPressGuard : public Behaviour<PerkPressGuard> {
 public:
  Ref<LevelUpButton> window;
  void OnPointerDown(const PointerEventData& data) override;
  /// Whether the click now coming belongs to a press that began too early (read once).
  bool TakeEarly();

 private:
  bool early_ = false;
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
