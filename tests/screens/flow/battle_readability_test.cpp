// What tells a player what is going on in a real battle: the three levels named apart on
// every screen, the low-health glow, the death moment before the result panel, the
// drawing order of the battle's layers and the layout of narrow and portrait windows.
#include <gtest/gtest.h>

#include <algorithm>

#include "battle/hero/camera_follow.h"
#include "battle/hero/hero_death.h"
#include "battle/hero/hero_params.h"
#include "battle/hero/hero_tank.h"
#include "battle/hero/hero_warnings.h"
#include "battle/rewards/perks.h"
#include "platform/render/render_components.h"
#include "platform/physics/collider.h"
#include "platform/ui/graphic.h"
#include "profile/player_manager.h"
#include "screens/common/loading_screen_manager.h"
#include "screens/ingame/in_game_menu.h"
#include "tests/screens/support/game_fixture.h"

namespace ts::testing {
namespace {

// Drives the whole game from the menu into a battle and judges what the player would see.
// EnterBattle stores the stage in the profile, presses the two buttons that start a battle and
// waits until both the hero and the in-game menu exist. The tests then change the hero, a panel or
// the window size, let frames run, and read the outcome from the UI draw list, screen rectangles,
// raycasts and scene objects. In the draw list a later text lies over an earlier one, which is how
// layers are compared.
class BattleReadability : public GameFixture {
 protected:
  // An object that does not exist counts as not shown, just like one that is inactive itself or
  // has an inactive parent.
  bool Shown(const char* name) const {
    GameObject* go = engine->Find(name);
    return go && go->activeInHierarchy();
  }
  // A failed ASSERT in here leaves only this helper; the calling test carries on with the next
  // statement.
  void EnterBattle(int level) {
    ASSERT_TRUE(StartToMenu());
    // Has to be set before the buttons are pressed, because the level to load is taken from the
    // profile.
    PlayerManager::instance->gameProgress.currentLevel = level;
    ASSERT_EQ(Press("ButtonBattle"), "");
    Frames(1);
    ASSERT_EQ(Press("ButtonPlay"), "");
    ASSERT_TRUE(RunUntil([] { return !LoadingScreenManager::IsLoading() && BattleHero() && MenuInGame::instance; }, 20));
    Frames(2);
  }
  /// Every text drawn this frame, in drawing order.
  std::vector<std::string> DrawnTexts() {
    std::vector<std::string> out;
    for (const UiDrawCmd& c : ui->DrawList().cmds)
      if (c.kind == UiDrawCmd::Text) out.push_back(c.text);
    return out;
  }
  /// Where the first drawn text containing `part` comes in the drawing order (-1: none).
  int DrawnAt(const std::string& part) {
    std::vector<std::string> t = DrawnTexts();
    // The match is a case-sensitive substring and the first hit wins. The index counts texts only,
    // not other draw commands, so it is useful for comparing with another index of the same frame.
    for (size_t i = 0; i < t.size(); ++i)
      if (t[i].find(part) != std::string::npos) return static_cast<int>(i);
    return -1;
  }
  UiRect Rect(const char* name) {
    GameObject* go = engine->Find(name);
    EXPECT_NE(go, nullptr) << name;
    // A missing object fails the test through the EXPECT above but still yields a default
    // rectangle, so the remaining checks run.
    return go ? go->GetComponent<RectTransform>()->ComputeLayout().screen : UiRect{};
  }
  static bool Overlap(const UiRect& a, const UiRect& b) {
    // The comparisons are strict, so rectangles that merely share an edge do not overlap: with a
    // from x 0 to 10 and b starting at 10, the test 10 < 0 + 10 is false.
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
  }
};

TEST_F(BattleReadability, TheStageTheRankAndTheTankLevelAreNamedApartAndHeroStatsNamesTheTank) {
  ASSERT_TRUE(StartToMenu());
  // The menu is already open here, so a frame has to run before the new stage can appear in the
  // draw list.
  PlayerManager::instance->gameProgress.currentLevel = 3;
  Frames(1);
  EXPECT_GE(DrawnAt("STAGE 3"), 0) << "the menu names the stage";
  ASSERT_EQ(Press("ButtonBattle"), "");
  Frames(2);
  EXPECT_GE(DrawnAt("TANK LV 1"), 0) << "the tank cells and the chosen tank name the tank's level";
  EXPECT_EQ(DrawnAt("LEVEL"), -1) << "no bare LEVEL on the pre-battle panel";
  ASSERT_EQ(Press("ButtonPlay"), "");
  // The same wait as in EnterBattle, written out because this test has to look at the pre-battle
  // panel between the two presses.
  ASSERT_TRUE(RunUntil([] { return !LoadingScreenManager::IsLoading() && BattleHero() && MenuInGame::instance; }, 20));
  Frames(2);
  EXPECT_EQ(MenuInGame::instance->waveProgressBarText->text, "STAGE 3");

  ASSERT_EQ(Press("ButtonPause"), "");
  Frames(1);
  ASSERT_EQ(Press("ButtonDebugParams"), "");
  Frames(1);
  const std::string stats = engine->Find("Params")->GetComponent<Text>()->text;
  // rfind with start position 0 can match only at the very beginning, so this is a prefix test: it
  // gives 0 for a match and npos otherwise.
  EXPECT_EQ(stats.rfind("Rookie   TANK LV 1   RANK 1\n", 0), 0u) << stats;
  EXPECT_EQ(stats.find("Tank1"), std::string::npos) << "the id instead of the name: " << stats;
}

TEST_F(BattleReadability, TheLowHealthGlowShowsBelowTheThresholdAndBeatsFasterTheLowerItGets) {
  LowHealthWarning w;
  // Health is a fraction of the full value. The pair 0.3 and 0.29 at the same moment pins the
  // threshold as exclusive: exactly 0.3 does not glow yet.
  struct Case {
    float health, seconds;
    bool shown;
  } cases[] = {{1.0f, 0, false}, {0.3f, 0.2f, false}, {0.29f, 0.2f, true}, {0.05f, 0.7f, true}, {0.0001f, 0, true}};
  for (const Case& c : cases) {
    const float g = w.GlowFor(c.health, c.seconds);
    EXPECT_EQ(g > 0, c.shown) << c.health;
    EXPECT_LE(g, 1) << c.health;
  }
  // The darkest moment of the beat is brighter near death than at the threshold.
  float lowNear = 1, lowFar = 1;
  // Samples two seconds of the beat in steps of 0.01 and keeps the minimum of each. Both health
  // values lie below the 0.3 threshold, so both glow and only the depth of the dip differs.
  for (int i = 0; i < 200; ++i) {
    lowNear = std::min(lowNear, w.GlowFor(0.02f, i * 0.01f));
    lowFar = std::min(lowFar, w.GlowFor(0.28f, i * 0.01f));
  }
  EXPECT_GT(lowNear, lowFar + 0.2f);

  EnterBattle(3);
  HeroTank* hero = BattleHero();
  auto* warning = engine->FindObjectOfType<LowHealthWarning>();
  ASSERT_NE(warning, nullptr);
  Frames(1);
  EXPECT_FALSE(warning->showing());
  // Ten percent is well below the glow threshold. The lower bound of 1 keeps the hero alive when
  // the cast rounds down to zero, as it would for a full health of 5.
  hero->currentHealth = std::max(1, static_cast<int>(hero->heroParams->health * 0.1f));
  Frames(2);
  EXPECT_TRUE(warning->showing());
  EXPECT_TRUE(Shown("Left1")) << "the bands are on screen";
  hero->IncCurrentHealth(static_cast<float>(hero->heroParams->health));
  Frames(1);
  EXPECT_FALSE(warning->showing()) << "repaired, the glow goes";
  EXPECT_FALSE(Shown("Left1"));
}

TEST_F(BattleReadability, TheHeroLeavesADarkWreckTheBattleSlowsAndTheCameraHoldsUntilTheResultPanel) {
  EnterBattle(3);
  HeroTank* hero = BattleHero();
  hero->GetMeshRenders();
  // Copied before the fatal hit, because the hero can no longer be asked for its position
  // afterwards.
  const Vector3 where = hero->transform().position();
  size_t visibleParts = 0;
  // Counts the opaque renderers that are really visible. The number is the upper limit for the
  // wreck, which must not bring hidden or transparent parts into view.
  for (const auto& r : hero->meshRends)
    if (r && r->enabled() && r->gameObject().activeInHierarchy() && !r->material->transparent) ++visibleParts;
  // Immortality is switched off and the damage exceeds the current health by 1000, so that this
  // single hit is meant to be fatal.
  hero->heroParams->isImmortal = false;
  hero->TakeDamage(hero->currentHealth + 1000, nullptr);
  Frames(1);
  ASSERT_EQ(BattleHero(), nullptr);
  GameObject* wreck = engine->Find("HeroWreck");
  ASSERT_NE(wreck, nullptr);
  EXPECT_LT((wreck->transform().position() - where).magnitude(), 0.01f);
  std::vector<MeshRenderer*> parts = wreck->GetComponentsInChildren<MeshRenderer>();
  EXPECT_GE(parts.size(), 2u) << "hull and turret";
  EXPECT_LE(parts.size(), visibleParts);
  for (MeshRenderer* r : parts) {
    const Color c = r->material->color;
    // The three channels together must stay below 0.9, an average of 0.3 each; a grey of 0.2 sums
    // to 0.6 and passes.
    EXPECT_LT(c.r + c.g + c.b, 0.9f) << "darkened";
  }
  EXPECT_EQ(wreck->GetComponentInChildren<Collider>(), nullptr) << "nothing to drive into or shoot";
  EXPECT_LT(engine->timeScale(), 0.5f) << "the moment of death is slowed";
  auto* rig = engine->FindObjectOfType<CameraFollow>();
  ASSERT_NE(rig, nullptr);
  EXPECT_EQ(rig->playerToFollowTransform.get(), &wreck->transform()) << "the camera holds on the wreck";
  EXPECT_FALSE(Shown("GameOverPanel")) << "the result waits for the moment";

  ASSERT_TRUE(RunUntil([this] { return Shown("GameOverPanel"); }, 10));
  EXPECT_NE(engine->Find("HeroWreck"), nullptr) << "the wreck stays under the result panel";
  EXPECT_FALSE(wreck->GetComponent<HeroDeathMoment>()->active()) << "the pause took the clock";
}

TEST_F(BattleReadability, TheRankUpBannerAndThePerkTitleDrawOverTheBattleScreenAndPanelsOverAll) {
  EnterBattle(3);
  auto* level = engine->FindObjectOfType<LevelUpButton>();
  ASSERT_NE(level, nullptr);
  // Enough experience for a rank at one stroke; the open window asserted below confirms that it
  // arrived.
  if (auto* exp = HeroExperience::instance.get()) exp->AddExp(100000);
  Frames(1);
  ASSERT_TRUE(level->IsWindowOpen());
  ASSERT_TRUE(Shown("LevelUpFlash"));
  // The stage text belongs to the battle screen and serves as the reference layer. Since it is
  // asserted to be at least 0, a missing banner or title, which gives -1, fails the comparisons
  // too.
  const int stage = DrawnAt("STAGE 3");
  ASSERT_GE(stage, 0);
  EXPECT_GT(DrawnAt("RANK UP!"), stage);
  EXPECT_GT(DrawnAt("CHOOSE A PERK"), stage);
  // The window's backdrop takes a tap on the wave bar.
  const UiRect bar = Rect("WaveBar");
  // The raycast goes through the centre of the wave bar and must report what lies on top there, so
  // it tests who receives the tap, not just the drawing order.
  GameObject* hit = ui->Raycast({bar.x + bar.width / 2, bar.y + bar.height / 2});
  ASSERT_NE(hit, nullptr);
  EXPECT_EQ(hit->name, "PerkWindow");
  level->ClickCloseUpgradeWindow();
  Frames(1);
  // The pause panel still covers the level display of the reward layer.
  ASSERT_EQ(Press("ButtonPause"), "");
  Frames(1);
  EXPECT_GT(DrawnAt("PAUSED"), DrawnAt("STAGE 3"));
  const UiRect lp = Rect("LevelPanel");
  hit = ui->Raycast({lp.x + lp.width / 2, lp.y + lp.height / 2});
  ASSERT_NE(hit, nullptr);
  EXPECT_EQ(hit->name, "PausePanel");
}

TEST_F(BattleReadability, NarrowAndPortraitWindowsKeepTheJoystickAndTheSkillButtonsApart) {
  EnterBattle(3);
  // One running battle is resized through all the sizes, so the layout has to adapt live and not
  // just when the scene is built.
  for (Vector2 size : {Vector2{480, 750}, Vector2{760, 740}, Vector2{1024, 768}, Vector2{1280, 720}, Vector2{720, 1280}}) {
    SCOPED_TRACE(std::to_string(int(size.x)) + "x" + std::to_string(int(size.y)));
    engine->display().width = static_cast<int>(size.x);
    engine->display().height = static_cast<int>(size.y);
    Frames(2);
    const UiRect area = Rect("JoystickArea");
    const UiRect base = Rect("JoystickBkg");
    for (const char* b : {"ButtonSkill1", "ButtonSkill2"}) {
      const UiRect sb = Rect(b);
      EXPECT_FALSE(Overlap(sb, base)) << "the joystick sits under " << b;
      // Touching is allowed: the button may start exactly where the joystick's area ends.
      EXPECT_GE(sb.x, area.x + area.width) << b << " reaches into the joystick's half";
      EXPECT_GE(sb.x, 0) << b;
      // Half a pixel of tolerance absorbs rounding from the scaled layout.
      EXPECT_LE(sb.x + sb.width, size.x + 0.5f) << b;
    }
    for (const char* top : {"WaveBar", "ButtonPause", "LevelPanel"}) {
      const UiRect r = Rect(top);
      EXPECT_GE(r.x, -0.5f) << top;
      EXPECT_LE(r.x + r.width, size.x + 0.5f) << top;
    }
    EXPECT_FALSE(Overlap(Rect("LevelUpButton"), Rect("WaveBar")));
    EXPECT_FALSE(Overlap(Rect("WaveBar"), Rect("ButtonPause")));
  }
}

}  // namespace
}  // namespace ts::testing
