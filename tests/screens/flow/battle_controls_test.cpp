// What a new player meets in a real battle and on the menu, driven by real pointer and
// key events through the input system (not by calling the widgets): the attack area and
// the mouse, the perk window's press grace and card area, the skill keys and the first
// battle's controls hint, the back key on stacked panels and quitting from the menu.
#include <gtest/gtest.h>

#include "battle/hero/aim_attack.h"
#include "battle/hero/hero_tank.h"
#include "battle/rewards/perks.h"
#include "battle/skills/button_skill.h"
#include "platform/scene_manager.h"
#include "platform/ui/input_system.h"
#include "profile/player_manager.h"
#include "screens/common/loading_screen_manager.h"
#include "screens/ingame/in_game_menu.h"
#include "tests/screens/support/game_fixture.h"

namespace ts::testing {
namespace {

class BattleControls : public GameFixture {
 protected:
  InputSystem& In() { return *engine->GetSystem<InputSystem>(); }
  void Queue(InputEventType t, const std::string& key = "", int id = -1, Vector2 at = {}) {
    In().Queue(InputEvent{t, key, id, at});
  }
  /// A click (down and up on the next frame) at screen fractions from the bottom left.
  void Click(Vector2 frac, int id = -1) {
    const Vector2 p{frac.x * engine->display().width, frac.y * engine->display().height};
    Queue(InputEventType::PointerDown, "", id, p);
    Frames(1);
    Queue(InputEventType::PointerUp, "", id, p);
    Frames(1);
  }
  void ClickAt(Vector2 p, int id = -1) { Click({p.x / engine->display().width, p.y / engine->display().height}, id); }
  /// A key tapped inside one frame.
  void Tap(const char* key) {
    Queue(InputEventType::KeyDown, key);
    Queue(InputEventType::KeyUp, key);
    Frames(2);
  }
  bool Shown(const char* name) const {
    GameObject* go = engine->Find(name);
    return go && go->activeInHierarchy();
  }
  void EnterBattle(int level) {
    ASSERT_TRUE(StartToMenu());
    ASSERT_NE(PlayerManager::instance, nullptr);
    PlayerManager::instance->gameProgress.currentLevel = level;
    ASSERT_EQ(Press("ButtonBattle"), "");
    Frames(1);
    ASSERT_EQ(Press("ButtonPlay"), "");
    ASSERT_TRUE(RunUntil([] { return !LoadingScreenManager::IsLoading() && BattleHero() && MenuInGame::instance; }, 20));
    Frames(2);
  }
  Vector2 Centre(const char* name) {
    GameObject* go = engine->Find(name);
    EXPECT_NE(go, nullptr) << name;
    if (!go) return {};
    const UiRect r = go->GetComponent<RectTransform>()->ComputeLayout().screen;
    return {r.x + r.width / 2, r.y + r.height / 2};
  }
};

TEST_F(BattleControls, AMouseClickOnTheFieldNeverStopsFiringAndTheBadgeShowsTheState) {
  EnterBattle(3);
  HeroTank* hero = BattleHero();
  auto* badge = engine->FindObjectOfType<FireStateBadge>();
  ASSERT_NE(badge, nullptr);
  EXPECT_TRUE(hero->shootTrigger);
  EXPECT_EQ(badge->state(), FireStateBadge::State::Firing);
  // A desktop player clicks around the right half of the screen.
  Click({0.75f, 0.5f});
  Click({0.9f, 0.8f});
  EXPECT_TRUE(hero->shootTrigger) << "a mouse click turned firing off";
  EXPECT_EQ(badge->state(), FireStateBadge::State::Firing);
  // A finger keeps the touch rule: up stops, and the badge says so; a press restarts it.
  Click({0.75f, 0.5f}, 0);
  EXPECT_FALSE(hero->shootTrigger);
  EXPECT_EQ(badge->state(), FireStateBadge::State::Stopped);
  EXPECT_NE(badge->label->text.find("FIRE OFF"), std::string::npos);
  Queue(InputEventType::PointerDown, "", -1, {960, 360});
  Frames(1);
  EXPECT_TRUE(hero->shootTrigger);
  Queue(InputEventType::PointerUp, "", -1, {960, 360});
  Frames(2);
  EXPECT_TRUE(hero->shootTrigger);
  EXPECT_EQ(badge->label->text, "AUTO-FIRE");
}

TEST_F(BattleControls, ThePerkWindowLetsAPressOnItsWayPassAndKeepsClearOfTheSkillButtons) {
  EnterBattle(3);
  auto* level = engine->FindObjectOfType<LevelUpButton>();
  ASSERT_NE(level, nullptr);
  // Every window shape: no card covers a skill button.
  for (Vector2 size : {Vector2{1280, 720}, Vector2{1560, 720}, Vector2{1024, 768}, Vector2{1920, 1080}, Vector2{760, 740},
                       Vector2{480, 750}}) {
    SCOPED_TRACE(std::to_string(int(size.x)) + "x" + std::to_string(int(size.y)));
    engine->display().width = static_cast<int>(size.x);
    engine->display().height = static_cast<int>(size.y);
    level->GainLevels(1);
    Frames(2);
    ASSERT_TRUE(level->IsWindowOpen());
    for (const char* b : {"ButtonSkill1", "ButtonSkill2"}) {
      const UiRect sb = engine->Find(b)->GetComponent<RectTransform>()->ComputeLayout().screen;
      for (const char* c : {"PerkButton1", "PerkButton2", "PerkButton3", "PerkWindowClose"}) {
        const UiRect cr = engine->Find(c)->GetComponent<RectTransform>()->ComputeLayout().screen;
        const bool overlap = cr.x < sb.x + sb.width && sb.x < cr.x + cr.width && cr.y < sb.y + sb.height &&
                             sb.y < cr.y + cr.height;
        EXPECT_FALSE(overlap) << c << " covers " << b;
        EXPECT_GE(cr.x, 0) << c;
        EXPECT_LE(cr.x + cr.width, size.x) << c;
      }
    }
    level->ClickCloseUpgradeWindow();
    level->countAvailableUpgrades = 0;
    Frames(1);
  }
  engine->display().width = 1280;
  engine->display().height = 720;
  Frames(1);

  // The window opens by itself; a click on a card right after spends nothing, a later
  // one does.
  auto* perks = engine->FindObjectOfType<PerksManager>();
  level->GainLevels(1);
  Frames(1);
  const Vector2 card = Centre("PerkButton2");
  ClickAt(card);
  EXPECT_EQ(perks->perksTaken, 0) << "a press on its way took a perk";
  EXPECT_TRUE(level->IsWindowOpen());
  for (int i = 0; i < 40; ++i) Frames(1);
  ClickAt(card);
  EXPECT_EQ(perks->perksTaken, 1);
  EXPECT_FALSE(level->IsWindowOpen());
  // A press by name (scripts, bots) is not held back.
  level->GainLevels(1);
  Frames(1);
  ASSERT_EQ(Press("PerkButton1"), "");
  Frames(1);
  EXPECT_EQ(perks->perksTaken, 2);
}

TEST_F(BattleControls, SkillButtonsNameTheirKeysAndAOneFrameTapFiresTheSkill) {
  EnterBattle(3);
  auto buttons = ButtonSkill::All(*engine);
  ASSERT_EQ(buttons.size(), 2u);
  for (ButtonSkill* b : buttons) {
    ASSERT_TRUE(b->keyText);
    EXPECT_EQ(b->keyText->text, b->skillSlot == 0 ? "Q" : "E");
  }
  engine->display().gamepads = 1;
  Frames(1);
  for (ButtonSkill* b : buttons) EXPECT_EQ(b->keyText->text, b->skillSlot == 0 ? "LB" : "RB");
  engine->display().gamepads = 0;
  ButtonSkill* first = buttons[0]->skillSlot == 0 ? buttons[0] : buttons[1];
  ASSERT_FALSE(first->isReloading);
  Tap("q");
  Frames(1);
  EXPECT_TRUE(first->isReloading) << "a tap of q inside one frame did not fire the skill";
}

TEST_F(BattleControls, TheControlsHintShowsOnTheFirstBattleUntilClosedAndTheBackKeyClosesTopPanelsFirst) {
  EnterBattle(3);
  ASSERT_TRUE(Shown("ControlsHint"));
  // The back key closes the hint first, and it stays closed.
  Tap("escape");
  EXPECT_FALSE(Shown("ControlsHint"));
  EXPECT_FALSE(Shown("PausePanel"));
  EXPECT_EQ(engine->prefs().GetInt(MenuInGame::kControlsHintPref), 1);

  // Escape in the perk window is "later"; the pause does not open over it.
  auto* level = engine->FindObjectOfType<LevelUpButton>();
  level->GainLevels(1);
  Frames(1);
  ASSERT_TRUE(level->IsWindowOpen());
  Tap("escape");
  EXPECT_FALSE(level->IsWindowOpen());
  EXPECT_FALSE(Shown("PausePanel"));
  EXPECT_EQ(level->countAvailableUpgrades, 1) << "later keeps the upgrade";
  EXPECT_EQ(engine->timeScale(), 1);
  // Then the pause; the hero stats over it close first, then the pause itself.
  Tap("escape");
  EXPECT_TRUE(Shown("PausePanel"));
  ASSERT_EQ(Press("ButtonDebugParams"), "");
  Frames(1);
  Tap("escape");
  EXPECT_FALSE(Shown("DebugParamsPanel"));
  EXPECT_EQ(engine->timeScale(), 1);
  // The start button does not stack the pause on the perk window either.
  level->ClickOpenUpgradeWindow();
  Frames(1);
  Queue(InputEventType::ButtonDown, "start");
  Frames(1);
  Queue(InputEventType::ButtonUp, "start");
  Frames(1);
  EXPECT_FALSE(Shown("PausePanel"));

  // A later battle shows no hint.
  level->ClickCloseUpgradeWindow();
  MenuInGame::instance->ClickRestart();
  ASSERT_TRUE(RunUntil([] { return !LoadingScreenManager::IsLoading() && MenuInGame::instance; }, 20));
  Frames(2);
  EXPECT_FALSE(Shown("ControlsHint"));
}

TEST_F(BattleControls, TheMenuAsksBeforeQuittingFromItsButtonAndFromTheBackKey) {
  ASSERT_TRUE(StartToMenu());
  EXPECT_FALSE(Shown("QuitPanel"));
  Tap("escape");
  ASSERT_TRUE(Shown("QuitPanel"));
  Tap("escape");  // the question closes first
  EXPECT_FALSE(Shown("QuitPanel"));
  EXPECT_FALSE(engine->display().quitRequested);
  ASSERT_EQ(Press("ButtonQuit"), "");
  Frames(1);
  ASSERT_EQ(Press("ButtonQuitNo"), "");
  Frames(1);
  EXPECT_FALSE(Shown("QuitPanel"));
  EXPECT_FALSE(engine->display().quitRequested);
  // The back key on the pre-battle panel closes it instead of asking.
  ASSERT_EQ(Press("ButtonBattle"), "");
  Frames(1);
  Tap("escape");
  EXPECT_FALSE(Shown("QuitPanel"));
  EXPECT_FALSE(Shown("PreGamePanel"));
  ASSERT_EQ(Press("ButtonQuit"), "");
  Frames(1);
  ASSERT_EQ(Press("ButtonQuitYes"), "");
  EXPECT_TRUE(engine->display().quitRequested);
}

}  // namespace
}  // namespace ts::testing
