// The order in which the engine calls components within a frame, and when objects
// created or destroyed during a frame take part.
#include <string>
#include <vector>

#include "tests/support/engine_fixture.h"

namespace ts::testing {
namespace {

// Records the engine's callbacks as strings and compares whole sequences, so a missing, extra or
// misplaced call fails a test. Tracer reports each callback through Trace, which appends to the
// list that gTrace points to. The TickOrder fixture owns that list and attaches it in SetUp. Frame
// lengths are chosen against a fixed step of 0.02 s, since they decide how many FixedUpdate calls
// appear.
std::vector<std::string>* gTrace = nullptr;
// Does nothing while no list is attached, so a Tracer may outlive the fixture's list without harm.
void Trace(const std::string& s) {
  if (gTrace) gTrace->push_back(s);
}

class Tracer : public Behaviour<Tracer> {
 public:
  std::string tag = "t";
  // Turned off where the number of fixed steps is not the point, so the expected lists need not
  // include them.
  bool traceFixed = true;
  void Awake() override { Trace(tag + ".Awake"); }
  void OnEnable() override { Trace(tag + ".OnEnable"); }
  void Start() override { Trace(tag + ".Start"); }
  void FixedUpdate() override {
    if (traceFixed) Trace(tag + ".FixedUpdate");
  }
  void Update() override { Trace(tag + ".Update"); }
  void LateUpdate() override { Trace(tag + ".LateUpdate"); }
  void OnDisable() override { Trace(tag + ".OnDisable"); }
  void OnDestroy() override { Trace(tag + ".OnDestroy"); }
};

class SpawnInUpdate : public Behaviour<SpawnInUpdate> {
 public:
  bool spawned = false;
  void Update() override {
    // Returns before tracing, so the spawner appears in the trace only for the frame in which it
    // creates the child.
    if (spawned) return;
    spawned = true;
    Trace("spawner.Update");
    auto* go = Engine::Get().CreateObject("child");
    // Inactive while it is set up; Awake would otherwise run inside AddComponent and be recorded
    // under the default tag.
    go->SetActive(false);
    auto* t = go->AddComponent<Tracer>();
    t->tag = "new";
    t->traceFixed = false;
    go->SetActive(true);
  }
};

class TickOrder : public EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    gTrace = &trace;
  }
  void TearDown() override {
    // The engine goes first, while the list is still attached, because destroying objects may
    // trace more callbacks. Only then is the pointer cleared, before the list itself dies.
    EngineFixture::TearDown();
    gTrace = nullptr;
  }
  std::vector<std::string> trace;
};

TEST_F(TickOrder, CallbacksRunInDocumentedOrder) {
  auto* t = engine->CreateObject("a")->AddComponent<Tracer>();
  EXPECT_EQ(trace, (std::vector<std::string>{"t.Awake", "t.OnEnable"}));  // at once on an active object
  trace.clear();
  Frames(1, 0.02f);  // exactly one fixed step
  EXPECT_EQ(trace, (std::vector<std::string>{"t.Start", "t.FixedUpdate", "t.Update", "t.LateUpdate"}));
  trace.clear();
  // 0.05 s holds two steps of 0.02 s and leaves 0.01 s over for the next frame.
  Frames(1, 0.05f);  // two fixed steps come before Update
  EXPECT_EQ(trace, (std::vector<std::string>{"t.FixedUpdate", "t.FixedUpdate", "t.Update", "t.LateUpdate"}));
  trace.clear();
  engine->Destroy(&t->gameObject());
  EXPECT_TRUE(trace.empty());  // deferred
  // The 0.01 s left over plus 0.005 s stays below one step. The destroyed object still gets its
  // Update and LateUpdate, and goes at the end of the frame.
  Frames(1, 0.005f);  // 0.075 s in all: no fixed step due
  EXPECT_EQ(trace, (std::vector<std::string>{"t.Update", "t.LateUpdate", "t.OnDisable", "t.OnDestroy"}));
}

TEST_F(TickOrder, ObjectCreatedDuringUpdateJoinsFromTheNextPass) {
  engine->CreateObject("spawner")->AddComponent<SpawnInUpdate>();
  Frames(1, 0.01f);
  // Created during Update: awake at once, not updated in the same Update pass, started
  // before the LateUpdate pass.
  EXPECT_EQ(trace, (std::vector<std::string>{"spawner.Update", "new.Awake", "new.OnEnable", "new.Start",
                                             "new.LateUpdate"}));
  trace.clear();
  // The two frames add up to 0.02 s, so a fixed step may fall due here; the child does not trace
  // it.
  Frames(1, 0.01f);
  EXPECT_EQ(trace, (std::vector<std::string>{"new.Update", "new.LateUpdate"}));
}

TEST_F(TickOrder, DisabledComponentStartsWhenFirstEnabled) {
  auto* go = engine->CreateObject("a");
  go->SetActive(false);
  auto* t = go->AddComponent<Tracer>();
  t->traceFixed = false;
  Frames(2);
  EXPECT_TRUE(trace.empty());  // inactive objects are not awoken
  // Activating the object now wakes the component but neither enables nor starts it.
  t->SetEnabled(false);
  go->SetActive(true);
  EXPECT_EQ(trace, (std::vector<std::string>{"t.Awake"}));
  Frames(1);
  EXPECT_EQ(trace, (std::vector<std::string>{"t.Awake"}));
  t->SetEnabled(true);
  Frames(1, 0.01f);
  EXPECT_EQ(trace, (std::vector<std::string>{"t.Awake", "t.OnEnable", "t.Start", "t.Update", "t.LateUpdate"}));
}

TEST_F(TickOrder, DeactivatingAParentDisablesChildren) {
  auto* parent = engine->CreateObject("p");
  auto* child = engine->CreateObject("c", &parent->transform());
  child->AddComponent<Tracer>()->traceFixed = false;
  // Drops Awake and OnEnable. No frame has run yet, so Start is still to come and appears only
  // after the parent is active again.
  trace.clear();
  parent->SetActive(false);
  EXPECT_FALSE(child->activeInHierarchy());
  EXPECT_TRUE(child->activeSelf());
  EXPECT_EQ(trace, (std::vector<std::string>{"t.OnDisable"}));
  Frames(1);
  EXPECT_EQ(trace.size(), 1u);
  parent->SetActive(true);
  Frames(1, 0.01f);
  EXPECT_EQ(trace, (std::vector<std::string>{"t.OnDisable", "t.OnEnable", "t.Start", "t.Update", "t.LateUpdate"}));
}

TEST_F(TickOrder, FixedStepsAreCappedPerFrame) {
  engine->CreateObject("a")->AddComponent<Tracer>();
  // A frame of no length gets Start out of the way without adding time for fixed steps.
  Frames(1, 0.0f);
  trace.clear();
  // 10 s would ask for 500 steps of 0.02 s; the configured limit cuts them off.
  Frames(1, 10.0f);  // a long stall
  int fixed = 0;
  for (auto& s : trace) fixed += s == "t.FixedUpdate";
  EXPECT_EQ(fixed, engine->config().maxFixedStepsPerFrame);
  trace.clear();
  // Time for exactly one step. Had the backlog been kept, more would run here.
  Frames(1, 0.02f);  // the backlog was dropped, not carried
  fixed = 0;
  for (auto& s : trace) fixed += s == "t.FixedUpdate";
  EXPECT_EQ(fixed, 1);
}

}  // namespace
}  // namespace ts::testing
