// The menu frame's page loads (taps while a page loads, the page already open), the
// pre-battle panel's level list (which cells, which one selected, the choice saved) and
// tank list, and the keys that drive them.
#include <gtest/gtest.h>

#include "platform/scene_manager.h"
#include "platform/ui/input_system.h"
#include "platform/ui/scroll_rect.h"
#include "battle/waves/debug_waves_panel.h"
#include "platform/ui/dropdown.h"
#include "profile/player_manager.h"
#include "profile/profile_setup.h"
#include "screens/common/loading_screen_manager.h"
#include "screens/common/menu_focus.h"
#include "screens/menu/base_main_menu.h"
#include "screens/menu/new_main_menu.h"
#include "screens/menu/pregame_levels_scroll.h"
#include "screens/menu/pregame_tanks_scroll.h"
#include "tests/screens/support/game_fixture.h"

namespace ts::testing {
namespace {

class MainMenu : public GameFixture {
 protected:
  // A page of the frame the game does not have yet, so tabs can be switched.
  void RegisterGaragePage() {
    SceneDef def;
    def.steps.push_back([this] { engine->CreateObject("GaragePageStandIn"); });
    engine->scenes().Register("Garage", std::move(def));
  }
  std::vector<std::string> LevelCells() const {
    std::vector<std::string> out;
    for (auto* c : engine->FindObjectsOfType<ButtonSelectLevel>()) out.push_back(c->gameObject().name);
    return out;
  }
  void Pad(const std::string& button) {
    InputSystem* in = engine->GetSystem<InputSystem>();
    in->Queue({.type = InputEventType::ButtonDown, .key = button});
    Frames(1);
    in->Queue({.type = InputEventType::ButtonUp, .key = button});
    Frames(1);
  }
  void Key(const std::string& key) {
    InputSystem* in = engine->GetSystem<InputSystem>();
    in->Queue({.type = InputEventType::KeyDown, .key = key});
    Frames(1);
    in->Queue({.type = InputEventType::KeyUp, .key = key});
    Frames(1);
  }
};

TEST_F(MainMenu, APageRequestWhileAPageLoadsIsIgnoredAndTheOpenPageIsNotReloaded) {
  ASSERT_TRUE(StartToMenu());
  RegisterGaragePage();
  BaseMainMenu* menu = BaseMainMenu::instance;
  // Two quick taps on two tabs: the second is ignored until the first page is in.
  menu->OpenGarage();
  EXPECT_FALSE(BaseMainMenu::isDoneLoading);
  EXPECT_FALSE(menu->LoadScene("MainMenu"));
  menu->OpenMainMenu();
  ASSERT_TRUE(RunUntil([] { return BaseMainMenu::isDoneLoading.get(); }, 5));
  EXPECT_EQ(ActiveScene(), "Garage");
  EXPECT_EQ(OpenScenes(), (std::vector<std::string>{"MainScene", "Garage"}));
  EXPECT_EQ(menu->oldLoadingSceneString, "MainMenu");
  // The garage tab took the highlight and the height; the battle tab is plain again.
  auto y = [](Button* b) { return b->gameObject().GetComponent<RectTransform>()->anchoredPosition.y; };
  EXPECT_EQ(y(menu->garageImage.get()), menu->tabHeightSelected);
  EXPECT_EQ(y(menu->mapImage.get()), menu->tabHeightNormal);
  // Opening the page that is open does nothing.
  menu->OpenGarage();
  EXPECT_TRUE(BaseMainMenu::isDoneLoading);
  // Back returns to the page before.
  menu->ClickBack();
  ASSERT_TRUE(RunUntil([] { return BaseMainMenu::isDoneLoading.get(); }, 5));
  EXPECT_EQ(ActiveScene(), "MainMenu");
  EXPECT_EQ(y(menu->mapImage.get()), menu->tabHeightSelected);
}

struct LevelCase {
  const char* name;
  int completed;
  int current;
  int cells;     // -1: every level
  int selected;  // -1: the last level
};

TEST_F(MainMenu, LevelListShowsTheCompletedLevelsAndTheNextWithTheCurrentOneSelected) {
  const LevelCase cases[] = {
      {"new player", 0, 1, 1, 1},
      {"after winning level 3", 3, 4, 4, 4},
      {"every level completed", 1000, -1, -1, -1},
  };
  for (const LevelCase& c : cases) {
    SCOPED_TRACE(c.name);
    NewGameEngine();
    ASSERT_TRUE(StartToMenu());
    PlayerManager* pm = PlayerManager::instance;
    const int levels = pm->GetCountLevels();
    ASSERT_GE(levels, 5);
    pm->gameProgress.countCompleteLevels = std::min(c.completed, levels);
    pm->gameProgress.currentLevel = c.current < 0 ? levels : c.current;
    ASSERT_EQ(Press("ButtonBattle"), "");
    Frames(1);
    const int want = c.cells < 0 ? levels : c.cells;
    std::vector<std::string> expected;
    for (int i = 1; i <= want; ++i) expected.push_back("Level" + std::to_string(i));
    EXPECT_EQ(LevelCells(), expected);
    ButtonSelectLevel* sel = NewMainMenu::instance->pregameLevelsScroll->GetSelectedCell();
    ASSERT_NE(sel, nullptr);
    EXPECT_EQ(sel->levelNumber, c.selected < 0 ? levels : c.selected);
    EXPECT_EQ(pm->GetCurrentLevel(), sel->levelNumber);
    // The frame's panels make room for the pre-battle panel.
    EXPECT_EQ(engine->Find("TopPanel"), nullptr);
    EXPECT_NE(engine->Find("ButtonPlay"), nullptr);
  }
}

TEST_F(MainMenu, PickingLevelTwoIsSavedAndKeptAcrossARestart) {
  ASSERT_TRUE(StartToMenu());
  PlayerManager::instance->gameProgress.countCompleteLevels = 3;
  PlayerManager::instance->gameProgress.currentLevel = 4;
  ASSERT_EQ(Press("ButtonBattle"), "");
  Frames(1);
  ASSERT_EQ(Press("Level2"), "");
  EXPECT_EQ(PlayerManager::instance->GetCurrentLevel(), 2);
  ASSERT_EQ(Press("ButtonBack"), "");
  EXPECT_NE(engine->Find("TopPanel"), nullptr) << "back on the main panel, the frame's panels return";

  NewEngine();  // the next start of the game reads the saved progress
  CreateProfileObjects(*engine, Content().profile);
  ASSERT_NE(PlayerManager::instance, nullptr);
  EXPECT_EQ(PlayerManager::instance->GetCurrentLevel(), 2);
  EXPECT_EQ(PlayerManager::instance->GetCountCompleteLevels(), 3);
}

TEST_F(MainMenu, TankListShowsTheOwnedTanksInGarageOrderAndTheChoiceDrivesTheTurntable) {
  Start();
  Frames(1);  // the profile exists from the splash's first frame
  PlayerManager* pm = PlayerManager::instance;
  ASSERT_NE(pm, nullptr);
  ASSERT_TRUE(pm->garage.tanks && pm->garage.tanks->size() >= 3);
  std::vector<std::string> ids;
  for (auto& t : *pm->garage.tanks) ids.push_back(t->id.value_or(""));
  // Own the first and the third tank only.
  for (size_t i = 0; i < pm->garage.tanks->size(); ++i) (*pm->garage.tanks)[i]->level = (i == 0 || i == 2) ? 3 : 0;
  ASSERT_TRUE(RunUntil([] { return NewMainMenu::instance && BaseMainMenu::isDoneLoading; }));
  std::vector<std::string> cells;
  for (auto& c : NewMainMenu::instance->pregameTanksScroll->cells) cells.push_back(c->gameObject().name);
  EXPECT_EQ(cells, (std::vector<std::string>{"Tank_" + ids[0], "Tank_" + ids[2]}));
  EXPECT_EQ(pm->garage.selectedPlayTankId.value_or(""), ids[0]) << "the first owned tank in garage order";
  EXPECT_NE(engine->Find("PreviewTank_" + ids[0]), nullptr);

  ASSERT_EQ(Press("ButtonBattle"), "");
  Frames(1);
  ASSERT_EQ(Press("Tank_" + ids[2]), "");
  EXPECT_EQ(pm->garage.selectedPlayTankId.value_or(""), ids[2]);
  Frames(1);
  EXPECT_EQ(engine->Find("PreviewTank_" + ids[0]), nullptr) << "one model on the turntable";
  EXPECT_NE(engine->Find("PreviewTank_" + ids[2]), nullptr);
  // The 0.1-second scale: half way, then at rest at 1.3 (selected) and 1 (not).
  GameObject* chosen = engine->Find("Tank_" + ids[2]);
  GameObject* other = engine->Find("Tank_" + ids[0]);
  Frames(2);
  float mid = chosen->transform().localScale().x;
  EXPECT_GT(mid, 1.0f);
  EXPECT_LT(mid, 1.3f);
  Frames(6);
  EXPECT_FLOAT_EQ(chosen->transform().localScale().x, 1.3f);
  EXPECT_FLOAT_EQ(other->transform().localScale().x, 1.0f);
  // The cells slide apart to make room for the larger one, at 3000 units a second.
  auto x = [](GameObject* g) { return g->GetComponent<RectTransform>()->anchoredPosition.x; };
  Frames(30);
  const float gap = NewMainMenu::instance->pregameTanksScroll->spaceBetweenCells;
  EXPECT_NEAR(x(chosen), x(other) + 128 + gap, 0.01f);
}

TEST_F(MainMenu, KeysMoveTheFocusEnterPressesAndEscapeGoesBack) {
  ASSERT_TRUE(StartToMenu());
  PlayerManager::instance->gameProgress.countCompleteLevels = 5;
  PlayerManager::instance->gameProgress.currentLevel = 6;
  Key("return");  // the main panel's battle button
  ASSERT_NE(engine->Find("PreGamePanel"), nullptr);
  Key("left");  // first move: the panel's main button takes the focus
  EXPECT_EQ(MenuFocus::instance->focused()->gameObject().name, "ButtonPlay");
  Key("left");  // the level cells sit to the left of the fight button
  EXPECT_EQ(MenuFocus::instance->focused()->gameObject().name, "Level6");
  Key("left");
  EXPECT_EQ(MenuFocus::instance->focused()->gameObject().name, "Level5");
  Key("return");
  EXPECT_EQ(PlayerManager::instance->GetCurrentLevel(), 5);
  Key("escape");
  EXPECT_EQ(engine->Find("PreGamePanel"), nullptr);
  EXPECT_NE(engine->Find("MainPanel"), nullptr);
  // Tab runs through the page's and the frame's buttons: it reaches the settings, whose
  // pop-up then keeps the keys until Escape closes it.
  bool reached = false;
  for (int i = 0; i < 8 && !reached; ++i) {
    Key("tab");
    reached = MenuFocus::instance->focused()->gameObject().name == "ButtonSettings";
  }
  ASSERT_TRUE(reached);
  Key("return");
  ASSERT_NE(engine->Find("SettingsPanel"), nullptr);
  Key("down");
  EXPECT_EQ(MenuFocus::instance->focused()->gameObject().name, "ButtonCloseSettings");
  Key("escape");
  EXPECT_EQ(engine->Find("SettingsPanel"), nullptr);
  // Enter starts the pre-battle panel again and Enter on the fight button the battle.
  Key("tab");
  EXPECT_EQ(MenuFocus::instance->focused()->gameObject().name, "ButtonBattle");
  Key("return");
  Key("return");
  EXPECT_TRUE(LoadingScreenManager::IsLoading());
  EXPECT_EQ(LoadingScreenManager::sceneToLoad1, "Level5");
}

TEST_F(MainMenu, TheGamepadDrivesTheSameFocusAndItsBackButtonGoesBack) {
  ASSERT_TRUE(StartToMenu());
  PlayerManager::instance->gameProgress.countCompleteLevels = 2;
  PlayerManager::instance->gameProgress.currentLevel = 3;
  Pad("a");
  ASSERT_NE(engine->Find("PreGamePanel"), nullptr);
  Pad("dpleft");
  Pad("dpleft");
  EXPECT_EQ(MenuFocus::instance->focused()->gameObject().name, "Level3");
  // The stick: one move per push.
  InputSystem* in = engine->GetSystem<InputSystem>();
  in->Queue({.type = InputEventType::Axis, .key = "leftx", .value = -0.9f});
  Frames(2);
  in->Queue({.type = InputEventType::Axis, .key = "leftx", .value = 0});
  Frames(1);
  EXPECT_EQ(MenuFocus::instance->focused()->gameObject().name, "Level2");
  Pad("a");
  EXPECT_EQ(PlayerManager::instance->GetCurrentLevel(), 2);
  Pad("back");
  EXPECT_EQ(engine->Find("PreGamePanel"), nullptr);
}

TEST_F(MainMenu, TheMouseWheelAndADragScrollTheLevelList) {
  ASSERT_TRUE(StartToMenu());
  PlayerManager* pm = PlayerManager::instance;
  pm->gameProgress.countCompleteLevels = pm->GetCountLevels();
  pm->gameProgress.currentLevel = 1;
  ASSERT_EQ(Press("ButtonBattle"), "");
  Frames(1);
  ScrollRect* scroll = NewMainMenu::instance->pregameLevelsScroll->scrollRect.get();
  ASSERT_LT(scroll->horizontalNormalizedPosition(), 0.01f) << "level 1 selected: the list starts at its left end";
  UiRect view = scroll->gameObject().GetComponent<RectTransform>()->screenRect();
  Vector2 inside{view.x + view.width / 2, view.y + view.height / 2};
  InputSystem* in = engine->GetSystem<InputSystem>();
  in->Queue({.type = InputEventType::Wheel, .position = inside, .value = -3});  // towards the user: back
  Frames(1);
  EXPECT_LT(scroll->horizontalNormalizedPosition(), 0.01f) << "clamped at the left end";
  in->Queue({.type = InputEventType::Wheel, .position = inside, .value = 2});
  Frames(1);
  float afterWheel = scroll->horizontalNormalizedPosition();
  EXPECT_GT(afterWheel, 0.05f);
  // Over another part of the screen the wheel leaves the list alone.
  in->Queue({.type = InputEventType::Wheel, .position = {inside.x, 700}, .value = 2});
  Frames(1);
  EXPECT_FLOAT_EQ(scroll->horizontalNormalizedPosition(), afterWheel);
  // A drag to the left moves on to later levels.
  in->Queue({.type = InputEventType::PointerDown, .pointerId = 0, .position = inside});
  Frames(1);
  for (int i = 1; i <= 10; ++i) {
    in->Queue({.type = InputEventType::PointerMove, .pointerId = 0, .position = {inside.x - 30.0f * i, inside.y}});
    Frames(1);
  }
  in->Queue({.type = InputEventType::PointerUp, .pointerId = 0, .position = {inside.x - 300, inside.y}});
  Frames(1);
  EXPECT_GT(scroll->horizontalNormalizedPosition(), afterWheel + 0.05f);
  EXPECT_EQ(pm->GetCurrentLevel(), 1) << "a drag that starts on a cell is no tap on it";
}

}  // namespace
}  // namespace ts::testing

namespace ts::testing {
namespace {

class MainMenuWaves : public GameFixture {};

TEST_F(MainMenuWaves, LevelCellsNameSurvivalLevelsAndTheDebugPanelShowsAWave) {
  ASSERT_TRUE(StartToMenu());
  PlayerManager* pm = PlayerManager::instance;
  pm->gameProgress.countCompleteLevels = pm->GetCountLevels();
  pm->gameProgress.currentLevel = 1;
  ASSERT_EQ(Press("ButtonBattle"), "");
  Frames(1);
  int survivals = 0, bosses = 0;
  for (ButtonSelectLevel* c : engine->FindObjectsOfType<ButtonSelectLevel>()) {
    ASSERT_TRUE(c->textKind);
    const std::string& scene = pm->levels[size_t(c->levelNumber - 1)].nameScene;
    const LevelSceneDef* def = Content().levels.Find(scene);
    ASSERT_NE(def, nullptr);
    EXPECT_EQ(c->textKind->text, LevelKindTag(*def, c->levelsScroll->bossTemplates)) << scene;
    survivals += c->textKind->text == "SURVIVAL";
    bosses += c->textKind->text == "BOSS";
  }
  EXPECT_GE(survivals, 1);
  EXPECT_GE(bosses, 1) << "the general's levels";

  ASSERT_EQ(Press("ButtonDebugWaves"), "");
  GameObject* panel = engine->Find("DebugWavesPanel");
  ASSERT_NE(panel, nullptr);
  EXPECT_FALSE(NewMainMenu::instance->preGamePanel->gameObject().activeSelf());
  auto* debug = panel->GetComponent<DebugWavesPanel>();
  ASSERT_EQ(debug->levelDropdown->options.size(), 50u);
  debug->levelDropdown->SetValue(3);  // level 4
  debug->waveDropdown->SetValue(1);   // wave 2
  ASSERT_EQ(Press("ButtonGenerateWaves"), "");
  const std::string text = debug->text->text;
  EXPECT_EQ(text.rfind("Level = 4    Wave = 2\n", 0), 0u) << text;
  EXPECT_NE(text.find("WAVE TANKS:\n"), std::string::npos) << text;
  EXPECT_NE(text.find("Power sum: "), std::string::npos) << text;
  ASSERT_EQ(Press("ButtonCloseDebugWaves"), "");
  EXPECT_FALSE(panel->activeSelf());
}

}  // namespace
}  // namespace ts::testing
