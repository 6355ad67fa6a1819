// State the engine keeps for game code: fresh in every engine, gone with it, reset by
// scope, and harmless to read with no engine running.
#include "platform/engine_state.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine.h"
#include "tests/support/engine_fixture.h"

namespace ts::testing {
namespace {

struct RoundScope {};

// Stands for a manager with its `instance` and a few per-engine and per-round values.
class Keeper : public Behaviour<Keeper> {
 public:
  static inline EngineSlot<Keeper> instance;
  static inline EngineValue<int> kills{0};
  static inline EngineValue<int, RoundScope> round{1};
  static inline EngineValue<std::string> name{"none"};
  static inline std::vector<std::string>* journal = nullptr;

  void Awake() override { instance = this; }
  void OnDestroy() override {
    // Runs during the engine's teardown: its state is still there to read and clear.
    if (journal) journal->push_back("OnDestroy saw kills=" + std::to_string(kills.get()));
    if (instance == this) instance = nullptr;
  }
};

// An object kept by type; records when it goes.
struct Registry {
  std::vector<int> items;
  ~Registry() {
    if (Keeper::journal) Keeper::journal->push_back("Registry destroyed with " + std::to_string(items.size()));
  }
};
struct RoundRegistry {
  using EngineStateScope = RoundScope;
  int hits = 0;
};

class EngineStateTest : public EngineFixture {};

TEST_F(EngineStateTest, EveryEngineStartsFreshAndNothingCarriesOver) {
  Keeper* k = engine->CreateObject("Keeper")->AddComponent<Keeper>();
  EXPECT_EQ(Keeper::instance, k);
  Keeper::kills = 5;
  ++Keeper::kills;
  Keeper::kills += 2;
  Keeper::round = 3;
  Keeper::name = "first";
  engine->State<Registry>().items = {1, 2, 3};
  EXPECT_EQ(Keeper::kills, 8);
  EXPECT_EQ(Keeper::name->size(), 5u);

  NewEngine();
  EXPECT_EQ(Keeper::instance, nullptr);
  EXPECT_FALSE(Keeper::instance);
  EXPECT_EQ(Keeper::kills, 0);
  EXPECT_EQ(Keeper::round, 1);
  EXPECT_EQ(Keeper::name.get(), "none");
  EXPECT_EQ(engine->FindState<Registry>(), nullptr);
  EXPECT_TRUE(engine->State<Registry>().items.empty());
}

TEST_F(EngineStateTest, StateGoesWithTheEngineAfterEveryOnDestroy) {
  std::vector<std::string> journal;
  Keeper::journal = &journal;
  engine->State<Registry>().items = {7};
  engine->CreateObject("Keeper")->AddComponent<Keeper>();
  Keeper::kills = 4;
  engine.reset();
  Keeper::journal = nullptr;
  EXPECT_EQ(journal, (std::vector<std::string>{"OnDestroy saw kills=4", "Registry destroyed with 1"}));
  // No engine running: reads give the initial values.
  EXPECT_EQ(Keeper::instance, nullptr);
  EXPECT_EQ(Keeper::kills, 0);
  EXPECT_EQ(Keeper::name.get(), "none");
  Keeper::instance = nullptr;  // clearing is harmless without an engine
}

TEST_F(EngineStateTest, ResetStatesReturnsOnlyThatScopeToItsInitialValues) {
  Keeper::kills = 9;
  Keeper::round = 4;
  engine->State<RoundRegistry>().hits = 2;
  engine->State<Registry>().items = {1};
  engine->ResetStates<RoundScope>();
  EXPECT_EQ(Keeper::round, 1);
  EXPECT_EQ(engine->FindState<RoundRegistry>(), nullptr);
  EXPECT_EQ(Keeper::kills, 9);
  EXPECT_EQ(engine->State<Registry>().items.size(), 1u);
  Keeper::round = 2;  // written again after the reset
  EXPECT_EQ(Keeper::round, 2);
}

TEST_F(EngineStateTest, ObjectsGoNewestFirst) {
  struct Older {
    std::vector<std::string>* log = nullptr;
    ~Older() { log->push_back("older"); }
  };
  struct Newer {
    std::vector<std::string>* log = nullptr;
    ~Newer() { log->push_back("newer"); }
  };
  std::vector<std::string> log;
  engine->State<Older>().log = &log;
  engine->State<Newer>().log = &log;
  engine.reset();
  EXPECT_EQ(log, (std::vector<std::string>{"newer", "older"}));
}

#ifndef NDEBUG
TEST(EngineStateDeathTest, WritingWithNoEngineRunningSaysTheFix) {
  ASSERT_EQ(Engine::Current(), nullptr);
  EXPECT_DEATH(Keeper::kills = 1, "create the Engine first");
  EXPECT_DEATH(Keeper::instance = reinterpret_cast<Keeper*>(8), "create the Engine first");
}
#endif

}  // namespace
}  // namespace ts::testing
