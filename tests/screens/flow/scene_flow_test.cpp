// The splash, the loading screen and the level load: which scenes load and unload in
// which order, which one is active, when the overlay is opaque, and the hero spawned
// once when a level comes with the in-battle menu.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "battle/core/game_manager.h"
#include "battle/hero/hero_tank.h"
#include "platform/scene_manager.h"
#include "platform/ui/canvas.h"
#include "profile/player_manager.h"
#include "screens/common/loading_screen_manager.h"
#include "screens/flow/splash_screen.h"
#include "screens/menu/base_main_menu.h"
#include "screens/menu/new_main_menu.h"
#include "tests/screens/support/game_fixture.h"

namespace ts::testing {
namespace {

// Records every scene load and unload that happens after Watch, together with the overlay's alpha
// and the active scene at that moment. The tests start a transition, run frames until the loader
// reports that it is done, and then compare positions in the recorded list or look at the scenes
// left open. Watch therefore has to come before the transition under test, and after any earlier
// one that should stay out of the list. The last tests leave the list aside and check repeated
// requests, an unknown scene name and a damaged save through the loader, the log and the menu.
class SceneFlow : public GameFixture {
 protected:
  // "+Name" loaded, "-Name" unloaded, with the overlay's alpha at that moment.
  struct Event {
    std::string what;
    // Holds -1 when no overlay could be read, which keeps that case apart from a fully transparent
    // overlay at 0.
    float overlay;
    std::string active;
  };
  // Kept in the order in which the engine reports them; the order checks rely on this.
  std::vector<Event> events;

  void Watch() {
    auto overlay = [] {
      // Looked up anew at each event, because the loading screen comes and goes between events.
      LoadingScreenManager* m = LoadingScreenManager::instance;
      if (!m || !m->fadeOverlay) return -1.0f;
      auto* g = m->fadeOverlay->gameObject().GetComponent<CanvasGroup>();
      return g ? g->alpha : -1.0f;
    };
    // The callback stores into the fixture through this, and the alpha is read while the event is
    // being reported, not later when the fade has moved on.
    engine->scenes().SubscribeSceneLoaded([this, overlay](Scene s, LoadSceneMode) {
      events.push_back({"+" + s.name, overlay(), ActiveScene()});
    });
    engine->scenes().SubscribeSceneUnloaded([this, overlay](Scene s) {
      events.push_back({"-" + s.name, overlay(), ActiveScene()});
    });
  }
  std::vector<std::string> What() const {
    std::vector<std::string> out;
    for (const Event& e : events) out.push_back(e.what);
    return out;
  }
  const Event* Find(const std::string& what) const {
    // Returns the first match, or null if there is none. The pointer leads into the vector, so it
    // must not be kept while more events can be added.
    for (const Event& e : events)
      if (e.what == what) return &e;
    return nullptr;
  }
};

TEST_F(SceneFlow, SplashWaitsThreeSecondsThenTheLoaderSwapsInTheMenuUnderAnOpaqueOverlay) {
  // Subscribed before the game starts, so that the whole chain from the splash on is recorded.
  Watch();
  Start();
  EXPECT_EQ(ActiveScene(), "Splash");
  EXPECT_EQ(engine->targetFrameRate(), -1);
  Frames(1);
  EXPECT_EQ(engine->targetFrameRate(), 60);
  // The profile and its catalogue exist from the splash on, and outlive it.
  ASSERT_NE(PlayerManager::instance, nullptr);
  ASSERT_NE(GameRoot::instance, nullptr);
  // One frame plus 2.9 seconds stops just short of the three-second wait; the 0.2 seconds further
  // down then cross it.
  Seconds(2.9f);
  EXPECT_FALSE(LoadingScreenManager::IsLoading()) << "no load before 3 seconds";
  EXPECT_EQ(OpenScenes(), std::vector<std::string>{"Splash"});
  Seconds(0.2f);
  EXPECT_TRUE(LoadingScreenManager::IsLoading());
  EXPECT_EQ(LoadingScreenManager::sceneToLoad1, "MainScene");
  EXPECT_EQ(LoadingScreenManager::sceneToLoad2, "");

  float lastAlpha = -1;
  // The condition also samples the alpha on each poll while the loader exists. Once the loader is
  // gone the variable keeps the last value seen, which is checked below.
  ASSERT_TRUE(RunUntil([&] {
    if (LoadingScreenManager* m = LoadingScreenManager::instance)
      lastAlpha = m->fadeOverlay->gameObject().GetComponent<CanvasGroup>()->alpha;
    return !LoadingScreenManager::IsLoading();
  }, 10));
  // The loading screen comes first, the splash goes while covered, then the main
  // scene; the loading screen leaves last, once it is transparent again.
  std::vector<std::string> w = What();
  // A name that never occurred gets the length of the list as its position. The left side of each
  // ASSERT_LT below must therefore be present, and that is why the later Find results can be
  // dereferenced.
  auto at = [&](const std::string& s) { return std::find(w.begin(), w.end(), s) - w.begin(); };
  ASSERT_LT(at("+Loading"), at("-Splash"));
  ASSERT_LT(at("-Splash"), at("+MainScene"));
  ASSERT_LT(at("+MainScene"), at("-Loading"));
  EXPECT_FLOAT_EQ(Find("-Splash")->overlay, 1.0f) << "the old scene goes only under a fully opaque overlay";
  // The last frame seen with the loading screen was the end of its fade-out (the
  // overlay reaches 0 in the frame it unloads itself).
  EXPECT_LT(lastAlpha, 0.1f) << "the loading screen leaves once faded out";
  EXPECT_EQ(Find("+MainScene")->active, "Loading") << "the new scene loads beside the loading screen";
  // The frame opened its page beside itself; the profile survived every change.
  ASSERT_TRUE(RunUntil([] { return BaseMainMenu::isDoneLoading && NewMainMenu::instance; }, 5));
  // The list is compared as a whole, so it also proves that neither the splash nor the loading
  // screen is still open.
  EXPECT_EQ(OpenScenes(), (std::vector<std::string>{"MainScene", "MainMenu"}));
  EXPECT_EQ(ActiveScene(), "MainMenu");
  EXPECT_NE(PlayerManager::instance, nullptr);
  EXPECT_NE(engine->Find("HeroTanksManager"), nullptr);
}

TEST_F(SceneFlow, TheLoaderWaitsInGameTime) {
  ASSERT_TRUE(StartToMenu());
  LoadingScreenManager::LoadScene("MainScene");
  // A few frames let the loading screen come up before time is frozen; otherwise there would be no
  // fade to hold.
  Frames(3);
  ASSERT_NE(LoadingScreenManager::instance, nullptr);
  engine->SetTimeScale(0);
  // Frames keep running while game time stands still. If the loader counted frames or real time,
  // it could have unloaded the menu by now.
  Frames(120);
  EXPECT_TRUE(engine->scenes().GetSceneByName("MainMenu").valid()) << "a paused game does not fade or unload";
  engine->SetTimeScale(1);
  EXPECT_TRUE(RunUntil([] { return !LoadingScreenManager::IsLoading(); }, 5));
}

TEST_F(SceneFlow, BattleButtonLoadsTheLevelWithTheInGameMenuAndTheHeroSpawnsOnce) {
  ASSERT_TRUE(StartToMenu());
  ASSERT_TRUE(engine->scenes().IsRegistered("InGameMenu"));
  // Called only after the menu is up, so the list contains the battle load and none of the earlier
  // transitions.
  Watch();
  PlayerManager::instance->SetCurrentLevel(2);
  ASSERT_EQ(Press("ButtonBattle"), "");
  Frames(1);
  ASSERT_EQ(Press("ButtonPlay"), "");
  // Both names are already set right after the press, long before the scenes themselves are
  // loaded.
  EXPECT_EQ(LoadingScreenManager::sceneToLoad1, "Level2");
  EXPECT_EQ(LoadingScreenManager::sceneToLoad2, "InGameMenu");
  ASSERT_TRUE(RunUntil([] { return !LoadingScreenManager::IsLoading(); }, 20));

  std::vector<std::string> w = What();
  auto at = [&](const std::string& s) { return std::find(w.begin(), w.end(), s) - w.begin(); };
  EXPECT_LT(at("-MainMenu"), at("+Level2"));
  EXPECT_LT(at("-MainScene"), at("+Level2"));
  EXPECT_LT(at("+Level2"), at("+InGameMenu")) << "the level loads first, the menu beside it";
  EXPECT_LT(at("+InGameMenu"), at("-Loading"));
  // The level, not the menu loaded after it, must end up as the active scene.
  EXPECT_EQ(ActiveScene(), "Level2");
  EXPECT_EQ(OpenScenes(), (std::vector<std::string>{"Level2", "InGameMenu"}));
  ASSERT_NE(GameManager::instance, nullptr);
  EXPECT_TRUE(GameManager::instance->hero);
  EXPECT_EQ(engine->FindObjectsOfType<HeroTank>().size(), 1u) << "one hero, however many scenes came along";
}

TEST_F(SceneFlow, ASecondRequestReplacesTheNamesAndOpensNoSecondLoader) {
  ASSERT_TRUE(StartToMenu());
  LoadingScreenManager::LoadScenes("Level1", "");
  // No frame runs between the two requests, so the second one arrives before the first can have
  // loaded its level.
  LoadingScreenManager::LoadScenes("Level3", "");
  int most = 0;
  ASSERT_TRUE(RunUntil([&] {
    // The peak is taken over all polls, since a second loader might exist only briefly. The final
    // check for exactly 1 also proves that a loader was seen at all.
    most = std::max(most, static_cast<int>(engine->FindObjectsOfType<LoadingScreenManager>().size()));
    return !LoadingScreenManager::IsLoading();
  }, 20));
  EXPECT_EQ(most, 1);
  EXPECT_EQ(ActiveScene(), "Level3");
  EXPECT_FALSE(engine->scenes().GetSceneByName("Level1").valid());
}

TEST_F(SceneFlow, AnUnknownSceneFallsBackToTheMainSceneInsteadOfAnEmptyScreen) {
  ASSERT_TRUE(StartToMenu());
  LoadingScreenManager::LoadScene("NoSuchScene");
  ASSERT_TRUE(RunUntil([] { return !LoadingScreenManager::IsLoading(); }, 10));
  // The fallback is not silent: the rejected name must appear in the log as an error.
  EXPECT_TRUE(log.Contains(LogLevel::Error, "cannot load 'NoSuchScene'"));
  EXPECT_TRUE(engine->scenes().GetSceneByName("MainScene").valid());
}

TEST_F(SceneFlow, ADamagedSaveFileIsSetAsideAndTheMenuSaysSoOnce) {
  std::filesystem::create_directories(dataDir());
  // Written before the game starts, because the profile is read during startup. The temporary
  // stream closes at the end of this statement, so the content is on disk by then.
  std::ofstream(dataDir() / "Inventory.gd", std::ios::binary) << "this is not a save file";
  ASSERT_TRUE(StartToMenu());
  EXPECT_TRUE(std::filesystem::exists(dataDir() / "Inventory.gd.damaged"));
  GameObject* notice = engine->Find("NoticePanel");
  ASSERT_NE(notice, nullptr) << "the notice shows on the first menu";
  // Read before the notice is dismissed, while the panel and its text still exist.
  auto* text = BaseMainMenu::instance->noticeText.get();
  EXPECT_NE(text->text.find("Inventory.gd"), std::string::npos) << text->text;
  EXPECT_GT(PlayerManager::instance->inventory.gold, 0) << "the game goes on with a working profile";
  ASSERT_EQ(Press("ButtonNoticeOk"), "");
  EXPECT_EQ(engine->Find("NoticePanel"), nullptr);
  // Back to the menu later: the notice is not shown again.
  LoadingScreenManager::LoadScene("MainScene");
  ASSERT_TRUE(RunUntil([] { return !LoadingScreenManager::IsLoading() && BaseMainMenu::instance; }, 10));
  EXPECT_EQ(engine->Find("NoticePanel"), nullptr);
}

}  // namespace
}  // namespace ts::testing
