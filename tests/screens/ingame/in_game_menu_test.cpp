// The in-battle menu on a small battle of its own: level scenes with a battle session and
// a wave spawner of empty waves, the real loading screen and the "InGameMenu" scene,
// driven by pressing the widgets by name as a player (or a script) does.
#include "screens/ingame/in_game_menu.h"

#include <gtest/gtest.h>

#include "battle/core/game_manager.h"
#include "battle/waves/super_wave_spawner.h"
#include "loot/chest_loot.h"
#include "loot/loot_services.h"
#include "platform/scene_manager.h"
#include "platform/ui/input_system.h"
#include "platform/ui/ui_system.h"
#include "profile/player_manager.h"
#include "profile/save_slot.h"
#include "screens/common/loading_screen_manager.h"
#include "screens/common/menu_focus.h"
#include "screens/ingame/game_over_ui.h"
#include "screens/ingame/win_ui.h"
#include "tests/profile/profile_fixture.h"

namespace ts::testing {
namespace {

// Tests the in-battle menu against hand-built level scenes and a profile with predictable loot.
// SetUp registers the scenes, Enter starts a profile and loads a level with the menu beside it,
// and the tests then press widgets or call the menu's methods and check panels, game time,
// inventory and log. Much of the battle's state lives in static values of SuperWaveSpawner, which
// outlast a scene reload: a repair depends on that, while a restart or a win resets them. Tests
// therefore set these values after Enter and before the result is shown.
constexpr int kGold = 40;  // gold of one drop chest in the test tables
constexpr int kGems = 3;   // gems of one drop chest (always drawn)

// Starts from the shared test content and removes chance from the drop chests, so that the gain
// can be computed as the number of chests times the constants.
ProfileContent MenuContent() {
  ProfileContent c = TestContent();
  for (ChestInfo& chest : c.chests) {
    if (chest.typeChest != TypeChest::Drop) continue;
    // Replaces whatever tables the chest had by five, one for each level index from 0 to 4.
    chest.lootFromLevels.assign(5, LootChestInfo{});
    for (LootChestInfo& t : chest.lootFromLevels) {
      t.countGold = kGold;
      // Equal limits leave a single possible result for the gems.
      t.minGems = t.maxGems = kGems;
      t.chancePercentage = 100;
    }
  }
  // Enough for the first repair at 20, after which 80 remain.
  c.newPlayer.inventory.gems = 100;
  return c;
}

// The level is the zero-based index, so chests won in level 2 are counted with 1. Equal chests may
// share an entry, hence the sum over count; a missing list gives 0 and empty entries are skipped.
int DropChests(const PlayerManager& pm, int level) {
  int n = 0;
  if (pm.inventory.chests)
    for (const auto& c : *pm.inventory.chests)
      if (c && c->name == "Drop" && c->level == level) n += c->count;
  return n;
}

// Each level scene contains just a session and a spawner. A test may build a new engine in
// mid-run, but then has to call SetUp again to register the scenes and renew the UI pointer.
class InGameMenuTest : public ProfileFixture {
 protected:
  void SetUp() override {
    ProfileFixture::SetUp();
    ui = &InstallUi(*engine).ui;
    CreateMenuFocus(*engine);  // the game makes it at start
    RegisterLoadingScreenScene(*engine);
    RegisterInGameMenuScene(*engine);
    for (int i = 1; i <= 5; ++i) {
      SceneDef def;
      // This step runs when the level is loaded, not when it is registered. A test can therefore
      // still change waves after SetUp, as long as it does so before Enter.
      def.steps.push_back([this] {
        engine->CreateObject("GameManager")->AddComponent<GameManager>();
        auto* s = engine->CreateObject("Spawner")->AddComponent<SuperWaveSpawner>();
        s->canCallWin = true;
        s->waves.resize(static_cast<size_t>(waves));  // empty waves: each ends at its first check
      });
      engine->scenes().Register("Level" + std::to_string(i), std::move(def));
    }
  }

  /// The profile at `level`, then that level with the menu beside it, as the battle
  /// button loads them; returns once the loading screen is gone.
  MenuInGame& Enter(int level, ProfileContent content = MenuContent()) {
    PlayerManager& pm = Start(content);
    // Set before the load, so that the menu finds the right level when it starts.
    pm.gameProgress.currentLevel = level;
    LoadingScreenManager::LoadScenes("Level" + std::to_string(level), "InGameMenu");
    WaitForLoad();
    EXPECT_NE(MenuInGame::instance, nullptr);
    return *MenuInGame::instance;
  }
  void WaitForLoad() {
    // Gives up after 600 frames, so a stuck loader fails the test instead of hanging it. When
    // nothing is loading, the loop is skipped and only the extra frame below runs.
    for (int i = 0; i < 600 && LoadingScreenManager::IsLoading(); ++i) Frames(1);
    ASSERT_FALSE(LoadingScreenManager::IsLoading()) << "the loading screen finished";
    Frames(1);
  }
  void Press(const std::string& name) {
    // An empty result means that the press went through; otherwise the text is shown as the reason
    // for the failure. The frame afterwards lets the effects of the press appear.
    std::string why = ui->Press(name);
    ASSERT_EQ(why, "") << name;
    Frames(1);
  }
  bool Shown(const char* name) const {
    GameObject* go = engine->Find(name);
    return go && go->activeInHierarchy();
  }
  void Key(const char* key) {
    // Press and release go into separate frames, so the key is down for one frame and up again
    // before a test sends it a second time.
    engine->GetSystem<InputSystem>()->Queue(InputEvent{InputEventType::KeyDown, key});
    Frames(1);
    engine->GetSystem<InputSystem>()->Queue(InputEvent{InputEventType::KeyUp, key});
    Frames(1);
  }

  // Read each time a level scene is built, including the reload after a repair or a restart.
  int waves = 3;
  UiSystem* ui = nullptr;
};

TEST(InGameMenuRules, GameTimeBracketsAndBattleTimeText) {
  struct Bracket {
    float seconds;
    const char* text;
  };
  // The brackets are 30 seconds wide and include their lower end: 29.9 still belongs to the first,
  // 30 opens the second. Negative time falls into the first, and there is no upper limit, so
  // 3600.5 gives 3600-3630.
  for (const Bracket& b : {Bracket{0, "0-30"}, Bracket{29.9f, "0-30"}, Bracket{30, "30-60"}, Bracket{75, "60-90"},
                           Bracket{-4, "0-30"}, Bracket{3600.5f, "3600-3630"}})
    EXPECT_EQ(GameTimeBracket(b.seconds), b.text) << b.seconds;
  struct Clock {
    float seconds;
    const char* text;
  };
  // Started seconds count in full: 0.2 becomes 1, and 59.01 becomes 60, which carries over into a
  // minute. Negative time shows as zero.
  for (const Clock& c : {Clock{0, "00:00:00"}, Clock{0.2f, "00:00:01"}, Clock{59.01f, "00:01:00"},
                         Clock{61.2f, "00:01:02"}, Clock{3600, "01:00:00"}, Clock{-3, "00:00:00"}})
    EXPECT_EQ(FormatBattleTime(c.seconds), c.text) << c.seconds;
}

TEST(InGameMenuRules, RepairPriceGrowsWithTheRepairsBoughtAndHalvesWithTheBooster) {
  // The index is the number of repairs already bought. The price rises up to the fifth repair and
  // then stays at 130; the booster gives exactly half at each step.
  const int full[] = {20, 32, 50, 80, 130, 130, 130};
  const int half[] = {10, 16, 25, 40, 65, 65, 65};
  for (int k = 0; k < 7; ++k) {
    EXPECT_EQ(RepairPrice(k, false), full[k]) << "repair " << k + 1;
    EXPECT_EQ(RepairPrice(k, true), half[k]) << "repair " << k + 1;
  }
}

TEST_F(InGameMenuTest, FirstFrameShowsTheBattleScreenAndTheLevel) {
  MenuInGame& menu = Enter(3);
  EXPECT_TRUE(Shown("MainPanel"));
  for (const char* hidden : {"PausePanel", "WinPanel", "GameOverPanel", "DebugParamsPanel"})
    EXPECT_FALSE(Shown(hidden)) << hidden;
  EXPECT_EQ(menu.waveProgressBarText->text, "STAGE 3");
  EXPECT_TRUE(log.Contains("timeStart = "));
  EXPECT_EQ(menu.textCountEnemies->text, "0");
  // The empty waves bring no enemies, so the four targets alone make up the number that the
  // refresh passes to the counter.
  GameManager::instance->practiceTargets = 4;
  GameManager::instance->RefreshCountEnemiesText();
  EXPECT_EQ(menu.textCountEnemies->text, "4") << "the session's count reaches the counter";
}

/// Notes the analytics events.
class RecordingAnalytics final : public AnalyticsService {
 public:
  std::vector<std::pair<std::string, AnalyticsParameters>> events;
  // The object makes itself the service for as long as it lives and withdraws in its destructor.
  // As a local variable it therefore covers just one test.
  RecordingAnalytics() { instance = this; }
  ~RecordingAnalytics() override { instance = nullptr; }
  void LogEvent(const std::string& name, const AnalyticsParameters& p) override { events.emplace_back(name, p); }
  // Returns the parameters of the first event with this name, or an empty set if there was none,
  // which then fails the comparison with the expected values.
  AnalyticsParameters Of(const std::string& name) const {
    for (const auto& [n, p] : events)
      if (n == name) return p;
    return {};
  }
};

TEST_F(InGameMenuTest, ResultEventsNameTheLevelTheChestsTheBracketAndThePrice) {
  RecordingAnalytics analytics;
  waves = 8;  // empty waves: about six seconds each, so no win comes by itself here
  MenuInGame& menu = Enter(2);
  // Just past the 30-second limit, so the event must name the second bracket.
  Seconds(31);
  SuperWaveSpawner::isGenerateFirstChest = true;
  // The waves have moved on during the 31 seconds; setting the index back gives the event a fixed
  // value to report.
  SuperWaveSpawner::currentWaveIndex = 0;
  menu.ShowGameOver();
  EXPECT_EQ(analytics.Of("Failed"), (AnalyticsParameters{
                                        {"Level", "Level2"}, {"CountChestDroped", "1"}, {"GameTime", "30-60"}, {"Wave", "0"}}));
  // The game-over panel appears two seconds after the call, and the frame that follows lets its
  // button take on the price.
  Seconds(2.1f);
  Frames(1);
  Press("ButtonRepair");
  EXPECT_EQ(analytics.Of("Repair"), (AnalyticsParameters{{"Level", "Level2"}, {"Price", "20"}}));
  WaitForLoad();
  // Had the old clock run on, the total would be over 40 seconds and the bracket 30-60. The chest
  // count is still 1 because the repair kept the flag.
  Seconds(10);  // the menu of the repaired battle starts its clock afresh
  MenuInGame::instance->ShowWin();
  EXPECT_EQ(analytics.Of("Win"), (AnalyticsParameters{{"Level", "Level2"}, {"CountChestDroped", "1"}, {"GameTime", "0-30"}}));
}

TEST_F(InGameMenuTest, WithoutAProfileTheMenuSaysSoAndStillRuns) {
  // The scenes are loaded by hand because Enter would start a profile. The loading scene only
  // serves as the first one and goes once the other two are there.
  engine->scenes().LoadScene("Loading");
  engine->scenes().LoadScene("Level1", LoadSceneMode::Additive);
  engine->scenes().LoadScene("InGameMenu", LoadSceneMode::Additive);
  engine->scenes().UnloadSceneAsync("Loading");
  Frames(2);
  EXPECT_TRUE(log.Contains("PlayerManager instance has no attribute, MenuInGame"));
  ASSERT_NE(MenuInGame::instance, nullptr);
  MenuInGame::instance->ClickPause();
  EXPECT_EQ(engine->timeScale(), 0);
}

TEST_F(InGameMenuTest, PauseStopsTheBattleAndEveryWayBackRunsItAgain) {
  Enter(1);
  GameManager* gm = GameManager::instance;
  // Taken while the first session is alive, so that its end can be recognised after the restart.
  Ref<GameManager> oldSession(gm);
  Press("ButtonPause");
  EXPECT_TRUE(Shown("PausePanel"));
  EXPECT_TRUE(gm->isPauseGame);
  EXPECT_EQ(engine->timeScale(), 0);
  Press("ButtonResume");
  EXPECT_FALSE(Shown("PausePanel"));
  EXPECT_EQ(engine->timeScale(), 1);

  // The back key closes the first battle's controls hint first; then it pauses the
  // running battle and resumes the paused one.
  ASSERT_TRUE(Shown("ControlsHint"));
  // The first escape is used up by the hint, which is why the battle must still be running after
  // it. Only the next one pauses.
  Key("escape");
  EXPECT_FALSE(Shown("ControlsHint"));
  EXPECT_FALSE(gm->isPauseGame);
  Key("escape");
  EXPECT_TRUE(gm->isPauseGame);
  Key("escape");
  EXPECT_FALSE(gm->isPauseGame);
  EXPECT_FALSE(Shown("PausePanel"));

  // The debug panel pauses too; leaving it resumes from either panel.
  Press("ButtonPause");
  Press("ButtonDebugParams");
  EXPECT_TRUE(Shown("DebugParamsPanel"));
  EXPECT_EQ(engine->timeScale(), 0);
  Press("ButtonCloseParams");
  EXPECT_FALSE(Shown("DebugParamsPanel"));
  EXPECT_FALSE(Shown("PausePanel"));
  EXPECT_EQ(engine->timeScale(), 1);

  // Keys and gamepad: start pauses, Enter takes the focused button (RESUME first).
  engine->GetSystem<InputSystem>()->Queue(InputEvent{InputEventType::ButtonDown, "start"});
  Frames(1);
  engine->GetSystem<InputSystem>()->Queue(InputEvent{InputEventType::ButtonUp, "start"});
  EXPECT_TRUE(Shown("PausePanel"));
  Key("return");
  EXPECT_FALSE(Shown("PausePanel"));
  EXPECT_EQ(engine->timeScale(), 1);

  // Restart from the pause: the battle reloads and runs.
  Press("ButtonPause");
  Press("ButtonRestart");
  // Game time has to run again before the reload, because the loading screen fades in game time
  // and would stand still at zero.
  EXPECT_EQ(engine->timeScale(), 1);
  EXPECT_TRUE(log.Contains("MenuInGame ClickRestart"));
  WaitForLoad();
  // A new session may sit at the old one's address: the old one's handle tells.
  EXPECT_FALSE(oldSession) << "the old battle is gone";
  ASSERT_NE(GameManager::instance, nullptr) << "a new battle";
  EXPECT_NE(Ref<GameManager>(GameManager::instance), oldSession);
  EXPECT_TRUE(Shown("MainPanel"));
}

TEST_F(InGameMenuTest, WinRecordsTheLevelAndThreeChestsOpenTogether) {
  MenuInGame& menu = Enter(2);
  PlayerManager& pm = *PlayerManager::instance;
  // The booster adds one chest to the two dropped ones, which makes the three that are expected in
  // the slots and the inventory.
  pm.boosters.extraChest = true;
  SuperWaveSpawner::isGenerateFirstChest = true;
  SuperWaveSpawner::isGenerateSecondChest = true;
  SuperWaveSpawner::killedEnemies = 9;
  // Chosen with a fraction to show the rounding up: 61.2 seconds appear as 00:01:02.
  SuperWaveSpawner::instance->timeSpent = 61.2f;
  GameManager::instance->damageGiven = 1234;
  // Remembered before the win, so the later checks measure the gain and do not depend on the
  // starting amounts.
  const int gold = pm.inventory.gold, gems = pm.inventory.gems;

  menu.ShowWin();
  EXPECT_EQ(CurrentOutcome(), BattleOutcome::Win);
  EXPECT_TRUE(Shown("WinPanel"));
  EXPECT_FALSE(Shown("MainPanel"));
  for (const char* slot : {"ChestSlot1", "ChestSlot2", "ChestSlot3"}) EXPECT_TRUE(Shown(slot)) << slot;
  EXPECT_EQ(DropChests(pm, 1), 3) << "both dropped chests and the booster's, at the won level's index";
  // Winning level 2 makes two completed levels and moves the profile on to level 3 at once, before
  // any button is pressed.
  EXPECT_EQ(pm.GetCountCompleteLevels(), 2);
  EXPECT_EQ(pm.GetCurrentLevel(), 3);
  EXPECT_EQ(SuperWaveSpawner::GetCountChestDroped(), 0) << "the spawner's values are reset";
  EXPECT_EQ(engine->timeScale(), 1);

  Frames(1);  // the panel's first frame shows the numbers
  WinUI& win = *menu.winPanel1;
  EXPECT_EQ(win.damageText->text, "1234");
  EXPECT_EQ(win.timeText->text, "00:01:02");
  EXPECT_EQ(win.killedEnemiesText->text, "9") << "the kills of the battle, not the reset count";

  // Pressing one chest opens all three in a single step. The multiplier of 3 gives 3 * 40 = 120
  // gold and 3 * 3 = 9 gems.
  Press("ButtonChest2");
  EXPECT_EQ(win.chestLoot->multiplier, 3);
  EXPECT_EQ(DropChests(pm, 1), 0) << "the three opened chests leave the inventory";
  EXPECT_EQ(pm.inventory.gold, gold + 3 * kGold);
  EXPECT_EQ(pm.inventory.gems, gems + 3 * kGems);
  EXPECT_TRUE(Shown("ChestsContent"));
  Press("ButtonChest1");  // already open: nothing more
  EXPECT_EQ(pm.inventory.gold, gold + 3 * kGold);
  Seconds(3);
  for (const char* slot : {"ChestSlot1", "ChestSlot2", "ChestSlot3"}) EXPECT_FALSE(Shown(slot)) << "shrunk away";

  // All of it is in the files.
  PlayerManager& again = Restart(MenuContent());
  EXPECT_EQ(again.GetCountCompleteLevels(), 2);
  EXPECT_EQ(again.inventory.gold, gold + 3 * kGold);
  EXPECT_EQ(DropChests(again, 1), 0);
}

TEST_F(InGameMenuTest, LeavingTheWinScreenWithoutOpeningKeepsTheChests) {
  MenuInGame& menu = Enter(1);
  SuperWaveSpawner::isGenerateFirstChest = true;
  menu.ShowWin();
  Frames(1);
  EXPECT_TRUE(Shown("ChestSlot1"));
  EXPECT_FALSE(Shown("ChestSlot2"));
  EXPECT_FALSE(Shown("ChestSlot3")) << "no extra chest without the booster";
  // The chest is already in the inventory when the win is shown, so leaving without opening it
  // must not lose it. Level 1 is counted under index 0.
  Press("ButtonMenu");
  PlayerManager& again = Restart(MenuContent());
  EXPECT_EQ(DropChests(again, 0), 1);
}

TEST_F(InGameMenuTest, NextLevelLoadsTheNewCurrentLevelAndTheLastLevelAgain) {
  struct Case {
    int won;
    const char* loads;
  };
  // Level 2 stands for the normal step to the next one. Level 5 is the last, so winning it loads
  // the same level again.
  for (const Case& c : {Case{2, "Level3"}, Case{5, "Level5"}}) {
    MenuInGame& menu = Enter(c.won);
    PlayerManager::instance->boosters.extraHP = true;
    menu.ShowWin();
    Frames(1);
    Press("ButtonNextLevel");
    // The booster must be gone as soon as the button is pressed, before the next level has loaded.
    EXPECT_FALSE(PlayerManager::instance->boosters.extraHP) << "boosters are for one battle";
    EXPECT_EQ(LoadingScreenManager::sceneToLoad1, c.loads) << "after winning level " << c.won;
    EXPECT_EQ(LoadingScreenManager::sceneToLoad2, "InGameMenu");
    WaitForLoad();
    EXPECT_EQ(engine->scenes().GetActiveScene().name, c.loads);
    // Each case starts from a new engine. SetUp has to follow, because the scenes, the input focus
    // and the UI pointer belonged to the old one.
    NewEngine();
    SetUp();
  }
}

TEST_F(InGameMenuTest, RepairReloadsAtTheFallenWaveWithTheCountersKeptAndRestartResetsThem) {
  // More waves than the default, so that the battle is still far from its end when the third wave,
  // index 2, is reached.
  waves = 6;
  MenuInGame& menu = Enter(1);
  PlayerManager& pm = *PlayerManager::instance;
  // Lets the waves advance by themselves, for at most 2400 frames. The assertion below tells
  // whether the wave was reached or the limit ran out.
  for (int i = 0; i < 60 * 40 && SuperWaveSpawner::currentWaveIndex < 2; ++i) Frames(1);
  ASSERT_EQ(SuperWaveSpawner::currentWaveIndex, 2);
  SuperWaveSpawner::isGenerateFirstChest = true;
  menu.ShowGameOver();
  EXPECT_EQ(CurrentOutcome(), BattleOutcome::Lose);
  // 1.9 and 0.2 seconds lie on either side of the two-second delay, so a panel that is too early
  // and one that is too late both fail.
  Seconds(1.9f);
  EXPECT_FALSE(Shown("GameOverPanel")) << "two seconds pass first";
  Seconds(0.2f);
  EXPECT_TRUE(Shown("GameOverPanel"));
  EXPECT_EQ(engine->timeScale(), 0);
  Frames(1);
  auto* repair = engine->Find("ButtonRepair")->GetComponent<ButtonRepair>();
  EXPECT_EQ(repair->price, 20);
  EXPECT_EQ(repair->textPrice->text, "20");
  EXPECT_TRUE(repair->btn->interactable);

  Press("ButtonRepair");
  EXPECT_EQ(engine->timeScale(), 1);
  // The price leaves the inventory with the press: 100 - 20 = 80.
  EXPECT_EQ(pm.inventory.gems, 80);
  EXPECT_EQ(SuperWaveSpawner::numberTryRepair, 1);
  // The wave where the hero fell becomes the starting wave. It is stored before the reload, so
  // that the new spawner can begin there.
  EXPECT_EQ(SuperWaveSpawner::startWaveIndex, 2);
  WaitForLoad();
  EXPECT_EQ(SuperWaveSpawner::currentWaveIndex, 2) << "the battle goes on at the wave where the hero fell";
  EXPECT_TRUE(SuperWaveSpawner::isGenerateFirstChest) << "a dropped chest does not drop again";

  // The next repair of the same battle costs more; the booster halves it.
  pm.boosters.HalfRepairPrice = true;
  MenuInGame::instance->ShowGameOver();
  Seconds(2.1f);
  Frames(1);
  // One repair has been bought, so the full price is now 32 and the booster makes it 16. This
  // repair is not bought, which is why 80 gems remain at the end.
  EXPECT_EQ(engine->Find("ButtonRepair")->GetComponent<ButtonRepair>()->price, 16);

  // Restart from the game-over panel starts the battle afresh.
  Press("ButtonRestart");
  // Unlike the repair, the restart clears the spawner's values and the boosters at once, before
  // the level has loaded again.
  EXPECT_EQ(SuperWaveSpawner::numberTryRepair, 0);
  EXPECT_EQ(SuperWaveSpawner::startWaveIndex, 0);
  EXPECT_FALSE(SuperWaveSpawner::isGenerateFirstChest);
  EXPECT_FALSE(PlayerManager::instance->boosters.HalfRepairPrice);
  WaitForLoad();
  EXPECT_EQ(SuperWaveSpawner::currentWaveIndex, 0);
  EXPECT_EQ(Restart(MenuContent()).inventory.gems, 80) << "the gems paid are in the files";
}

TEST_F(InGameMenuTest, RepairWithoutEnoughGemsIsRefused) {
  ProfileContent c = MenuContent();
  // One gem less than the first repair costs, to test the limit itself.
  c.newPlayer.inventory.gems = 19;
  MenuInGame& menu = Enter(1, c);
  menu.ShowGameOver();
  Seconds(2.1f);
  Frames(1);
  auto* repair = engine->Find("ButtonRepair")->GetComponent<ButtonRepair>();
  EXPECT_FALSE(repair->btn->interactable);
  EXPECT_EQ(repair->textPrice->color.r, 180.0f / 255.0f);
  // Calls the handler directly, past the disabled button, to show that the handler refuses by
  // itself: no gems are taken, nothing loads and no repair is counted.
  repair->Click();
  EXPECT_EQ(PlayerManager::instance->inventory.gems, 19);
  EXPECT_FALSE(LoadingScreenManager::IsLoading());
  EXPECT_EQ(SuperWaveSpawner::numberTryRepair, 0);
}

TEST_F(InGameMenuTest, AGameOverWhileTheWinShowsKeepsTheWinButStillSounds) {
  MenuInGame& menu = Enter(1);
  menu.ShowWin();
  menu.ShowGameOver();
  // Longer than the two-second delay of the game-over panel, so a panel that was merely late would
  // be visible by now.
  Seconds(2.5f);
  EXPECT_TRUE(Shown("WinPanel"));
  EXPECT_FALSE(Shown("GameOverPanel"));
  EXPECT_EQ(engine->timeScale(), 1) << "not paused";
  EXPECT_EQ(CurrentOutcome(), BattleOutcome::Win);
  EXPECT_TRUE(log.Contains("MenuInGame plays lose"));
}

TEST_F(InGameMenuTest, TheLostChestsOfferShowsInDevelopmentRunsAndOpensThemAll) {
  for (bool development : {false, true}) {
    // The flag is static and does not go away with the engine. It is set before the battle is
    // entered and put back after the loop, so that later tests do not inherit it.
    GameOverUI::developmentRun = development;
    MenuInGame& menu = Enter(1);
    PlayerManager& pm = *PlayerManager::instance;
    pm.boosters.extraChest = true;
    // Only the second chest is marked as dropped; together with the booster's that makes two, so
    // opening them brings 2 * 40 = 80 gold.
    SuperWaveSpawner::isGenerateSecondChest = true;
    menu.ShowGameOver();
    Seconds(2.1f);
    Frames(1);
    EXPECT_EQ(Shown("ButtonOpenChests"), development);
    if (development) {
      const int gold = pm.inventory.gold;
      Press("ButtonOpenChests");  // no advertising service here: granted at once
      EXPECT_EQ(menu.gameOverPanel->chestLoot->multiplier, 2) << "the second chest and the booster's";
      EXPECT_EQ(pm.inventory.gold, gold + 2 * kGold);
      EXPECT_TRUE(Shown("LostChestLoot"));
      EXPECT_FALSE(Shown("ButtonOpenChests"));
      // The back key takes away only the topmost view: the loot closes while the game-over panel
      // beneath it stays.
      Key("escape");
      EXPECT_FALSE(Shown("LostChestLoot")) << "the back key closes the view";
      EXPECT_TRUE(Shown("GameOverPanel"));
    }
    NewEngine();
    SetUp();
  }
  GameOverUI::developmentRun = false;
}

}  // namespace
}  // namespace ts::testing
