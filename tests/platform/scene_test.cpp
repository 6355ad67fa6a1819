// Scene loading: single, additive, asynchronous with progress, unload, surviving objects.
#include <vector>

#include "platform/scene_manager.h"
#include "tests/support/engine_fixture.h"

namespace ts::testing {
namespace {

class Marker : public Behaviour<Marker> {
 public:
  int awakes = 0, destroys = 0;
  // Must outlive the object, since it is written during destruction; null means nobody is
  // interested.
  bool* destroyedFlag = nullptr;
  void Awake() override { ++awakes; }
  void OnDestroy() override {
    if (destroyedFlag) *destroyedFlag = true;
  }
};

class SceneTest : public EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    for (const char* name : {"MainScene", "Shop", "Level1"}) {
      SceneDef def;
      // The name is captured by value, because the steps run when a scene is loaded, long after
      // this loop has ended.
      std::string n = name;
      for (int i = 0; i < 3; ++i)
        def.steps.push_back([this, n, i] { engine->CreateObject(n + "#" + std::to_string(i))->AddComponent<Marker>(); });
      engine->scenes().Register(name, std::move(def));
    }
    // Records each load in order. The token is kept so that a test can unsubscribe.
    token = engine->scenes().SubscribeSceneLoaded([this](Scene s, LoadSceneMode m) { loaded.push_back({s.name, m}); });
  }
  SceneManager& sm() { return engine->scenes(); }
  std::vector<std::pair<std::string, LoadSceneMode>> loaded;
  int token = 0;
  // Members, not locals: the survivor is destroyed with the engine after the test body.
  bool survivorDestroyed = false, oldDestroyed = false;
};

TEST_F(SceneTest, SingleLoadReplacesScenesButKeepsSurvivors) {
  GameObject* keep = engine->CreateObject("Profile");
  keep->AddComponent<Marker>()->destroyedFlag = &survivorDestroyed;
  engine->DontDestroyOnLoad(keep);
  engine->CreateObject("old")->AddComponent<Marker>()->destroyedFlag = &oldDestroyed;
  Ref<GameObject> rk = keep;

  // Outside a tick the load is finished when the call returns, so the checks need no frame.
  Scene s = sm().LoadScene("MainScene");
  EXPECT_TRUE(s.isLoaded);
  EXPECT_EQ(sm().GetActiveScene().name, "MainScene");
  EXPECT_TRUE(oldDestroyed);
  EXPECT_FALSE(survivorDestroyed);
  EXPECT_TRUE(rk);
  // The object of the last of the three steps, so its presence shows that the scene was built to
  // the end.
  ASSERT_NE(engine->Find("MainScene#2"), nullptr);
  EXPECT_EQ(engine->Find("MainScene#2")->GetComponent<Marker>()->awakes, 1);
  EXPECT_EQ(loaded, (std::vector<std::pair<std::string, LoadSceneMode>>{{"MainScene", LoadSceneMode::Single}}));
  // New objects go to the active scene.
  EXPECT_EQ(engine->CreateObject("x")->scene(), s.handle);
}

TEST_F(SceneTest, AdditiveLoadKeepsTheActiveSceneAndUnloadRemovesOnlyItsObjects) {
  sm().LoadScene("MainScene");
  sm().LoadScene("Shop", LoadSceneMode::Additive);
  EXPECT_EQ(sm().GetActiveScene().name, "MainScene");
  EXPECT_EQ(sm().sceneCount(), 2);
  Ref<GameObject> shopObj = engine->Find("Shop#0");
  ASSERT_TRUE(shopObj);
  sm().UnloadSceneAsync("Shop");
  // No frame has run since the unload was asked for: outside a tick the objects are gone at once,
  // despite the Async in the name.
  EXPECT_FALSE(shopObj);
  EXPECT_NE(engine->Find("MainScene#0"), nullptr);
  EXPECT_EQ(sm().sceneCount(), 1);
  EXPECT_TRUE(sm().SetActiveScene(sm().GetSceneByName("MainScene")));
  // A scene that has been unloaded can no longer be made active.
  EXPECT_FALSE(sm().SetActiveScene(sm().GetSceneByName("Shop")));
}

TEST_F(SceneTest, AsyncLoadReportsProgressAndWaitsForActivation) {
  sm().LoadScene("MainScene");
  // Drops the entry for MainScene, so the counts below concern Level1 alone.
  loaded.clear();
  auto op = sm().LoadSceneAsync("Level1", LoadSceneMode::Additive);
  ASSERT_NE(op, nullptr);
  // Set before the first frame, or the scene could go live as soon as it is built.
  op->allowSceneActivation = false;
  std::vector<float> progress;
  // Each frame runs one of the three build steps and adds 0.3: 0.3, 0.6, 0.9. The other three
  // frames show that progress waits there, and 1.0 comes only with activation.
  for (int i = 0; i < 6; ++i) {
    Frames(1);
    progress.push_back(op->progress());
  }
  EXPECT_NEAR(progress[0], 0.3f, 1e-5);
  EXPECT_NEAR(progress[2], 0.9f, 1e-5);
  EXPECT_NEAR(progress[5], 0.9f, 1e-5);  // held before activation
  EXPECT_FALSE(op->isDone());
  EXPECT_EQ(engine->Find("Level1#0"), nullptr);  // built but not live: not found, not awake
  EXPECT_TRUE(loaded.empty());
  op->allowSceneActivation = true;
  Frames(1);
  EXPECT_TRUE(op->isDone());
  EXPECT_EQ(op->progress(), 1.0f);
  ASSERT_NE(engine->Find("Level1#0"), nullptr);
  EXPECT_EQ(engine->Find("Level1#0")->GetComponent<Marker>()->awakes, 1);
  EXPECT_EQ(loaded.size(), 1u);
}

TEST_F(SceneTest, LoadRequestedDuringATickHappensAtTheFrameEnd) {
  sm().LoadScene("MainScene");
  struct Loader : Behaviour<Loader> {
    // Replacing the scene at once would take away the object whose Update is still running, so the
    // request waits. The loader belongs to MainScene and goes with it.
    void Update() override { Engine::Get().scenes().LoadScene("Shop"); }
  };
  engine->CreateObject("loader")->AddComponent<Loader>();
  Frames(1);
  EXPECT_EQ(sm().GetActiveScene().name, "Shop");
  EXPECT_EQ(engine->Find("loader"), nullptr);
}

TEST_F(SceneTest, UnknownSceneAndUnsubscribe) {
  EXPECT_FALSE(sm().LoadScene("Nowhere").valid());
  EXPECT_EQ(sm().LoadSceneAsync("Nowhere"), nullptr);
  EXPECT_TRUE(log.Contains(LogLevel::Error, "no scene named 'Nowhere'"));
  sm().UnsubscribeSceneLoaded(token);
  sm().LoadScene("Shop");
  // Empty for two reasons: the failed loads told nobody, and the successful one came after
  // unsubscribing.
  EXPECT_TRUE(loaded.empty());
}

}  // namespace
}  // namespace ts::testing
