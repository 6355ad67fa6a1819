#pragma once
// "Garage": the page where tanks are looked at, bought with cards (gems for the cards
// missing) and raised a level with cards and gold. A horizontal list shows every tank in
// garage order; the selected one turns on a turntable; the panel beside it shows its
// health and power, what the next level adds, its rarity, its two active skills and its
// passive skills, and one button that buys or upgrades it.
//
// Every spending click checks the price again when it is pressed: a button drawn as
// pressable a moment ago (or pressed by a script or a key while stale) never drives a
// balance below zero.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/color.h"
#include "platform/engine.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/scroll_rect.h"
#include "platform/ui/selectable.h"
#include "profile/profile_views.h"
#include "profile/save_records.h"
#include "profile/tank_info.h"

namespace ts {

struct HeroTemplates;
struct SkillLibrary;
class ButtonTankCell;
class Garage;

/// What the garage shows of an active skill (from the skill content).
struct SkillView {
  std::string name;  // "RepairSkill"
  std::string title, description, icon, iconLarge;
};

/// A small icon widget that shows a tank's active skill; clicking it opens the pop-up.
class ButtonWithSkill : public Behaviour<ButtonWithSkill> {
 public:
  SkillView skill;
  bool hasSkill = false;
  Ref<Image> img;     // the widget's own picture
  Ref<Text> label;    // the skill's title under it
  void Awake() override;
  void SetSkill(const SkillView* value);
  const SkillView* GetSkill() const { return hasSkill ? &skill : nullptr; }
};

class ButtonPassiveSkillCell : public Behaviour<ButtonPassiveSkillCell> {
 public:
  PassiveSkill skill;
  Ref<Image> imageIcon;
  Ref<Text> label;
  Ref<Garage> garage;
  void SetPassiveSkill(const PassiveSkill& s, int tankLevel);
  void RefreshView(int tankLevel);
  void Click();
};

class PassiveSkillsPanel : public Behaviour<PassiveSkillsPanel> {
 public:
  std::function<ButtonPassiveSkillCell*(Transform& parent)> cellPrefab;
  std::vector<Ref<ButtonPassiveSkillCell>> cells;
  /// Passive cells of unknown ids are skipped; the i-th cell sits at x = -137 (odd i) or
  /// -47 (even i), y = (i / 2) * 90 + 40 from the panel's bottom-right corner.
  void SetPassiveSkills(const std::vector<PassiveSkillInfo>& skills, int tankLevel);
  void Clear();
  ButtonPassiveSkillCell* AddCell(const std::string& idSkill, int tankLevel);
};

/// The pressable look shared by the upgrade and buy buttons.
namespace GarageLook {
inline constexpr Color kActiveLabel{246.0f / 255.0f, 238.0f / 255.0f, 111.0f / 255.0f, 1};
inline constexpr Color kPassiveLabel{97.0f / 255.0f, 115.0f / 255.0f, 129.0f / 255.0f, 1};
inline constexpr Color kShortPrice{0.95f, 0.25f, 0.2f, 1};  // a price the player cannot pay
}  // namespace GarageLook

class ButtonUpgradeTank : public Behaviour<ButtonUpgradeTank> {
 public:
  std::string activeSprite = "rounded", passiveSprite = "rounded";
  Ref<Image> background, imageArrowUp;
  Ref<Text> textUpgrade, textUpgradePrice;
  Ref<GameObject> shineGO;
  Ref<Button> btn;
  int32_t price = 0;
  int32_t countCardsForUpgrade = 0;
  std::string selectedTankId;
  bool isActive = false;

  void RefreshUpgradePrice(const TankSavedData& tankData, const TankInfo& tankInfo);
  void SetIsActive(bool value);
  /// Pays and raises the level; false (nothing spent) when the tank cannot be upgraded
  /// now, whatever the button last showed.
  bool Click();
};

class ButtonBuyTank : public Behaviour<ButtonBuyTank> {
 public:
  std::string activeSprite = "rounded", passiveSprite = "rounded";
  Ref<Image> background;
  Ref<Text> text1, textBuyPrice, textUnlock;
  Ref<GameObject> shineGO;
  Ref<Button> btn;
  std::string selectedTankId;
  int32_t countCardsForUpgrade = 0;   // the cards needed to buy
  int32_t countCardsInInventory = 0;
  int32_t priceCardInGems = 0;
  bool isActive = false;

  void RefreshBuyPrice(const TankSavedData& tankData, const TankInfo& tankInfo);
  void SetIsActive(bool value);
  /// Buys the tank (cards, gems for the missing ones); false when it cannot be paid now.
  bool Click();
};

class GarageTanksScroll : public Behaviour<GarageTanksScroll>, public GarageTankListView {
 public:
  std::function<ButtonTankCell*(Transform& content)> prefabTankCell;
  float startBorder = 30;
  float spaceBetweenCells = 30;
  float slideSpeed = 3000;  // canvas units per second towards a cell's slot
  std::vector<Ref<RectTransform>> cells;  // in garage order
  Ref<Transform> viewTankContainer;
  Ref<GameObject> tankPreviewObject;
  Ref<ScrollRect> scrollRect;
  const HeroTemplates* heroes = nullptr;

  void Start() override;
  void Update() override;
  void AddedCells(int indexSelected);
  void SelectedCell(ButtonTankCell* cell);
  void SortCells() override;
  void RefreshSelectedCell();
  /// Slot x of each cell in list order and the content width.
  std::vector<float> Slots(float* contentWidth) const;
  ButtonTankCell* SelectedCellComponent() const;

 private:
  bool built_ = false;
};

class ButtonTankCell : public Behaviour<ButtonTankCell> {
 public:
  Ref<RectTransform> rt;
  bool isSelected = false;
  Ref<GameObject> selectedObj;
  TankSavedData tankData;
  Ref<Image> iconImage, lockImage;
  Ref<Text> textName, textLevel, textCards, textNeedCards;
  Ref<Image> imageStar1, imageStar2, imageStar3, imageStar4;
  Ref<Image> cardsBar;
  Ref<GarageTanksScroll> tanksScroll;
  float scaleSelected = 1.15f, scaleNormal = 1;
  float scaleDuration = 0.1f;

  void SetTankData(const TankSavedData& data);
  void RefreshView();
  void SetSelected(bool value);
  void Click();
  void SetRarity(Rarity rarity);
  const TankSavedData& GetTankData() const { return tankData; }
  bool IsSelected() const { return isSelected; }
  Sequence ScaleTo(float target);
};

class Garage : public Behaviour<Garage>, public GarageScreenView {
 public:
  static inline EngineSlot<Garage> instance;

  float maxHealthAllTanks = 0, maxPowerAllTanks = 0;
  Ref<Text> textTitleRarity;
  Ref<GameObject> imageUpHealth, imageUpPower;
  Ref<Text> textHealthIncrease, textPowerIncrease, textHealth, textPower;
  Ref<Image> imageBarHealth, imageBarPower;
  Ref<Text> textLevel, textName;
  Ref<GameObject> levelUpPS;
  Ref<ButtonWithSkill> buttonActiveSkill1, buttonActiveSkill2;
  Ref<PassiveSkillsPanel> passiveSkillsPanel;
  Ref<ButtonUpgradeTank> buttonUpgrade;
  Ref<ButtonBuyTank> buttonBuyTank;
  Ref<GameObject> popUpGameObject;
  Ref<Text> imageIcon, textTitle, textType, textDescription, textLevelOpened;
  Ref<GarageTanksScroll> tanksScroll;
  /// The skill texts of the content, by skill name (none: the name alone).
  std::shared_ptr<const SkillLibrary> skills;
  const ButtonWithSkill* selectedActiveSkill = nullptr;
  std::string selectedPassiveSkill;  // id, "" for none
  /// Upgrades and purchases made on this page (the loop bot's summary reads the total).
  static inline EngineValue<int> upgradesMade{0};

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

  void RefreshParams() override;
  /// True when a level was bought.
  bool ClickUpgrade();
  bool ClickBuy();
  void ClickBack();
  void ClickSkill(ButtonWithSkill* button);
  void ClickSkill(const PassiveSkill& passiveSkill);
  void ShowPopup();
  void HidePopup();
  void DisablePS();
  void ClickNecessary() {}
  /// The skill's texts from the content; a name the content lacks shows as itself.
  SkillView FindSkill(const std::string& name) const;

  static constexpr MethodEntry<Garage> kMethods[] = {{"DisablePS", &Garage::DisablePS}};
};

/// Registers "Garage". The tank models come from `heroes`, the skill texts from the skill
/// content of `contentDir` (both kept; `heroes` must outlive the engine).
void RegisterGarageScene(Engine& engine, const HeroTemplates& heroes, std::shared_ptr<const SkillLibrary> skills);

/// A one-shot of a built-in clip ("coin", "click", "pickup") from a source on `go`.
void PlayMenuSound(GameObject& go, const std::string& clip, float volume = 1);

}  // namespace ts
