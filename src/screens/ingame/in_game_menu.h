#pragma once
// The in-battle menu: the "InGameMenu" scene, loaded beside every level. It runs the
// pause, shows the enemy counter, and closes the battle with the win screen (`WinUI`)
// or, after the hero's death, the game-over screen (`GameOverUI`). Restart, menu, next
// level and repair leave the battle through the loading screen.
//
// The battle calls it through BattleMenu (battle/core/battle_menu.h): the wave spawner
// calls ShowWin, the hero's death ShowGameOver, the battle session SetTextCountEnemies.
#include <functional>
#include <memory>
#include <string>

#include "battle/core/battle_menu.h"
#include "platform/audio/audio_clip.h"
#include "platform/engine.h"
#include "platform/ui/graphic.h"

namespace ts {

class WinUI;
class GameOverUI;

class MenuInGame : public Behaviour<MenuInGame>, public BattleMenu {
 public:
  static inline EngineSlot<MenuInGame> instance;

  // --- authored (the scene builder fills them)
  /// Buttons of the level scene; shown or hidden by the current level's switches. Found
  /// by name ("ButtonSkill1", "ButtonSkill2", "LevelUpButton") on the first frame when
  /// unset.
  Ref<GameObject> buttonSkill1, buttonSkill2, buttonPerkUpgrade;
  /// The wave progress bar's label: this menu writes the level number into it.
  Ref<Text> waveProgressBarText;
  Ref<GameObject> mainPanel;
  /// The perk window of the level scene ("PerkWindow"), hidden on the first frame.
  Ref<GameObject> upgradePanel;
  Ref<GameObject> pausePanel;
  Ref<GameOverUI> gameOverPanel;
  Ref<WinUI> winPanel1;
  Ref<GameObject> debugParamsPanel;
  Ref<Text> textCountEnemies;
  std::shared_ptr<const AudioClip> winSound, loseSound;
  /// Build the pause (with the debug panel), win and game-over panels. A panel is built
  /// when it is first needed: a battle that never pauses or ends keeps its objects out
  /// of every per-frame walk over the scene. Set by the scene builder; a panel built in
  /// advance (its field set) is used as it is.
  std::function<void(MenuInGame&)> buildPausePanel, buildWinPanel, buildGameOverPanel;

  // --- state
  /// Game time when this battle's menu started.
  float timeStart = 0;
  /// How this battle ended: the first of ShowWin and ShowGameOver stands.
  BattleOutcome outcome = BattleOutcome::None;
  /// Game time of that end.
  float endTime = 0;
  /// The wave spawner's kill count when the battle ended (a win resets the spawner's).
  int killedEnemiesAtEnd = 0;
  /// The battle time when the battle ended (restart and a repair reset the spawner's).
  float timeSpentAtEnd = 0;

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

  void ClickPause();
  void ClickPlay();
  void ClickMenu();
  void ClickRestart();
  void ClickDebugParams();
  void SetTextCountEnemies(int value) override;
  void ShowWin() override;
  void ShowGameOver() override;
  void WaitBeforeGameOver();
  bool BattleOver() const override { return outcome != BattleOutcome::None; }

  /// "GameTime" of the result events: the battle time since `timeStart` in 30 s brackets.
  std::string GameTime() const;

  static constexpr MethodEntry<MenuInGame> kMethods[] = {
      {"ClickPause", &MenuInGame::ClickPause},
      {"ClickPlay", &MenuInGame::ClickPlay},
      {"ClickMenu", &MenuInGame::ClickMenu},
      {"ClickRestart", &MenuInGame::ClickRestart},
      {"ClickDebugParams", &MenuInGame::ClickDebugParams},
      {"WaitBeforeGameOver", &MenuInGame::WaitBeforeGameOver},
  };

 private:
  void PlaySound(const std::shared_ptr<const AudioClip>& clip);
  void EnsurePausePanel();
  void EnsureWinPanel();
  void EnsureGameOverPanel();
  bool started_ = false;
};

/// "a-b" with a = whole seconds rounded down to a multiple of 30 and b = a + 30 (75 s
/// gives "60-90"; 29.9 s "0-30"; 30 s "30-60"). Negative times count as 0.
std::string GameTimeBracket(float seconds);

/// The name of the current level's scene ("" without a profile or level list).
std::string CurrentLevelSceneName();

/// How the running battle ended: from its menu when it has one, else from the battle
/// itself (the waves cleared, or the spawned hero destroyed).
BattleOutcome CurrentOutcome();
/// Game time of that end (0 while the battle runs).
float CurrentOutcomeTime();
/// Enemies killed in the running battle, also after a win has reset the spawner's count.
int BattleKills();

/// Registers the "InGameMenu" scene (built in code like the other screens).
void RegisterInGameMenuScene(Engine& engine);

/// Object names of the in-battle widgets, the names scripts and bots press. One panel
/// shows at a time and a press finds the active object of that name, so the panels share
/// the names of the buttons they have in common.
namespace InGameNames {
inline constexpr const char* kPause = "ButtonPause";            // battle screen
inline constexpr const char* kResume = "ButtonResume";          // pause
inline constexpr const char* kRestart = "ButtonRestart";        // pause, game over
inline constexpr const char* kMenu = "ButtonMenu";              // pause, win, game over
inline constexpr const char* kSaveReplay = "ButtonSaveReplay";  // pause, win, game over
inline constexpr const char* kNextLevel = "ButtonNextLevel";    // win
inline constexpr const char* kChest = "ButtonChest";            // win: + "1", "2", "3"
inline constexpr const char* kRepair = "ButtonRepair";          // game over
inline constexpr const char* kOpenChests = "ButtonOpenChests";  // game over: the chest offer
inline constexpr const char* kDebugParams = "ButtonDebugParams";  // pause
}  // namespace InGameNames

}  // namespace ts
