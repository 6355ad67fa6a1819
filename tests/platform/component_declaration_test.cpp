// Component classes must be declared through Behaviour<Self, Base>; copies keep their class.
#include "tests/support/engine_fixture.h"

namespace ts::testing {
namespace {

class BaseTank : public Behaviour<BaseTank> {
 public:
  int health = 100;
};
class HeroTank : public Behaviour<HeroTank, BaseTank> {
 public:
  float energy = 50;
};
class DirectHero : public BaseTank {  // the mistake the engine refuses
 public:
  float energy = 50;
};
class Damageable {  // an interface: no component, found by dynamic_cast
 public:
  virtual ~Damageable() = default;
};

static_assert(kIsDeclaredComponent<Component>);
static_assert(kIsDeclaredComponent<BaseTank>);
static_assert(kIsDeclaredComponent<HeroTank>);
static_assert(kIsDeclaredComponent<Transform>);
static_assert(!kIsDeclaredComponent<DirectHero>, "a direct derivation must not pass for a component class");
static_assert(!kIsComponentLookup<DirectHero>);
static_assert(kIsComponentLookup<Damageable>);
static_assert(!kIsComponentLookup<int>);

// A declared class whose Clone makes something else: the copy path must notice.
class Impostor : public Behaviour<Impostor> {
 public:
  std::unique_ptr<Component> Clone() const override { return std::make_unique<BaseTank>(); }
};

using ComponentDeclarationTest = EngineFixture;

TEST_F(ComponentDeclarationTest, CopiesKeepTheirClassAndOneOfAnotherClassIsLeftOut) {
  GameObject* tmpl = engine->CreateTemplate("tank");
  tmpl->AddComponent<HeroTank>()->energy = 7;
  tmpl->AddComponent<Impostor>();
  GameObject* copy = engine->Instantiate(*tmpl);
  auto* hero = copy->GetComponent<HeroTank>();
  ASSERT_NE(hero, nullptr);
  EXPECT_EQ(hero->energy, 7);
  EXPECT_EQ(copy->GetComponent<Impostor>(), nullptr);
  EXPECT_EQ(copy->GetComponents<BaseTank>().size(), 1u) << "the impostor's copy must not join the instance";
  // Names carry the test's namespaces: "ts::testing::(anonymous namespace)::Impostor".
  EXPECT_TRUE(log.Contains(LogLevel::Error, "Impostor of 'tank' was copied as "));
  EXPECT_TRUE(log.Contains(LogLevel::Error, "BaseTank and is left out of the instance"));
}

}  // namespace
}  // namespace ts::testing
