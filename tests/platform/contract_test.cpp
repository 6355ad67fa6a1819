// Promises of the engine that game code builds on and that once broke silently: clocks
// inside fixed steps, names checked where they are written, scenes loaded mid-tick.
#include "platform/scene_manager.h"
#include "tests/support/engine_fixture.h"

namespace ts::testing {
namespace {

// In its first fixed step, asks for its own destruction and a delayed call, both 0.5 s on.
class TimedExit : public Behaviour<TimedExit> {
 public:
  void FixedUpdate() override {
    if (asked) return;
    asked = true;
    Invoke("Mark", 0.5f);
    Destroy(&gameObject(), 0.5f);
  }
  void Mark() { *markedFrame = Engine::Get().frameCount(); }
  void OnDestroy() override { *destroyedFrame = Engine::Get().frameCount(); }
  static constexpr MethodEntry<TimedExit> kMethods[] = {{"Mark", &TimedExit::Mark}};
  bool asked = false;
  uint64_t* markedFrame = nullptr;
  uint64_t* destroyedFrame = nullptr;
};

using ContractTest = EngineFixture;

TEST_F(ContractTest, DestroyDelaysCountFromTheStepClockAsInvokeDoes) {
  uint64_t marked = 0, destroyed = 0;
  auto* t = engine->CreateObject("shell")->AddComponent<TimedExit>();
  t->markedFrame = &marked;
  t->destroyedFrame = &destroyed;
  engine->Tick(0.05f);   // fixed steps at 0.02 and 0.04: both asked for at step time 0.02
  engine->Tick(0.475f);  // frame time 0.525: past 0.52, short of 0.55 (0.05 + 0.5)
  EXPECT_EQ(marked, 2u);
  EXPECT_EQ(destroyed, 2u) << "a destruction asked for in a fixed step must count from that step's time";
}

class Spawner : public Behaviour<Spawner> {
 public:
  void Shoot() { ++shots; }
  Sequence Waves() {
    ++waves;
    co_await Wait(1);
    ++waves;
  }
  static constexpr MethodEntry<Spawner> kMethods[] = {{"Shoot", &Spawner::Shoot}};
  static constexpr SequenceEntry<Spawner> kSequences[] = {{"Waves", &Spawner::Waves}};
  int shots = 0, waves = 0;
};
class BossSpawner : public Behaviour<BossSpawner, Spawner> {};

TEST_F(ContractTest, MisspeltMethodNamesAreErrorsAtTheCall) {
  auto* s = engine->CreateObject("spawner")->AddComponent<BossSpawner>();
  s->Invoke("Shot", 1);
  EXPECT_TRUE(log.Contains(LogLevel::Error, "Invoke: "));
  EXPECT_TRUE(log.Contains(LogLevel::Error, "BossSpawner has no method 'Shot'"));
  s->InvokeRepeating("Shoott", 0, 1);
  EXPECT_TRUE(log.Contains(LogLevel::Error, "has no method 'Shoott'"));
  EXPECT_FALSE(s->StartSequence("Wave"));
  EXPECT_TRUE(log.Contains(LogLevel::Error, "BossSpawner has no sequence 'Wave'"));
  EXPECT_FALSE(s->IsInvoking());
  EXPECT_EQ(log.lines().size(), 3u) << "each mistake is reported once, at the call";

  // Names registered by a base class are found from the derived one.
  log.Clear();
  s->InvokeRepeating("Shoot", 0.5f, 1);
  EXPECT_TRUE(s->StartSequence("Waves"));
  EXPECT_EQ(s->waves, 1);
  EXPECT_TRUE(s->IsSequenceRunning("Waves"));
  Seconds(2.6f);
  EXPECT_EQ(s->shots, 3);
  EXPECT_EQ(s->waves, 2);
  EXPECT_TRUE(log.lines().empty());
}

class SceneSwitcher : public Behaviour<SceneSwitcher> {
 public:
  void Update() override {
    if (!asked) {
      asked = true;
      requested = Engine::Get().scenes().LoadScene("Arena");
    }
  }
  bool asked = false;
  Scene requested;
};

TEST_F(ContractTest, LoadSceneDuringATickReturnsTheSceneThatBecomesLoaded) {
  engine->scenes().Register("Arena", {{[this] { engine->CreateObject("ground"); }}});
  GameObject* holder = engine->CreateObject("switcher");
  engine->DontDestroyOnLoad(holder);
  auto* sw = holder->AddComponent<SceneSwitcher>();
  Frames(1);
  Scene s = sw->requested;
  ASSERT_TRUE(s.valid()) << "the scene asked for during a tick has its handle at once";
  EXPECT_EQ(s.name, "Arena");
  EXPECT_FALSE(s.isLoaded) << "it loads at the end of the frame";
  Scene now = engine->scenes().GetScene(s.handle);
  EXPECT_TRUE(now.isLoaded);
  EXPECT_EQ(engine->scenes().GetActiveScene(), s);
  EXPECT_TRUE(engine->scenes().SetActiveScene(s));
  EXPECT_EQ(engine->Find("ground")->scene(), s.handle);
}

}  // namespace
}  // namespace ts::testing
