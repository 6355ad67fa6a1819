// Game time, time scale, delayed calls and timed sequences.
#include <string>
#include <vector>

#include "tests/support/engine_fixture.h"

namespace ts::testing {
namespace {

class Counter : public Behaviour<Counter> {
 public:
  int fixed = 0, pings = 0, pongs = 0, byName = 0;
  std::vector<float> pingTimes;
  void FixedUpdate() override { ++fixed; }
  void Ping() { ++byName; }
  // Invoke("Ping", delay) finds its method through this table by the string; a name that is absent
  // from it is logged as an error when the call comes due.
  static constexpr MethodEntry<Counter> kMethods[] = {{"Ping", &Counter::Ping}};
};

class Runner : public Behaviour<Runner> {
 public:
  std::vector<std::string> log;
  Sequence WaitThenMark(float s, std::string mark) {
    co_await Wait(s);
    // The frame number is read after the wait, so each entry tells on which frame the sequence
    // resumed, such as "b@3".
    log.push_back(mark + "@" + std::to_string(Engine::Get().frameCount()));
  }
  Sequence Nested() {
    log.push_back("outer-begin");
    // Awaiting another sequence holds this one until the inner body has finished, so "inner" is
    // logged before "outer-end".
    co_await WaitThenMark(0.1f, "inner");
    log.push_back("outer-end");
  }
  Sequence Forever() {
    for (;;) {
      co_await NextFrame();
      log.push_back("tick");
    }
  }
  Sequence StopsItself() {
    log.push_back("before");
    // The name must match the one given to StartSequence by the caller; the test starts this body
    // as "self".
    StopSequence("self");
    co_await NextFrame();
    log.push_back("after");  // never reached: the stop takes effect at the wait
  }
  Sequence Physics() {
    for (int i = 0; i < 3; ++i) {
      co_await NextPhysicsStep();
      log.push_back("phys");
    }
  }
};

using TimeTest = EngineFixture;

TEST_F(TimeTest, TimeScaleGovernsGameTimeOnly) {
  struct Case {
    float scale;
    int fixedSteps;  // after 1 s of frames
    float gameTime;
    int pings;       // repeating call every 0.1 s from 0.1 s
  };
  for (Case c : {Case{1.0f, 50, 1.0f, 10}, Case{0.5f, 25, 0.5f, 5}, Case{0.0f, 0, 0.0f, 0}}) {
    // A new engine for each case brings time, step count and time scale back to their starting
    // values, so no case inherits the one before.
    NewEngine();
    auto* k = engine->CreateObject("k")->AddComponent<Counter>();
    k->InvokeRepeating("p", 0.1f, 0.1f, [k] { ++k->pings; });
    engine->SetTimeScale(c.scale);
    // The counts follow from a physics step of 0.02 s of game time: at scale 0.5, one real second
    // gives 0.5 s, hence 25 steps, and calls at 0.1, 0.2, 0.3, 0.4 and 0.5.
    Seconds(1.0f, 0.01f);
    SCOPED_TRACE(c.scale);
    EXPECT_EQ(k->fixed, c.fixedSteps);
    EXPECT_NEAR(engine->time(), c.gameTime, 1e-6);
    EXPECT_EQ(k->pings, c.pings);
    EXPECT_NEAR(engine->unscaledTime(), 1.0f, 1e-6);  // unscaled time always runs
  }
}

TEST_F(TimeTest, BadTimeScaleIsRefused) {
  engine->SetTimeScale(-1);
  engine->SetTimeScale(std::nanf(""));
  EXPECT_EQ(engine->timeScale(), 1.0f);
  EXPECT_EQ(log.Count("timeScale must be"), 2);
}

TEST_F(TimeTest, WaitResumesOnFirstFrameAtOrPastItsTime) {
  auto* r = engine->CreateObject("r")->AddComponent<Runner>();
  r->StartSequence("a", r->WaitThenMark(1.0f, "a"));   // 10 frames of 0.1 s exactly
  r->StartSequence("b", r->WaitThenMark(0.25f, "b"));  // between frames 2 and 3
  Frames(12, 0.1f);
  // The log is in order of resumption, not of starting: 0.25 s has not passed at frame 2 (0.2 s),
  // so "b" resumes at frame 3 (0.3 s), long before "a".
  EXPECT_EQ(r->log, (std::vector<std::string>{"b@3", "a@10"}));
}

TEST_F(TimeTest, PausedGameFreezesWaitsButNotRealtimeWaits) {
  auto* r = engine->CreateObject("r")->AddComponent<Runner>();
  r->StartSequence("game", r->WaitThenMark(0.5f, "game"));
  struct Rt : Behaviour<Rt> {
    bool done = false;
    Sequence Go() {
      co_await WaitRealtime(0.5f);
      done = true;
    }
  };
  auto* rt = engine->CreateObject("rt")->AddComponent<Rt>();
  rt->StartSequence("rt", rt->Go());
  engine->SetTimeScale(0);
  // Two real seconds cover the 0.5 s realtime wait four times over, while the game wait makes no
  // progress at scale 0. It still needs its full 0.5 s afterwards, which the 0.6 s below supplies.
  Seconds(2.0f);
  EXPECT_TRUE(r->log.empty());
  EXPECT_TRUE(rt->done);
  engine->SetTimeScale(1);
  Seconds(0.6f);
  EXPECT_EQ(r->log.size(), 1u);
}

TEST_F(TimeTest, NestedSequenceRunsToItsEnd) {
  auto* r = engine->CreateObject("r")->AddComponent<Runner>();
  r->StartSequence("n", r->Nested());
  // No frame has run yet: StartSequence itself executes the body up to its first wait.
  EXPECT_EQ(r->log, (std::vector<std::string>{"outer-begin"}));
  Frames(20, 0.01f);
  ASSERT_EQ(r->log.size(), 3u);
  EXPECT_EQ(r->log[2], "outer-end");
  EXPECT_FALSE(r->IsSequenceRunning("n"));
}

TEST_F(TimeTest, SequencesStopByNameOnDeactivationAndWithTheirObject) {
  auto* r = engine->CreateObject("r")->AddComponent<Runner>();
  r->StartSequence("x", r->Forever());
  r->StartSequence("y", r->Forever());
  Frames(2);
  // Two sequences add one "tick" each per frame, so two frames give 4; with "x" stopped, the next
  // two frames add only 2 more.
  EXPECT_EQ(r->log.size(), 4u);
  r->StopSequence("x");  // only that name
  Frames(2);
  EXPECT_EQ(r->log.size(), 6u);
  EXPECT_TRUE(r->IsSequenceRunning("y"));
  r->gameObject().SetActive(false);  // deactivation stops them all
  EXPECT_FALSE(r->IsSequenceRunning("y"));
  r->gameObject().SetActive(true);
  Frames(2);
  // Activating the object again does not revive the stopped sequences, so the log stays at 6.
  EXPECT_EQ(r->log.size(), 6u);
  r->StartSequence("z", r->Forever());
  engine->Destroy(&r->gameObject());
  Frames(1);
  EXPECT_EQ(engine->runningSequenceCount(), 0u);
}

TEST_F(TimeTest, SequenceStoppingItselfEndsAtItsNextWait) {
  auto* r = engine->CreateObject("r")->AddComponent<Runner>();
  r->StartSequence("self", r->StopsItself());
  Frames(3);
  EXPECT_EQ(r->log, (std::vector<std::string>{"before"}));
  EXPECT_EQ(engine->runningSequenceCount(), 0u);
}

TEST_F(TimeTest, NextPhysicsStepResumesOncePerFixedStep) {
  auto* r = engine->CreateObject("r")->AddComponent<Runner>();
  r->StartSequence("p", r->Physics());
  Frames(1, 0.01f);
  EXPECT_TRUE(r->log.empty());  // no fixed step yet
  // Both steps fall inside one frame, and the sequence resumes at each of them rather than once
  // per frame. Its loop ends after the third, so the five further frames add a single entry.
  Frames(1, 0.03f);             // 0.04 s in all: two steps
  EXPECT_EQ(r->log.size(), 2u);
  Frames(5, 0.02f);
  EXPECT_EQ(r->log.size(), 3u);
}

TEST_F(TimeTest, RepeatingCallKeepsItsPhaseAcrossUnevenFrames) {
  auto* k = engine->CreateObject("k")->AddComponent<Counter>();
  k->InvokeRepeating("p", 0.5f, 1.0f, [k] { k->pingTimes.push_back(Engine::Get().time()); });
  // Frames of 0.3 s: calls are due at 0.5, 1.5, 2.5, 3.5 and fire on the frames at
  // 0.6, 1.5, 2.7, 3.6 — the late ones do not push the next ones back.
  Frames(12, 0.3f);
  ASSERT_EQ(k->pingTimes.size(), 4u);
  float expected[] = {0.6f, 1.5f, 2.7f, 3.6f};
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(k->pingTimes[i], expected[i], 1e-5) << i;
  // A stall spanning several periods fires once per period passed.
  Frames(1, 3.0f);
  // Time goes from 3.6 to 6.6 s in one frame, passing the calls due at 4.5, 5.5 and 6.5, so 4
  // entries become 7.
  EXPECT_EQ(k->pingTimes.size(), 7u);
}

TEST_F(TimeTest, CancelInvokeByNameCancelsOnlyThatName) {
  auto* k = engine->CreateObject("k")->AddComponent<Counter>();
  k->InvokeRepeating("ping", 0.1f, 0.1f, [k] { ++k->pings; });
  k->InvokeRepeating("pong", 0.1f, 0.1f, [k] { ++k->pongs; });
  k->Invoke("Ping", 0.05f);  // through the method table
  EXPECT_TRUE(k->IsInvoking("ping"));
  Seconds(0.35f, 0.05f);
  EXPECT_EQ(k->byName, 1);
  // By 0.35 s the calls due at 0.1, 0.2 and 0.3 have run. At 0.65 s "pong" has reached 6, while
  // the cancelled "ping" stays at 3.
  EXPECT_EQ(k->pings, 3);
  k->CancelInvoke("ping");
  EXPECT_FALSE(k->IsInvoking("ping"));
  EXPECT_TRUE(k->IsInvoking("pong"));
  Seconds(0.3f, 0.05f);
  EXPECT_EQ(k->pings, 3);
  EXPECT_EQ(k->pongs, 6);
  // Without a name, every pending call of this component is cancelled.
  k->CancelInvoke();
  EXPECT_FALSE(k->IsInvoking());
}

TEST_F(TimeTest, DelayedCallsDieWithTheirObject) {
  auto* k = engine->CreateObject("k")->AddComponent<Counter>();
  int fired = 0;
  // The callbacks count into a local variable instead of the component, so the total can still be
  // read once the object is gone.
  k->Invoke("late", 1.0f, [&] { ++fired; });
  k->InvokeRepeating("rep", 0.1f, 0.1f, [&] { ++fired; });
  engine->Destroy(&k->gameObject(), 0.25f);
  Seconds(2.0f, 0.05f);
  EXPECT_EQ(fired, 2);  // 0.1 and 0.2; destroyed at 0.25
  EXPECT_EQ(engine->pendingInvokeCount(), 0u);
}

TEST_F(TimeTest, UnknownMethodNameIsReported) {
  auto* k = engine->CreateObject("k")->AddComponent<Counter>();
  // The call itself is accepted; the test looks for the error after one frame, when the zero delay
  // has run out.
  k->Invoke("Nope", 0);
  Frames(1);
  EXPECT_TRUE(log.Contains(LogLevel::Error, "has no method 'Nope'"));
}

}  // namespace
}  // namespace ts::testing
