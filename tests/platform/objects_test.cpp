// Handles, templates and instantiation, hierarchy lookups.
#include "tests/support/engine_fixture.h"

namespace ts::testing {
namespace {

class Gun : public Behaviour<Gun> {
 public:
  float speed = 10;
  int damage = 5;
  Ref<Transform> muzzle;        // inside the tree: remapped in copies
  Ref<GameObject> target;       // outside the tree: kept
  Ref<Gun> self;                // the component itself: remapped
};

class Hull : public Behaviour<Hull> {};
class HeavyHull : public Behaviour<HeavyHull, Hull> {};

using ObjectsTest = EngineFixture;

TEST_F(ObjectsTest, HandlesReadAsMissingAfterDestructionAndSlotReuse) {
  GameObject* a = engine->CreateObject("a");
  auto* gun = a->AddComponent<Gun>();
  Ref<GameObject> ra = a;
  Ref<Gun> rg = gun;
  Ref<Transform> rt = &a->transform();
  engine->Destroy(a);
  EXPECT_TRUE(ra);  // still there until the end of the frame
  Frames(1);
  EXPECT_FALSE(ra);
  EXPECT_FALSE(rg);
  EXPECT_FALSE(rt);
  EXPECT_EQ(rg.get(), nullptr);
  // New objects reuse the freed slots; old handles must not see them.
  std::vector<GameObject*> fresh;
  for (int i = 0; i < 8; ++i) {
    fresh.push_back(engine->CreateObject("b"));
    fresh.back()->AddComponent<Gun>();
  }
  EXPECT_FALSE(ra);
  EXPECT_FALSE(rg);
  EXPECT_FALSE(rt);
  bool reused = false;
  for (auto* f : fresh) reused = reused || f->id().index == ra.id().index;
  EXPECT_TRUE(reused) << "the test must exercise a reused slot";
}

TEST_F(ObjectsTest, DestroyingAParentDestroysChildrenAndDelayedDestroyWaits) {
  GameObject* p = engine->CreateObject("p");
  GameObject* c = engine->CreateObject("c", &p->transform());
  Ref<GameObject> rc = c;
  engine->Destroy(p, 0.5f);
  Seconds(0.4f);
  EXPECT_TRUE(rc);
  Seconds(0.2f);
  EXPECT_FALSE(rc);
}

TEST_F(ObjectsTest, InstanceReferencesPointIntoTheInstance) {
  GameObject* other = engine->CreateObject("enemy");
  GameObject* tmpl = engine->CreateTemplate("Tank");
  GameObject* muzzle = engine->CreateObject("Muzzle", &tmpl->transform());
  muzzle->transform().SetLocalPosition({0, 1, 2});
  auto* g = tmpl->AddComponent<Gun>();
  g->muzzle = &muzzle->transform();
  g->target = other;
  g->self = g;

  GameObject* copy = engine->Instantiate(*tmpl, {10, 0, 0}, Quaternion::Euler(0, 90, 0));
  auto* cg = copy->GetComponent<Gun>();
  ASSERT_NE(cg, nullptr);
  ASSERT_TRUE(cg->muzzle);
  EXPECT_NE(cg->muzzle.get(), &muzzle->transform());
  EXPECT_EQ(&cg->muzzle->gameObject(), copy->transform().Find("Muzzle") ? &copy->transform().Find("Muzzle")->gameObject() : nullptr);
  EXPECT_EQ(cg->target.get(), other);
  EXPECT_EQ(cg->self.get(), cg);
  // World pose follows the copy: yaw 90 turns local +Z to +X.
  Vector3 mp = cg->muzzle->position();
  EXPECT_NEAR(mp.x, 12, 1e-4);
  EXPECT_NEAR(mp.y, 1, 1e-4);
  EXPECT_NEAR(mp.z, 0, 1e-4);
  // The template itself is untouched and not part of any scene.
  EXPECT_TRUE(tmpl->isTemplate());
  EXPECT_FALSE(copy->isTemplate());
  EXPECT_EQ(engine->FindObjectsOfType<Gun>().size(), 1u);
}

TEST_F(ObjectsTest, TemplateWritesAreSeenByLaterInstancesOnly) {
  GameObject* tmpl = engine->CreateTemplate("Bullet");
  tmpl->transform().SetPosition({0, 2, 0});
  auto* g = tmpl->AddComponent<Gun>();
  GameObject* early = engine->Instantiate(*tmpl);
  g->damage = 42;  // like a skill raising the projectile template's damage
  GameObject* late = engine->Instantiate(*tmpl);
  EXPECT_EQ(early->GetComponent<Gun>()->damage, 5);
  EXPECT_EQ(late->GetComponent<Gun>()->damage, 42);
  EXPECT_EQ(late->transform().position(), Vector3(0, 2, 0));  // the template's own pose
  EXPECT_EQ(engine->GetTemplate("Bullet"), nullptr);  // not registered by name
  engine->RegisterTemplate("Bullet", tmpl);
  EXPECT_EQ(engine->GetTemplate("Bullet"), tmpl);
}

TEST_F(ObjectsTest, TypedInstantiateReturnsTheCopysComponent) {
  GameObject* tmpl = engine->CreateTemplate("T");
  auto* g = tmpl->AddComponent<Gun>();
  Gun* copy = engine->Instantiate(*g, Vector3::zero(), Quaternion::identity());
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, g);
  EXPECT_FALSE(copy->gameObject().isTemplate());
}

TEST_F(ObjectsTest, ComponentLookups) {
  GameObject* root = engine->CreateObject("root");
  GameObject* mid = engine->CreateObject("mid", &root->transform());
  GameObject* leaf = engine->CreateObject("leaf", &mid->transform());
  auto* heavy = leaf->AddComponent<HeavyHull>();
  EXPECT_EQ(root->GetComponentInChildren<Hull>(), heavy);  // derived types match
  EXPECT_EQ(leaf->GetComponentInParent<HeavyHull>(), heavy);
  EXPECT_EQ(root->GetComponent<Hull>(), nullptr);
  mid->SetActive(false);
  EXPECT_EQ(root->GetComponentInChildren<Hull>(), nullptr);
  EXPECT_EQ(root->GetComponentInChildren<Hull>(true), heavy);
  EXPECT_EQ(engine->FindObjectOfType<Hull>(), nullptr);
  EXPECT_EQ(engine->FindObjectOfType<Hull>(true), heavy);
  EXPECT_EQ(root->transform().Find("mid/leaf"), &leaf->transform());
  EXPECT_EQ(root->transform().Find("leaf"), nullptr);
}

TEST_F(ObjectsTest, ReparentingKeepsWorldPose) {
  GameObject* a = engine->CreateObject("a");
  a->transform().SetPositionAndRotation({5, 0, 0}, Quaternion::Euler(0, 90, 0));
  a->transform().SetLocalScale({2, 2, 2});
  GameObject* b = engine->CreateObject("b");
  b->transform().SetPosition({6, 1, 3});
  b->transform().SetParent(&a->transform());
  Vector3 p = b->transform().position();
  EXPECT_NEAR(p.x, 6, 1e-4);
  EXPECT_NEAR(p.y, 1, 1e-4);
  EXPECT_NEAR(p.z, 3, 1e-4);
  EXPECT_NEAR(b->transform().lossyScale().x, 1, 1e-5);
  Vector3 local = a->transform().InverseTransformPoint({6, 1, 3});
  Vector3 back = a->transform().TransformPoint(local);
  EXPECT_NEAR((back - Vector3(6, 1, 3)).magnitude(), 0, 1e-4);
  uint64_t v = b->transform().version();
  a->transform().Translate({1, 0, 0}, true);
  EXPECT_GT(b->transform().version(), v);  // a parent's move counts as the child's
}

}  // namespace
}  // namespace ts::testing

namespace ts::testing {
namespace {

// Looks, in its Update, whether a watched object is about to go.
class PendingProbe : public Behaviour<PendingProbe> {
 public:
  Ref<GameObject> watched;
  std::vector<bool> seen;
  void Update() override {
    GameObject* w = watched.get();
    seen.push_back(w && Engine::Get().IsDestroyPending(w->transform()));
  }
};

TEST_F(ObjectsTest, DestroyPendingTurnsOnWhenAnAncestorsDelayIsDueAndOnRequest) {
  GameObject* parent = engine->CreateObject("Parent");
  GameObject* child = engine->CreateObject("Child", &parent->transform());
  auto* probe = engine->CreateObject("Probe")->AddComponent<PendingProbe>();
  probe->watched = Ref<GameObject>(child);
  engine->Destroy(parent, 0.05f);
  Frames(5);  // due in the third frame (0.05 s), freed at its end
  EXPECT_EQ(probe->seen, (std::vector<bool>{false, false, true, false, false}));

  GameObject* other = engine->CreateObject("Other");
  probe->watched = Ref<GameObject>(other);
  probe->seen.clear();
  engine->Destroy(other, 10.0f);
  Frames(1);
  EXPECT_FALSE(engine->IsDestroyPending(*other)) << "not yet due";
  engine->Destroy(other);
  EXPECT_TRUE(engine->IsDestroyPending(*other)) << "a request without delay is due at once";
  EXPECT_TRUE(engine->IsDestroyPending(other->transform()));
}

// A destruction asked for inside a fixed step counts from the step's time, so with a
// short delay it can fall due before the frame ends; one asked for a component marks
// that component only.
class FixedDestroyer : public Behaviour<FixedDestroyer> {
 public:
  Ref<GameObject> target;
  bool asked = false;
  void FixedUpdate() override {
    if (asked || !target) return;
    asked = true;
    Engine::Get().Destroy(target.get(), 0.005f);
  }
};

class ComponentProbe : public Behaviour<ComponentProbe> {
 public:
  Ref<Component> watched;
  std::vector<std::pair<bool, bool>> seen;  // (the component, its object)
  void Update() override {
    Component* c = watched.get();
    seen.push_back({c && Engine::Get().IsDestroyPending(*c), c && Engine::Get().IsDestroyPending(c->gameObject())});
  }
};

TEST_F(ObjectsTest, DestroyPendingCountsFromTheStepAndMarksAComponentAlone) {
  GameObject* victim = engine->CreateObject("Victim");
  GameObject* child = engine->CreateObject("Child", &victim->transform());
  auto* d = engine->CreateObject("Destroyer")->AddComponent<FixedDestroyer>();
  d->target = Ref<GameObject>(victim);
  auto* probe = engine->CreateObject("Probe")->AddComponent<PendingProbe>();
  probe->watched = Ref<GameObject>(child);
  Ref<GameObject> childRef(child);
  // One 0.03 s frame holds one 0.02 s step: asked at 0.02, due at 0.025, frame at 0.03.
  engine->Tick(0.03f);
  EXPECT_TRUE(d->asked);
  EXPECT_EQ(probe->seen, (std::vector<bool>{true})) << "due within the frame that asked";
  EXPECT_FALSE(childRef) << "and gone at its end";

  GameObject* holder = engine->CreateObject("Holder");
  auto* plain = holder->AddComponent<PendingProbe>();
  auto* cp = engine->CreateObject("ComponentProbe")->AddComponent<ComponentProbe>();
  cp->watched = Ref<Component>(plain);
  Ref<PendingProbe> plainRef(plain);
  engine->Destroy(plain, 0.05f);  // asked at 0.03: due in the third frame
  EXPECT_FALSE(engine->IsDestroyPending(*plain));
  Frames(4);
  using P = std::pair<bool, bool>;
  EXPECT_EQ(cp->seen, (std::vector<P>{{false, false}, {false, false}, {true, false}, {false, false}}));
  EXPECT_FALSE(plainRef);
  EXPECT_TRUE(Ref<GameObject>(holder)) << "the object itself stays";
}

}  // namespace
}  // namespace ts::testing
