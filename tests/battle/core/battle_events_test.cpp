/*
 * Checks the order in which event listeners run, what happens when the list changes during an
 * event, and how long the lists live. Subscribe returns a token that Unsubscribe takes, and Emit
 * passes one event object by reference through the listeners. The tests use this by letting each
 * listener write its name into the event. Battle lists belong to an engine and start empty with a
 * new one.
 */
#include "battle/core/battle_events.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/engine_fixture.h"

namespace ts::testing {
namespace {

enum class Phase : int { early = 0, late = 10 };
struct Ping {
  std::vector<std::string> heard;
};

TEST(EventListeners, RunLowestOrderFirstThenInTheOrderTheySubscribed) {
  EventListeners<Ping, Phase> list;
  // Captures the name by value, since the listener outlives this call.
  auto say = [](std::string s) { return [s](Ping& p) { p.heard.push_back(s); }; };
  list.Subscribe(Phase::late, say("late 1"));
  list.Subscribe(Phase::early, say("early 1"));
  list.Subscribe(Phase::late, say("late 2"));
  list.Subscribe(Phase::early, say("early 2"));
  Ping p;
  list.Emit(p);
  EXPECT_EQ(p.heard, (std::vector<std::string>{"early 1", "early 2", "late 1", "late 2"}));
}

TEST(EventListeners, ChangesWhileAnEventRunsTakeEffectSafely) {
  EventListeners<Ping, Phase> list;
  int second = 0;
  std::vector<int> added;
  // The token is needed before the next listener runs, as that one ends this subscription.
  second = list.Subscribe(Phase::late, [](Ping& p) { p.heard.push_back("second"); });
  // The first listener ends the second one's subscription and adds a third.
  list.Subscribe(Phase::early, [&](Ping& p) {
    p.heard.push_back("first");
    list.Unsubscribe(second);
    added.push_back(list.Subscribe(Phase::late, [](Ping& q) { q.heard.push_back("third"); }));
  });
  Ping one;
  list.Emit(one);
  EXPECT_EQ(one.heard, (std::vector<std::string>{"first"})) << "unsubscribed: not called; new: waits";
  list.Unsubscribe(0);       // ignored
  list.Unsubscribe(12345);   // ignored
  Ping two;
  list.Emit(two);
  EXPECT_EQ(two.heard, (std::vector<std::string>{"first", "third"}));
  // The first listener plus two copies of the third: each Emit added one, and the later copy has
  // not run yet.
  EXPECT_EQ(list.size(), 3u);
}

class BattleEventsTest : public EngineFixture {};

TEST_F(BattleEventsTest, TheListsLiveAndDieWithTheirEngine) {
  EXPECT_EQ(BattleEvents::Find(*engine), nullptr) << "made on first use only";
  BattleEvents& a = BattleEvents::Of(*engine);
  EXPECT_EQ(&BattleEvents::Of(*engine), &a);
  int heard = 0;
  a.kills.Subscribe(KillOrder::roster, [&](TankKilled&) { ++heard; });
  TankKilled k;
  a.kills.Emit(k);
  EXPECT_EQ(heard, 1);
  // Replaces the engine, so the reference a must not be used after this.
  NewEngine();
  EXPECT_EQ(BattleEvents::Find(*engine), nullptr);
  BattleEvents::Of(*engine).kills.Emit(k);
  EXPECT_EQ(heard, 1) << "a new engine starts without the old listeners";
}

TEST(EventSubscription, ACopyStartsEmpty) {
  EventSubscription s;
  s.token = 7;
  EventSubscription copy(s);
  EXPECT_EQ(copy.token, 0);
  copy.token = 3;
  // Copying the token would leave two owners of one subscription, so 3 stays and 7 is not taken
  // over.
  copy = s;
  EXPECT_EQ(copy.token, 3) << "assignment keeps the own subscription";
}

}  // namespace
}  // namespace ts::testing
