#pragma once
// "MainMenu": the page between battles. Its main panel shows the tank and the battle
// button; the pre-battle panel picks the level and the tank and starts the battle.
#include <string>

#include "platform/engine.h"
#include "platform/ui/graphic.h"
#include "platform/ui/selectable.h"
#include "profile/tank_info.h"

namespace ts {

struct LevelWaves;

struct HeroTemplates;
struct LevelScenes;
class PregameLevelsScroll;
class PregameTanksScroll;
class ChestLoot;
class FreeChestWithTimer;

class PreGameMenu : public Behaviour<PreGameMenu> {
 public:
  Ref<PregameLevelsScroll> levelsScroll;
  void Show();
  void Hide();
};

class NewMainMenu : public Behaviour<NewMainMenu> {
 public:
  static inline EngineSlot<NewMainMenu> instance;

  Ref<GameObject> mainPanel;
  Ref<PreGameMenu> preGamePanel;
  Ref<GameObject> preGameBustersPanel;  // one-battle boosters for rewarded videos
  Ref<GameObject> debugWavesPanel;
  Ref<PregameLevelsScroll> pregameLevelsScroll;
  /// The tank list is built with the page (it picks the tank the turntable shows).
  Ref<PregameTanksScroll> pregameTanksScroll;
  Ref<GameObject> chestLoot;            // the panel of the free chests' loot view
  Ref<ChestLoot> chestLootView;         // the view in it
  Ref<FreeChestWithTimer> smallChest, bigChest;
  /// The main panel's line about the level the battle button plays.
  Ref<Text> textCurrentLevel;
  /// The level scenes, for the arena name beside the level number (none: the number alone).
  const LevelScenes* levelScenes = nullptr;

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

  void OpenGarage();
  void OpenShop();
  void OpenInventory();
  void OpenPreGame();
  void ClosePreGame();
  void OpenPreGameBusters();
  void ClickShowBusters();
  void BackToSelectLevelAndTank();
  void ClickBattle();
  void ShowChestLoot(TypeChest typeChest);
  void HideChestLoot();
  void OpenDebugWaves();
  void CloseDebugWaves();
  /// "InGameMenu" for every level.
  static std::string GetNameMenuInGameScene(const std::string& levelSceneName);

  static constexpr MethodEntry<NewMainMenu> kMethods[] = {
      {"OpenPreGame", &NewMainMenu::OpenPreGame}, {"ClosePreGame", &NewMainMenu::ClosePreGame},
      {"ClickBattle", &NewMainMenu::ClickBattle}};
};

/// Registers "MainMenu": the arena names come from `levelScenes`, the tank list's models from
/// `heroes`. Both are kept by reference and must outlive the engine.
/// `waves`: the levels' enemies (the level cells name the boss levels) and the power-based
/// waves' settings the debug waves panel draws on (none: the panel says so).
void RegisterMainMenuScene(Engine& engine, const LevelScenes& levelScenes, const HeroTemplates& heroes,
                           const LevelWaves* waves = nullptr);

}  // namespace ts
