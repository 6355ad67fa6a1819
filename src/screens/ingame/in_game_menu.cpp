#include "screens/ingame/in_game_menu.h"

#include <cmath>

#include "battle/core/game_manager.h"
#include "battle/hero/hero_params.h"
#include "battle/hero/hero_tank.h"
#include "battle/rewards/perks.h"
#include "battle/waves/super_wave_spawner.h"
#include "platform/audio/sound_manager.h"
#include "platform/log.h"
#include "platform/ui/input_system.h"
#include "profile/level_words.h"
#include "profile/player_manager.h"
#include "screens/ingame/game_over_ui.h"
#include "platform/analytics.h"
#include "screens/ingame/ingame_services.h"
#include "screens/ingame/win_ui.h"

namespace ts {


std::string GameTimeBracket(float seconds) {
  // Truncated to whole seconds first, so 29.9 s is still in the first bracket.
  const long t = seconds > 0 && std::isfinite(seconds) ? static_cast<long>(seconds) : 0;
  const long a = t / 30 * 30;
  return std::to_string(a) + "-" + std::to_string(a + 30);
}

std::string CurrentLevelSceneName() {
  PlayerManager* pm = PlayerManager::instance;
  if (!pm) return "";
  const LevelInfo* level = pm->GetCurrentLevelInfo();
  return level ? level->nameScene : "";
}

BattleOutcome CurrentOutcome() {
  if (MenuInGame* menu = MenuInGame::instance) return menu->outcome;
  if (SuperWaveSpawner* s = SuperWaveSpawner::instance; s && s->allWavesCleared) return BattleOutcome::Win;
  if (GameManager* gm = GameManager::instance; gm && gm->heroDestroyed) return BattleOutcome::Lose;
  return BattleOutcome::None;
}

float CurrentOutcomeTime() {
  if (MenuInGame* menu = MenuInGame::instance) return menu->endTime;
  return 0;
}

int BattleKills() {
  MenuInGame* menu = MenuInGame::instance;
  if (menu && menu->outcome != BattleOutcome::None) return menu->killedEnemiesAtEnd;
  return SuperWaveSpawner::killedEnemies;
}

void MenuInGame::Awake() {
  instance = this;
  BattleMenu::instance = this;
}

void MenuInGame::OnDestroy() {
  if (instance == this) instance = nullptr;
  if (BattleMenu::instance == this) BattleMenu::instance = nullptr;
}

void MenuInGame::Start() {
  Engine& engine = gameObject().engine();
  auto byName = [&engine](Ref<GameObject>& field, const char* name) {
    if (!field) field = engine.Find(name);
  };
  byName(buttonSkill1, "ButtonSkill1");
  byName(buttonSkill2, "ButtonSkill2");
  byName(buttonPerkUpgrade, "LevelUpButton");
  byName(upgradePanel, "PerkWindow");
  if (!upgradePanel)
    if (LevelUpButton* perks = engine.FindObjectOfType<LevelUpButton>(true)) upgradePanel = perks->upgradePanel;

  if (PlayerManager* pm = PlayerManager::instance) {
    if (const LevelInfo* level = pm->GetCurrentLevelInfo()) {
      if (buttonSkill1) buttonSkill1->SetActive(level->isShowButtonSkill1);
      if (buttonSkill2) buttonSkill2->SetActive(level->isShowButtonSkill2);
      if (buttonPerkUpgrade) buttonPerkUpgrade->SetActive(level->isShowButtonPerk);
    }
  } else {
    LogNoPlayerManager("MenuInGame");
  }
  if (mainPanel) mainPanel->SetActive(true);
  if (upgradePanel) upgradePanel->SetActive(false);
  if (pausePanel) pausePanel->SetActive(false);
  if (gameOverPanel) gameOverPanel->gameObject().SetActive(false);
  if (winPanel1) winPanel1->gameObject().SetActive(false);
  if (debugParamsPanel) debugParamsPanel->SetActive(false);
  if (controlsHint) controlsHint->SetActive(PlayerPrefs::GetInt(kControlsHintPref, 0) == 0);
  timeStart = Time::time();
  Log::Info("timeStart = " + std::to_string(timeStart));
  if (waveProgressBarText && PlayerManager::instance)
    waveProgressBarText->text = StageText(PlayerManager::instance->GetCurrentLevel());
  // The counter shows the enemies already registered before this scene's first frame.
  if (GameManager* gm = GameManager::instance) gm->RefreshCountEnemiesText();
  started_ = true;
}

void MenuInGame::Update() {
  const bool perkWindow = upgradePanel && upgradePanel->activeInHierarchy();
  // The hint would sit over the perk window's dimmed field beside the cards.
  if (controlsHint && PlayerPrefs::GetInt(kControlsHintPref, 0) == 0 && controlsHint->activeSelf() == perkWindow)
    controlsHint->SetActive(!perkWindow);
  // The back key (when no panel took it: the pause, the hero stats, the hint and the perk
  // window close on it first) and the gamepad's start button: resume from the pause, or
  // pause the running battle. The result panels have their own back action; the perk
  // window already holds the battle still.
  const bool back = Input::backPressed();
  if (!back && !Input::GetButtonDown("start")) return;
  if (pausePanel && pausePanel->activeSelf()) ClickPlay();
  else if (!perkWindow && mainPanel && mainPanel->activeSelf() && outcome == BattleOutcome::None) ClickPause();
}

void MenuInGame::CloseControlsHint() {
  if (controlsHint) controlsHint->SetActive(false);
  PlayerPrefs::SetInt(kControlsHintPref, 1);
  PlayerPrefs::Save();
}

void MenuInGame::EnsurePausePanel() {
  if (!pausePanel && buildPausePanel) buildPausePanel(*this);
}

void MenuInGame::EnsureWinPanel() {
  if (!winPanel1 && buildWinPanel) buildWinPanel(*this);
}

void MenuInGame::EnsureGameOverPanel() {
  if (!gameOverPanel && buildGameOverPanel) buildGameOverPanel(*this);
}

void MenuInGame::ClickPause() {
  EnsurePausePanel();
  if (pausePanel) pausePanel->SetActive(true);
  if (GameManager* gm = GameManager::instance) gm->PauseGame();
}

void MenuInGame::ClickPlay() {
  if (pausePanel) pausePanel->SetActive(false);
  if (debugParamsPanel) debugParamsPanel->SetActive(false);
  if (GameManager* gm = GameManager::instance) gm->ResumeGame();
}

void MenuInGame::ClickDebugParams() {
  EnsurePausePanel();
  if (debugParamsPanel) debugParamsPanel->SetActive(true);
  if (GameManager* gm = GameManager::instance) gm->PauseGame();
}

void MenuInGame::ClickMenu() {
  Log::Info("MenuInGame ClickMenu");
  LoadGameScene("MainScene");
  if (GameManager* gm = GameManager::instance) gm->ResumeGame();
}

void MenuInGame::ClickRestart() {
  Log::Info("MenuInGame ClickRestart");
  const std::string level = CurrentLevelSceneName();
  LogAnalyticsEvent("Restart", {{"Level", level}});
  LoadGameScenes(level, "InGameMenu");
  BeginBattle(gameObject().engine());
  if (PlayerManager* pm = PlayerManager::instance) pm->ResetBoosters();
  if (SuperWaveSpawner* s = SuperWaveSpawner::instance) s->timeSpent = 0;
  if (GameManager* gm = GameManager::instance) gm->ResumeGame();
}

void MenuInGame::SetTextCountEnemies(int value) {
  if (textCountEnemies) textCountEnemies->text = std::to_string(value);
}

std::string MenuInGame::GameTime() const { return GameTimeBracket(Time::time() - timeStart); }

void MenuInGame::PlaySound(const std::shared_ptr<const AudioClip>& clip) {
  if (!clip) return;
  Log::Info("MenuInGame plays " + clip->name);
  // Its source is made for the first sound: a battle that ends without one carries none.
  auto* source = gameObject().GetComponent<AudioSource>();
  if (!source) source = gameObject().AddComponent<AudioSource>();
  source->PlayOneShot(clip);
}

void MenuInGame::ShowWin() {
  // One end per battle: a hero already destroyed does not win afterwards (the waves can
  // clear in the seconds before the game-over panel shows).
  if (outcome != BattleOutcome::None) return;
  outcome = BattleOutcome::Win;
  endTime = Time::time();
  killedEnemiesAtEnd = SuperWaveSpawner::killedEnemies;
  timeSpentAtEnd = SuperWaveSpawner::BattleTimeSpent();
  PlayerManager* pm = PlayerManager::instance;
  // 1. The lookup of the level's name also points the profile's CurrentLevelIndex at it.
  const std::string level = CurrentLevelSceneName();
  const int levelNumber = pm ? pm->GetCurrentLevel() : 0;
  const int chestLevel = pm ? pm->CurrentLevelIndex : 0;
  LogAnalyticsEvent("Win", {{"Level", level},
                       {"CountChestDroped", std::to_string(SuperWaveSpawner::GetCountChestDroped())},
                       {"GameTime", GameTime()}});
  // 2. The music steps back for the result.
  if (SoundManager* sm = SoundManager::instance) {
    sm->ChangeMusicVolume(0.2f);
    sm->PlaySting(sm->winSting);
  }
  PlaySound(winSound);
  // 3.
  if (mainPanel) mainPanel->SetActive(false);
  EnsureWinPanel();
  if (winPanel1) {
    winPanel1->chestLevelIndex = chestLevel;
    winPanel1->killedEnemies = killedEnemiesAtEnd;
    winPanel1->timeSpent = timeSpentAtEnd;
    winPanel1->gameObject().SetActive(true);
  }
  {
    // The chests, the won level and (later) the opened loot are one change of the files.
    std::optional<PlayerManager::Change> change;
    if (pm) change.emplace(*pm);
    // 4.
    if (winPanel1) winPanel1->RefreshChestsButtons();
    // 5.
    if (pm) pm->CompleteLevel(levelNumber);
  }
  // 6.
  if (GameManager* gm = GameManager::instance) gm->ResumeGame();
  // 7.
  if (HeroTank* hero = BattleHero()) {
    hero->joystickDir = Vector3::zero();
    if (hero->heroParams) hero->heroParams->isImmortal = true;
    hero->StopShooting();
  }
  // 8.
  BeginBattle(gameObject().engine());
}

void MenuInGame::ShowGameOver() {
  // A loss after the win (the win panel is up) is not recorded; the panel stays.
  if (outcome == BattleOutcome::None) {
    outcome = BattleOutcome::Lose;
    endTime = Time::time();
    killedEnemiesAtEnd = SuperWaveSpawner::killedEnemies;
    timeSpentAtEnd = SuperWaveSpawner::BattleTimeSpent();
  }
  LogAnalyticsEvent("Failed", {{"Level", CurrentLevelSceneName()},
                          {"CountChestDroped", std::to_string(SuperWaveSpawner::GetCountChestDroped())},
                          {"GameTime", GameTime()},
                          {"Wave", std::to_string(SuperWaveSpawner::currentWaveIndex)}});
  if (mainPanel) mainPanel->SetActive(false);
  Invoke("WaitBeforeGameOver", 2);
}

void MenuInGame::WaitBeforeGameOver() {
  const bool winShown = winPanel1 && winPanel1->gameObject().activeSelf();
  if (!winShown) {
    if (pausePanel) pausePanel->SetActive(false);
    EnsureGameOverPanel();
    if (gameOverPanel) gameOverPanel->gameObject().SetActive(true);
    if (GameManager* gm = GameManager::instance) gm->PauseGame();
  }
  if (SoundManager* sm = SoundManager::instance) {
    sm->ChangeMusicVolume(0.2f);
    sm->PlaySting(sm->loseSting);
  }
  PlaySound(loseSound);
}

}  // namespace ts
