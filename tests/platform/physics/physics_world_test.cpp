/*
 * Runs scenes through a live engine and checks what the physics reports back: contact callbacks,
 * query results, poses, velocities and logged errors. The fixture's builders place boxes and balls
 * without a body, and a test adds a Rigidbody where something has to move. A Recorder on an object
 * turns its callbacks into strings, so order and count can be compared. Time passes through
 * Frames, Seconds or a Tick, while queries may be asked between steps. Expected numbers follow
 * from sizes, speeds and the fixed step of 0.02 s. A test that builds a fresh engine must refetch
 * its world.
 */
#include "platform/physics/physics_world.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/physics/collider.h"
#include "platform/physics/layers.h"
#include "platform/physics/physics.h"
#include "platform/physics/rigidbody.h"
#include "tests/support/engine_fixture.h"

namespace ts {
namespace {

// Records every contact callback as "Enter:<other object>" and so on.
class Recorder : public Behaviour<Recorder> {
 public:
  std::vector<std::string> events;
  // Optional hook, run after the event is stored, so the record is complete even if the hook
  // destroys one of the two objects.
  std::function<void(Recorder&, Collider&)> onTriggerEnter;
  void OnTriggerEnter(Collider& other) override {
    events.push_back("TriggerEnter:" + other.gameObject().name);
    if (onTriggerEnter) onTriggerEnter(*this, other);
  }
  void OnTriggerExit(Collider& other) override { events.push_back("TriggerExit:" + other.gameObject().name); }
  void OnCollisionEnter(const Collision& c) override {
    events.push_back("CollisionEnter:" + c.gameObject().name);
    // Copied so a test can inspect the contact after the callback has returned; a later enter
    // overwrites it.
    lastCollision = c;
  }
  void OnCollisionExit(const Collision& c) override { events.push_back("CollisionExit:" + c.gameObject().name); }
  // Counts exact matches of the whole string, so a misspelt object name gives 0 rather than an
  // error.
  int Count(const std::string& e) const { return static_cast<int>(std::count(events.begin(), events.end(), e)); }
  Collision lastCollision;
};

class PhysicsTest : public testing::EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    // Must follow the base SetUp, because it dereferences the engine.
    world = &EnsurePhysics(*engine);
  }

  int Layer(const char* name) { return LayerMask::NameToLayer(name); }

  // Size is the full edge length, not the half extent: a box at x = 4 with size 0.5 has its near
  // face at 3.75. The layer must be a known name, since an unknown one yields -1. Without a
  // Rigidbody the box stays static.
  GameObject* Box(const std::string& name, Vector3 pos, Vector3 size, const char* layer = "Default") {
    GameObject* g = engine->CreateObject(name);
    g->transform().SetPosition(pos);
    g->SetLayer(Layer(layer));
    g->AddComponent<BoxCollider>()->SetSize(size);
    return g;
  }
  GameObject* Ball(const std::string& name, Vector3 pos, float radius, bool trigger, const char* layer = "Default") {
    GameObject* g = engine->CreateObject(name);
    g->transform().SetPosition(pos);
    g->SetLayer(Layer(layer));
    auto* s = g->AddComponent<SphereCollider>();
    s->SetRadius(radius);
    s->SetIsTrigger(trigger);
    return g;
  }
  // Keeps the order of the query's result, so comparing names also checks how the hits are sorted.
  static std::vector<std::string> Names(const std::vector<Collider*>& cs) {
    std::vector<std::string> out;
    for (Collider* c : cs) out.push_back(c->gameObject().name);
    return out;
  }
  static std::vector<std::string> Names(const std::vector<RaycastHit>& hs) {
    std::vector<std::string> out;
    for (const RaycastHit& h : hs) out.push_back(h.collider->gameObject().name);
    return out;
  }

  // Not owned, and tied to one engine: it has to be set again after NewEngine.
  PhysicsWorld* world = nullptr;
};

// A trigger projectile crosses an enemy and then a wall: one enter per target, whatever
// the wall's thickness or the projectile's speed, with no tunnelling.
TEST_F(PhysicsTest, FastTriggerProjectileHitsEachTargetExactlyOnce) {
  // In a 0.02 s step the bullet covers 0.8 units at speed 40 and 2.4 at speed 120. The last case
  // leaves only 0.1 + 2 * 0.05 = 0.2 units of travel in which bullet and wall overlap, so looking
  // at the end positions of steps alone could miss the wall.
  struct Case {
    float speed, wallThickness, radius;
  };
  for (Case c : {Case{40, 1.0f, 0.2f}, Case{40, 0.1f, 0.1f}, Case{120, 0.1f, 0.05f}}) {
    SCOPED_TRACE("speed " + std::to_string(c.speed) + " wall " + std::to_string(c.wallThickness));
    NewEngine();
    // The pointer from SetUp belongs to the previous engine, so it is fetched again before
    // anything is built.
    world = &EnsurePhysics(*engine);
    GameObject* wall = Box("Wall", {10.37f, 0, 0}, {c.wallThickness, 3, 10});
    auto* wallRec = wall->AddComponent<Recorder>();
    GameObject* enemy = Box("Enemy", {5.13f, 0, 0}, {0.15f, 2, 2}, "Enemies");
    // The enemy has a kinematic body while the wall has none, so the trigger is checked against
    // both kinds of target.
    enemy->AddComponent<Rigidbody>()->SetIsKinematic(true);
    auto* enemyRec = enemy->AddComponent<Recorder>();
    GameObject* bullet = Ball("Bullet", {0, 0, 0}, c.radius, true, "BulletHero");
    auto* rb = bullet->AddComponent<Rigidbody>();
    rb->SetUseGravity(false);
    rb->SetVelocity({c.speed, 0, 0});
    auto* rec = bullet->AddComponent<Recorder>();
    // One second carries even the slower bullet about 40 units, far past the wall at 10.37, so the
    // exit has had time to arrive too.
    Seconds(1.0f);
    EXPECT_GT(bullet->transform().position().x, 15.0f);  // triggers never stop a body
    EXPECT_EQ(rec->Count("TriggerEnter:Enemy"), 1);
    EXPECT_EQ(rec->Count("TriggerEnter:Wall"), 1);
    EXPECT_EQ(rec->Count("TriggerExit:Wall"), 1);
    EXPECT_EQ(enemyRec->Count("TriggerEnter:Bullet"), 1);
    EXPECT_EQ(wallRec->Count("TriggerEnter:Bullet"), 1);
    // The enemy is met first.
    ASSERT_FALSE(rec->events.empty());
    EXPECT_EQ(rec->events.front(), "TriggerEnter:Enemy");
  }
}

// Within one step every enter comes before every exit, whatever the ids of the pairs.
TEST_F(PhysicsTest, EntersComeBeforeExitsWithinAStep) {
  Ball("ZoneA", {0, 0, 0}, 1, true);  // the lower id: sorted by pair alone, its exit would come first
  Ball("ZoneB", {10, 0, 0}, 1, true);
  GameObject* mover = Box("Mover", {0, 0, 0}, {0.5f, 0.5f, 0.5f});
  mover->AddComponent<Rigidbody>()->SetIsKinematic(true);
  auto* rec = mover->AddComponent<Recorder>();
  // Three frames are enough for a fixed step to run. The mover starts inside ZoneA, and being
  // there already counts as an enter.
  Frames(3);
  ASSERT_EQ(rec->events, (std::vector<std::string>{"TriggerEnter:ZoneA"}));
  // One jump leaves ZoneA and lands in ZoneB, which puts an exit and an enter into the same step.
  mover->transform().SetPosition({10, 0, 0});
  Frames(3);
  EXPECT_EQ(rec->events, (std::vector<std::string>{"TriggerEnter:ZoneA", "TriggerEnter:ZoneB", "TriggerExit:ZoneA"}));
}

// Five targets stand along the x axis on three layers, one of them a trigger, so each query's mask
// and trigger setting picks a different subset.
TEST_F(PhysicsTest, MaskedRaysAndOverlapsFindExactlyTheirLayers) {
  Box("Wall", {2, 0, 0}, {0.5f, 2, 2});
  Box("EnemyA", {4, 0, 0}, {0.5f, 2, 2}, "Enemies");
  Ball("EnemyZone", {6, 0, 0}, 0.5f, true, "Enemies");
  Box("HeroBox", {8, 0, 0}, {0.5f, 2, 2}, "Hero");
  Ball("EnemyB", {10, 0, 0}, 0.5f, false, "Enemies");
  uint32_t enemies = LayerMask::GetMask({"Enemies"});
  uint32_t heroAndDefault = LayerMask::GetMask({"Hero", "Default"});

  RaycastHit hit;
  // The ray passes through the Wall, which is outside the mask, and stops at EnemyA's near face: 4
  // - 0.25 = 3.75. The normal points back along the ray.
  ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {1, 0, 0}, hit, 100, enemies));
  EXPECT_EQ(hit.collider->gameObject().name, "EnemyA");
  EXPECT_NEAR(hit.distance, 3.75f, 1e-3f);
  EXPECT_NEAR(hit.point.x, 3.75f, 1e-3f);
  EXPECT_NEAR(hit.normal.x, -1.0f, 1e-3f);
  // The range ends at 3.5, short of the face at 3.75.
  EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {1, 0, 0}, 3.5f, enemies));

  // Hits are expected from near to far, at 3.75, 5.5 and 9.5. Triggers are included unless the
  // query says Ignore.
  EXPECT_EQ(Names(Physics::RaycastAll({0, 0, 0}, {1, 0, 0}, 100, enemies)),
            (std::vector<std::string>{"EnemyA", "EnemyZone", "EnemyB"}));
  EXPECT_EQ(Names(Physics::RaycastAll({0, 0, 0}, {1, 0, 0}, 100, enemies, QueryTriggerInteraction::Ignore)),
            (std::vector<std::string>{"EnemyA", "EnemyB"}));
  EXPECT_EQ(Names(Physics::RaycastAll({0, 0, 0}, {1, 0, 0}, 100, heroAndDefault)),
            (std::vector<std::string>{"Wall", "HeroBox"}));
  // With no mask and no range given, all five objects are hit, the trigger among them.
  EXPECT_EQ(Names(Physics::RaycastAll({0, 0, 0}, {1, 0, 0})).size(), 5u);

  // Overlaps come in id (creation) order.
  EXPECT_EQ(Names(Physics::OverlapSphere({6, 0, 0}, 4.3f, enemies)),
            (std::vector<std::string>{"EnemyA", "EnemyZone", "EnemyB"}));
  EXPECT_EQ(Names(Physics::OverlapSphere({6, 0, 0}, 4.3f, enemies, QueryTriggerInteraction::Ignore)),
            (std::vector<std::string>{"EnemyA", "EnemyB"}));
  // The sphere reaches from 1.7 to 10.3, so it takes in the Wall, whose far face is at 2.25.
  EXPECT_EQ(Names(Physics::OverlapSphere({6, 0, 0}, 4.3f, heroAndDefault)),
            (std::vector<std::string>{"Wall", "HeroBox"}));
  // With radius 3.6 the sphere ends at 2.4, just short of the Wall's face at 2.25.
  EXPECT_EQ(Names(Physics::OverlapSphere({6, 0, 0}, 3.6f, heroAndDefault)), (std::vector<std::string>{"HeroBox"}));
  // The sphere covers z from 4 to 6, while the boxes reach only z = 1.
  EXPECT_TRUE(Physics::OverlapSphere({6, 0, 5}, 1.0f).empty());
  // A long thin box along z misses everything; turned 90 degrees about y it lies along x.
  EXPECT_TRUE(
      Physics::OverlapBox({6, 0, 0}, {0.1f, 0.1f, 5}, Quaternion::identity(), enemies, QueryTriggerInteraction::Ignore)
          .empty());
  // The box is given by half extents: 5 either way from x = 6 covers 1 to 11, which is what
  // reaches EnemyB at 9.5. Read as a full length it would stop at 8.5.
  EXPECT_EQ(Names(Physics::OverlapBox({6, 0, 0}, {0.1f, 0.1f, 5}, Quaternion::Euler(0, 90, 0), enemies,
                                      QueryTriggerInteraction::Ignore)),
            (std::vector<std::string>{"EnemyA", "EnemyB"}));

  ASSERT_TRUE(Physics::SphereCast({0, 0, 0}, 0.5f, {1, 0, 0}, hit, 100, enemies, QueryTriggerInteraction::Ignore));
  EXPECT_EQ(hit.collider->gameObject().name, "EnemyA");
  // The distance is how far the sphere's centre travels: the face at 3.75 less the radius 0.5. The
  // tolerance is wider than for a ray.
  EXPECT_NEAR(hit.distance, 3.25f, 0.02f);
}

TEST_F(PhysicsTest, QueriesSeeObjectsMovedEarlierInTheFrame) {
  GameObject* target = Box("Target", {0, 0, 10}, {1, 1, 1});
  Frames(1);
  EXPECT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, 20));
  target->transform().SetPosition({5, 0, 10});
  // No frame runs between the move and this query, so the query itself has to pick up the new
  // transform.
  EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, 20));
  EXPECT_EQ(Physics::OverlapSphere({5, 0, 10}, 0.1f).size(), 1u);
  // A collider on a child of a moving body follows it.
  GameObject* hull = engine->CreateObject("Hull");
  hull->AddComponent<Rigidbody>()->SetIsKinematic(true);
  GameObject* turret = engine->CreateObject("Turret", &hull->transform());
  // The collider sits on the child and the body on the parent. Moving only the hull must carry the
  // turret's collider along.
  turret->transform().SetLocalPosition({0, 0, 2});
  turret->AddComponent<SphereCollider>();
  hull->transform().SetPosition({-20, 0, 0});
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast({-20, 0, -5}, {0, 0, 1}, hit, 20));
  EXPECT_EQ(hit.collider->gameObject().name, "Turret");
  // The turret's centre is at z = 2 and the default sphere radius is 0.5, so the ray enters at
  // 1.5.
  EXPECT_NEAR(hit.point.z, 1.5f, 1e-3f);
  // The hit names the child's collider but gives the body of its parent.
  EXPECT_EQ(hit.rigidbody(), hull->GetComponent<Rigidbody>());
  // The capsule's height can change at run time.
  GameObject* pole = engine->CreateObject("Pole");
  pole->transform().SetPosition({30, 0, 0});
  auto* cap = pole->AddComponent<CapsuleCollider>();
  ASSERT_TRUE(Physics::Raycast({30, 10, 0}, {0, -1, 0}, hit, 20));
  // The default capsule is 2 high, so its top is at y = 1 and the ray from 10 travels 9. With
  // height 6 the top is at 3 and the distance 7.
  EXPECT_NEAR(hit.distance, 9.0f, 1e-3f);
  cap->SetHeight(6);
  ASSERT_TRUE(Physics::Raycast({30, 10, 0}, {0, -1, 0}, hit, 20));
  EXPECT_NEAR(hit.distance, 7.0f, 1e-3f);
}

TEST_F(PhysicsTest, LayerChangesTakeEffectForContactsAndQueries) {
  GameObject* ground = Box("Ground", {0, -0.5f, 0}, {20, 1, 20});
  ground->AddComponent<Recorder>();
  GameObject* crate = Box("Crate", {0, 2, 0}, {1, 1, 1}, "Enemies");
  crate->AddComponent<Rigidbody>();
  auto* rec = crate->AddComponent<Recorder>();
  Seconds(2.0f);
  // The ground's top is at y = 0, so a crate of edge 1 comes to rest with its centre at 0.5.
  EXPECT_NEAR(crate->transform().position().y, 0.5f, 0.05f);
  EXPECT_EQ(rec->Count("CollisionEnter:Ground"), 1);
  const Collision& c = rec->lastCollision;
  ASSERT_FALSE(c.contacts.empty());
  EXPECT_NEAR(c.contacts[0].normal.y, 1.0f, 1e-3f);  // from the ground towards the crate
  EXPECT_NEAR(c.contacts[0].point.y, 0.0f, 0.05f);
  // The Collision describes the other side, and the ground has no body.
  EXPECT_EQ(c.rigidbody, nullptr);
  EXPECT_GT(c.relativeVelocity.y, 1.0f);  // the ground rushes up at the falling crate

  uint32_t enemies = LayerMask::GetMask({"Enemies"});
  EXPECT_EQ(Physics::OverlapSphere({0, 0.5f, 0}, 1.0f, enemies).size(), 1u);
  // This layer still exists for queries but does not collide with Default, so the resting crate
  // loses its support.
  crate->SetLayer(LayerMask::NameToLayer("Water"));
  // Queries see it at once; the step stops touching the ground.
  EXPECT_TRUE(Physics::OverlapSphere({0, 0.5f, 0}, 1.0f, enemies).empty());
  Seconds(1.0f);
  // A free fall of one second is about 4.9 units, well below the limit. Both sides must hear of
  // the lost contact once.
  EXPECT_LT(crate->transform().position().y, -1.0f);
  EXPECT_EQ(rec->Count("CollisionExit:Ground"), 1);
  EXPECT_EQ(ground->GetComponent<Recorder>()->Count("CollisionExit:Crate"), 1);
}

TEST_F(PhysicsTest, ForcesGravityAndDrag) {
  // Explosion with VelocityChange: direction away from the (lowered) centre, size falling
  // off linearly with distance.
  struct Case {
    Vector3 body;
    float upwards;
    Vector3 expected;
  };
  for (Case c :
       {Case{{3, 0, 4}, 0, {3, 0, 4}}, Case{{0, 0, 2}, 2, {0, 8 * 2 / std::sqrt(8.0f), 8 * 2 / std::sqrt(8.0f)}},
        Case{{0, 0, 11}, 0, {0, 0, 0}}}) {
    GameObject* g = Ball("Piece", c.body, 0.5f, false);
    auto* rb = g->AddComponent<Rigidbody>();
    rb->AddExplosionForce(10, {0, 0, 0}, 10, c.upwards, ForceMode::VelocityChange);
    // VelocityChange shows in the velocity at once. It is read before any step, so gravity has not
    // added to it.
    EXPECT_NEAR(rb->velocity().x, c.expected.x, 1e-4f);
    EXPECT_NEAR(rb->velocity().y, c.expected.y, 1e-4f);
    EXPECT_NEAR(rb->velocity().z, c.expected.z, 1e-4f);
    engine->Destroy(g);
    Frames(1);
  }

  // Gravity switched on mid-flight.
  GameObject* shell = Ball("Shell", {0, 10, 0}, 0.2f, false);
  auto* rb = shell->AddComponent<Rigidbody>();
  rb->SetUseGravity(false);
  rb->SetVelocity({10, 0, 0});
  Seconds(0.5f);
  EXPECT_NEAR(shell->transform().position().y, 10.0f, 1e-4f);
  // The tolerance of 0.2 is one step of travel at 10 units per second, so it does not matter if a
  // step more or less has run.
  EXPECT_NEAR(shell->transform().position().x, 5.0f, 0.2f);
  rb->SetUseGravity(true);
  Seconds(0.5f);
  EXPECT_LT(rb->velocity().y, -4.0f);
  // Half a second of gravity drops the shell 0.5 * 9.81 * 0.25, about 1.23, measured from the
  // height it kept while gravity was off.
  EXPECT_NEAR(shell->transform().position().y, 10.0f - 0.5f * 9.81f * 0.25f, 0.15f);

  // Drag: v *= 1 / (1 + drag dt) per step.
  GameObject* piece = Ball("Slow", {100, 0, 0}, 0.2f, false);
  auto* slow = piece->AddComponent<Rigidbody>();
  slow->SetUseGravity(false);
  slow->SetDrag(5);
  slow->SetVelocity({0, 0, 10});
  // Steps are counted rather than assumed, because the exponent below must match exactly what ran.
  uint64_t steps = world->stepCount();
  Seconds(1.0f);
  int n = static_cast<int>(world->stepCount() - steps);
  // Drag 5 over 0.02 s gives the factor 1 / 1.1 per step; after 50 steps about 0.085 of the speed
  // 10 is left.
  EXPECT_NEAR(slow->velocity().z, 10.0f * std::pow(1.0f / 1.1f, static_cast<float>(n)), 1e-3f);

  // Force modes: one second of a 2 N force on 2 kg gives 1 m/s; an impulse of 2 N s too.
  GameObject* a = Ball("A", {200, 0, 0}, 0.2f, false);
  auto* ra = a->AddComponent<Rigidbody>();
  ra->SetUseGravity(false);
  ra->SetMass(2);
  ra->AddForce({2, 0, 0}, ForceMode::Impulse);
  EXPECT_NEAR(ra->velocity().x, 1.0f, 1e-5f);
  ra->SetVelocity({});
  for (int i = 0; i < 50; ++i) {
    // A plain force acts for a single step, so it is added again before each tick. Each adds 2 / 2
    // * 0.02 = 0.02, and 50 of them make 1.
    ra->AddForce({2, 0, 0});
    engine->Tick(engine->fixedDeltaTime());
  }
  EXPECT_NEAR(ra->velocity().x, 1.0f, 0.03f);
  // Frozen axes do not move.
  ra->SetConstraints(kFreezePositionX);
  float x = a->transform().position().x;
  Seconds(0.5f);
  EXPECT_NEAR(a->transform().position().x, x, 1e-4f);
}

TEST_F(PhysicsTest, KinematicMovesAndRuntimeBodies) {
  // MovePosition lands at the next step.
  GameObject* tank = Box("Tank", {0, 0, 0}, {1, 1, 1});
  auto* rb = tank->AddComponent<Rigidbody>();
  rb->SetIsKinematic(true);
  rb->MovePosition({1, 0, 0});
  // A tick of exactly one fixed step, the moment at which the move is applied.
  engine->Tick(engine->fixedDeltaTime());
  EXPECT_NEAR(tank->transform().position().x, 1.0f, 1e-5f);

  // A static collider that gets a body falls; when the body goes it stays put.
  Box("Ground", {0, -10.5f, 0}, {100, 1, 100});
  GameObject* crate = Box("Crate", {10, 0, 0}, {1, 1, 1});
  Frames(5);
  // Exact equality is meant: without a body nothing may touch the transform.
  EXPECT_EQ(crate->transform().position().y, 0.0f);
  auto* body = crate->AddComponent<Rigidbody>();
  Seconds(0.5f);
  float y = crate->transform().position().y;
  // Half a second of falling is about 1.2 units. The ground's top lies at -10, so nothing stops
  // the crate early.
  EXPECT_LT(y, -0.5f);
  // Only the component is destroyed. The frame lets the removal take effect, and the height is
  // read again afterwards because the crate may have moved meanwhile.
  engine->Destroy(body);
  Frames(1);
  y = crate->transform().position().y;
  Seconds(0.5f);
  EXPECT_EQ(crate->transform().position().y, y);
  EXPECT_EQ(crate->GetComponent<Collider>()->attachedRigidbody(), nullptr);
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast({10, 5, 0}, {0, -1, 0}, hit, 20));
  // The ray is long enough to reach the ground as well, so the name proves that the crate's
  // collider is still there, at its present place.
  EXPECT_EQ(hit.collider->gameObject().name, "Crate");
}

TEST_F(PhysicsTest, DestroyInsideACallbackIsSafe) {
  GameObject* enemy = Box("Enemy", {3, 0, 0}, {1, 2, 2}, "Enemies");
  auto* enemyRec = enemy->AddComponent<Recorder>();
  auto* wallRec = Box("Wall", {5, 0, 0}, {1, 3, 3})->AddComponent<Recorder>();
  GameObject* bullet = Ball("Bullet", {0, 0, 0}, 0.2f, true, "BulletHero");
  auto* rb = bullet->AddComponent<Rigidbody>();
  rb->SetUseGravity(false);
  // The bullet moves 0.8 per step. It touches the enemy when its centre passes 2.3, in the third
  // step, and would touch the wall at 4.3, in the sixth, so both fall within one tick of ten
  // steps.
  rb->SetVelocity({40, 0, 0});
  bullet->AddComponent<Recorder>();
  // The enemy destroys the bullet and itself on contact.
  enemyRec->onTriggerEnter = [&](Recorder& self, Collider& other) {
    engine->Destroy(&other.gameObject());
    engine->Destroy(&self.gameObject());
  };
  // A Ref turns false once its object is gone, so it can be tested afterwards; the raw pointers
  // must not be used after the tick.
  Ref<GameObject> bulletRef(bullet), enemyRef(enemy);
  // Frames of 0.2 s: ten fixed steps each, so the wall is reached in the same frame.
  engine->Tick(0.2f);
  EXPECT_FALSE(bulletRef);
  EXPECT_FALSE(enemyRef);
  engine->Tick(0.2f);
  // The bullet reached the wall's place later in the same frame but was already gone.
  EXPECT_TRUE(wallRec->events.empty());
}

TEST_F(PhysicsTest, BadInputIsRefusedAndTheWorldStaysConsistent) {
  GameObject* g = Box("Crate", {0, 0, 0}, {1, 1, 1});
  auto* box = g->GetComponent<BoxCollider>();
  struct Case {
    Vector3 size;
  };
  // Zero, negative and NaN sizes share one error message. The old size has to survive each
  // refusal, which is why every round can expect (1, 1, 1).
  for (Vector3 s : {Vector3{0, 1, 1}, Vector3{1, -1, 1}, Vector3{1, 1, NAN}}) {
    log.Clear();
    box->SetSize(s);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "must be positive")) << ToString(s);
    EXPECT_EQ(box->size(), Vector3::one());
  }
  auto* sphere = Ball("Ball", {5, 0, 0}, 0.5f, false)->GetComponent<SphereCollider>();
  sphere->SetRadius(-2);
  EXPECT_EQ(sphere->radius(), 0.5f);
  auto* rb = sphere->gameObject().AddComponent<Rigidbody>();
  log.Clear();
  rb->SetVelocity({NAN, 0, 0});
  rb->AddForce({0, INFINITY, 0});
  rb->SetMass(0);
  rb->SetDrag(-1);
  // One message comes from the NaN velocity and one from the infinite force; mass and drag are
  // refused with other wording.
  EXPECT_EQ(log.Count("not finite"), 2);
  EXPECT_EQ(rb->velocity(), Vector3::zero());
  // Mass 1 and drag 0 are the defaults, left untouched by the refused values.
  EXPECT_EQ(rb->mass(), 1.0f);
  EXPECT_EQ(rb->drag(), 0.0f);

  // A NaN transform is reported; the collider keeps its last pose.
  Frames(1);
  log.Clear();
  g->transform().SetPosition({NAN, 0, 0});
  // The query reads the changed transform, reports it and still finds the crate at the origin.
  EXPECT_EQ(Physics::OverlapSphere({0, 0, 0}, 0.1f).size(), 1u);
  EXPECT_TRUE(log.Contains(LogLevel::Error, "non-finite position"));
  // Stepping on with the NaN transform still in place must not upset the world.
  Frames(3);

  log.Clear();
  EXPECT_EQ(LayerMask::NameToLayer("Nowhere"), -1);
  EXPECT_EQ(LayerMask::GetMask({"Nowhere"}), 0u);
  // An unknown name adds no bit, and the known names beside it still count.
  EXPECT_EQ(LayerMask::GetMask({"Nowhere", "Hero"}), 1u << LayerMask::NameToLayer("Hero"));
  // NameToLayer logs once and each of the two GetMask calls once.
  EXPECT_EQ(log.Count("unknown layer \"Nowhere\""), 3);
  EXPECT_EQ(LayerMask::LayerToName(LayerMask::NameToLayer("Water")), "Water");
  // Masks have 32 bits, so 40 is no layer and yields an empty name instead of a failure.
  EXPECT_EQ(LayerMask::LayerToName(40), "");

  log.Clear();
  // A zero direction cannot be normalised. The query is refused with a message and returns no hit,
  // like the NaN centre below.
  EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 0}, 10));
  EXPECT_TRUE(Physics::OverlapSphere({NAN, 0, 0}, 1).empty());
  EXPECT_EQ(log.Count("nothing found"), 2);
}

TEST_F(PhysicsTest, NoStepWhileTimeIsStopped) {
  GameObject* g = Ball("Ball", {0, 10, 0}, 0.5f, false);
  g->AddComponent<Rigidbody>();
  Frames(3);
  uint64_t steps = world->stepCount();
  float y = g->transform().position().y;
  engine->SetTimeScale(0);
  Frames(30);
  EXPECT_EQ(world->stepCount(), steps);
  // The ball was in free fall when time stopped, so even a single step would have changed its
  // height.
  EXPECT_EQ(g->transform().position().y, y);
  engine->SetTimeScale(1);
  Frames(3);
  EXPECT_GT(world->stepCount(), steps);
}

TEST_F(PhysicsTest, TemplatesCopyColliderSettingsButNotTheirBulletObjects) {
  GameObject* tmpl = engine->CreateTemplate("Bullet");
  auto* s = tmpl->AddComponent<SphereCollider>();
  s->SetRadius(0.3f);
  s->SetIsTrigger(true);
  auto* rb = tmpl->AddComponent<Rigidbody>();
  rb->SetUseGravity(false);
  // Taken after the template has its components, and compared after Sync, which would create any
  // object still pending.
  int before = world->bulletObjectCount();
  world->Sync();
  EXPECT_EQ(world->bulletObjectCount(), before);  // templates take no part
  GameObject* a = engine->Instantiate(*tmpl, Vector3{1, 0, 0}, Quaternion::identity());
  GameObject* b = engine->Instantiate(*tmpl, Vector3{3, 0, 0}, Quaternion::identity());
  EXPECT_EQ(a->GetComponent<SphereCollider>()->radius(), 0.3f);
  // The sphere covers x from 1.25 to 2.75 and the copies reach 1.3 and 2.7, so both are found, in
  // creation order.
  EXPECT_EQ(Names(Physics::OverlapSphere({2, 0, 0}, 0.75f)), (std::vector<std::string>{a->name, b->name}));
  // Finding nothing here shows that the trigger flag was copied too.
  EXPECT_TRUE(Physics::OverlapSphere({2, 0, 0}, 0.75f, kAllLayers, QueryTriggerInteraction::Ignore).empty());
  engine->Destroy(a);
  Frames(1);
  EXPECT_EQ(Physics::OverlapSphere({2, 0, 0}, 0.75f).size(), 1u);
}

// Static trigger volumes (a box like a flame trap, a sphere like a pickup) and a tank
// driven through them by its transform: one enter and one exit each, in id order.
TEST_F(PhysicsTest, StaticTriggersSeeAKinematicTankPass) {
  GameObject* flame = Box("Flame", {5, 0, 0}, {2, 2, 2});
  flame->GetComponent<BoxCollider>()->SetIsTrigger(true);
  auto* flameRec = flame->AddComponent<Recorder>();
  GameObject* pickup = Ball("Pickup", {5, 0, 0}, 1.0f, true);
  auto* pickupRec = pickup->AddComponent<Recorder>();
  // The start at 0.05 keeps the tank's faces from landing exactly on a zone's edge. The front
  // passes x = 4 when the centre goes from 3.45 to 3.55, and the rear passes 6 from 6.45 to 6.55.
  // At z = 0.5 the tank still covers z = 0, where the sphere's tip lies, so both volumes are met
  // in the same step.
  GameObject* tank = Box("Tank", {0.05f, 0, 0.5f}, {1, 1, 1}, "Hero");
  tank->AddComponent<Rigidbody>()->SetIsKinematic(true);
  auto* tankRec = tank->AddComponent<Recorder>();
  for (int i = 0; i < 120; ++i) {
    tank->transform().Translate({0.1f, 0, 0}, true);
    engine->Tick(engine->fixedDeltaTime());
  }
  EXPECT_EQ(flameRec->events, (std::vector<std::string>{"TriggerEnter:Tank", "TriggerExit:Tank"}));
  EXPECT_EQ(pickupRec->events, (std::vector<std::string>{"TriggerEnter:Tank", "TriggerExit:Tank"}));
  // Both volumes are reached in the same step; the flame was created first.
  EXPECT_EQ(tankRec->events, (std::vector<std::string>{"TriggerEnter:Flame", "TriggerEnter:Pickup", "TriggerExit:Flame",
                                                       "TriggerExit:Pickup"}));
  // A disabled trigger reports nothing more, and no exit.
  flameRec->events.clear();
  tank->transform().SetPosition({5, 0, 0});
  Frames(2);
  // Confirms the new enter first; otherwise the unchanged count after disabling would prove
  // nothing.
  ASSERT_EQ(flameRec->events.size(), 1u);
  flame->GetComponent<BoxCollider>()->SetEnabled(false);
  tank->transform().SetPosition({20, 0, 0});
  Frames(2);
  EXPECT_EQ(flameRec->events.size(), 1u);
}

// Two colliders on children of one dynamic body: they fall together, each reports its own
// contact, and queries name the child that was hit.
TEST_F(PhysicsTest, CollidersOnChildrenFormOneBody) {
  Box("Ground", {0, -0.5f, 0}, {20, 1, 20});
  GameObject* wreck = engine->CreateObject("Wreck");
  wreck->transform().SetPosition({0, 3, 0});
  auto* rb = wreck->AddComponent<Rigidbody>();
  // The recorder sits with the body while the colliders are on its children, so the contacts have
  // to be passed up to the body's object.
  auto* bodyRec = wreck->AddComponent<Recorder>();
  for (float x : {-1.0f, 1.0f}) {
    GameObject* part = engine->CreateObject(x < 0 ? "Hull" : "Turret", &wreck->transform());
    // The parts cover x from -1.5 to -0.5 and from 0.5 to 1.5, leaving a gap, so each touches the
    // ground by itself.
    part->transform().SetLocalPosition({x, 0, 0});
    part->AddComponent<BoxCollider>()->SetSize({1, 1, 1});
  }
  Seconds(2.0f);
  EXPECT_NEAR(wreck->transform().position().y, 0.5f, 0.05f);
  EXPECT_NEAR(engine->Find("Turret")->transform().position().x, 1.0f, 0.05f);
  EXPECT_EQ(bodyRec->Count("CollisionEnter:Ground"), 2);  // once per child collider
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast({1, 5, 0}, {0, -1, 0}, hit, 10));
  EXPECT_EQ(hit.collider->gameObject().name, "Turret");
  EXPECT_EQ(hit.rigidbody(), rb);
  EXPECT_EQ(Names(Physics::OverlapSphere({-1, 0.5f, 0}, 0.2f)), (std::vector<std::string>{"Hull"}));
}

// A mesh wall (two triangles, no thickness) stops rays and is met once by a fast trigger.
TEST_F(PhysicsTest, MeshCollidersBlockRaysAndTriggers) {
  GameObject* wall = engine->CreateObject("MeshWall");
  wall->transform().SetPosition({6.3f, 0, 0});
  auto* mesh = wall->AddComponent<MeshCollider>();
  // Both triangles share the diagonal between vertices 0 and 2, which runs through the centre. The
  // ray and the bullet go right through it and must still count as one hit on one wall.
  mesh->SetMesh({{0, -2, -2}, {0, 2, -2}, {0, 2, 2}, {0, -2, 2}}, {0, 1, 2, 0, 2, 3});
  log.Clear();
  // Index 1 does not exist in a mesh of one vertex. The whole call is refused and the six earlier
  // indices remain.
  mesh->SetMesh({{0, 0, 0}}, {0, 0, 1});
  EXPECT_TRUE(log.Contains(LogLevel::Error, "outside the 1 vertices"));
  EXPECT_EQ(mesh->indices().size(), 6u);
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {1, 0, 0}, hit, 20));
  EXPECT_EQ(hit.collider, mesh);
  EXPECT_NEAR(hit.distance, 6.3f, 1e-3f);

  GameObject* bullet = Ball("Bullet", {0, 0, 0}, 0.1f, true, "BulletHero");
  auto* rb = bullet->AddComponent<Rigidbody>();
  rb->SetUseGravity(false);
  // The bullet moves 0.8 per step but overlaps the flat wall for only 0.2 of its path, twice its
  // radius.
  rb->SetVelocity({40, 0, 0});
  auto* rec = bullet->AddComponent<Recorder>();
  Seconds(0.5f);
  EXPECT_EQ(rec->Count("TriggerEnter:MeshWall"), 1);
  EXPECT_EQ(rec->Count("TriggerExit:MeshWall"), 1);
}

// Shots are tested against a mesh only where its triangles are near their path; a
// turned and scaled wall checks that "near" is judged in the mesh's own space.
TEST_F(PhysicsTest, ShotsMeetAMeshWallWhereverItsTrianglesAreAndNowhereElse) {
  GameObject* wall = engine->CreateObject("MeshWall");
  wall->transform().SetPosition({0, 0, 5});
  wall->transform().SetRotation(Quaternion::Euler(0, 90, 0));  // the local x = 0 plane is the world's z = 5
  wall->transform().SetLocalScale({2, 2, 2});                  // spans x and y in -4..4
  wall->AddComponent<MeshCollider>()->SetMesh({{0, -2, -2}, {0, 2, -2}, {0, 2, 2}, {0, -2, 2}}, {0, 1, 2, 0, 2, 3});
  // The wall covers x and y from -4 to 4, so (3, 3) is inside only because of the scale and x = 5
  // is outside. A shot at z = 4.6 stays 0.4 away, more than its radius of 0.1, while one stopping
  // at 4.95 is 0.05 away and touches.
  struct Case {
    const char* what;
    Vector3 from, to;
    int enters;
  };
  const Case cases[] = {
      {"straight through", {0, 0, 0}, {0, 0, 10}, 1},
      {"through where only the scaled wall reaches", {3, 3, 0}, {3, 3, 10}, 1},
      {"beside the wall", {5, 0, 0}, {5, 0, 10}, 0},
      {"along it, just clear", {-10, 0, 4.6f}, {10, 0, 4.6f}, 0},
      {"coming to rest touching it", {1, 1, 0}, {1, 1, 4.95f}, 1},
      {"far away", {-10, 0, -10}, {10, 0, -10}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GameObject* shot = Ball("Shot", c.from, 0.1f, true, "BulletHero");
    shot->AddComponent<Rigidbody>()->SetIsKinematic(true);
    auto* rec = shot->AddComponent<Recorder>();
    // One step at the start position, so the first move begins from a pose the physics already
    // knows.
    engine->Tick(engine->fixedDeltaTime());
    for (int i = 1; i <= 10; ++i) {
      shot->transform().SetPosition(Vector3::Lerp(c.from, c.to, static_cast<float>(i) / 10));
      engine->Tick(engine->fixedDeltaTime());
    }
    EXPECT_EQ(rec->Count("TriggerEnter:MeshWall"), c.enters);
    // The shot is removed and a step run before the next case, so that shots cannot meet each
    // other.
    engine->Destroy(shot);
    engine->Tick(engine->fixedDeltaTime());
  }
}

// A tank driven by velocity into a wall stops at it (and is not turned over or lifted
// with its rotation and height frozen); a kinematic tank is not stopped.
TEST_F(PhysicsTest, VelocityDrivenBodyStopsAtAWall) {
  Box("Wall", {5, 1, 0}, {1, 3, 6});
  GameObject* hero = Box("Hero", {0, 0.5f, 0}, {1, 1, 1}, "Hero");
  auto* rb = hero->AddComponent<Rigidbody>();
  rb->SetUseGravity(false);
  rb->SetConstraints(kFreezeRotation | kFreezePositionY);
  auto* rec = hero->AddComponent<Recorder>();
  // Beside the hero but not touching it: the hero covers z up to 0.5 and the ghost starts at 1.5.
  // The wall reaches z = 3, so both run into it.
  GameObject* ghost = Box("Ghost", {0, 0.5f, 2}, {1, 1, 1}, "Hero");
  ghost->AddComponent<Rigidbody>()->SetIsKinematic(true);
  for (int i = 0; i < 100; ++i) {
    // Set anew before each step, because the contact takes the speed away. Unhindered, 100 steps
    // would carry the hero 12 units.
    rb->SetVelocity({6, 0, 0});
    ghost->transform().Translate({0.12f, 0, 0}, true);
    engine->Tick(engine->fixedDeltaTime());
  }
  // The wall's near face is at 4.5 and the hero's half width is 0.5, so it stops at 4.0.
  EXPECT_NEAR(hero->transform().position().x, 4.0f, 0.05f);
  EXPECT_NEAR(hero->transform().position().y, 0.5f, 1e-4f);
  EXPECT_LT(Quaternion::Angle(hero->transform().rotation(), Quaternion::identity()), 0.01f);
  EXPECT_EQ(rec->Count("CollisionEnter:Wall"), 1);
  EXPECT_NEAR(ghost->transform().position().x, 12.0f, 1e-3f);
}

// The same scene run twice gives bit-identical poses and the same callbacks.
TEST_F(PhysicsTest, RunsAreDeterministic) {
  // Each run starts with a new engine. The comparison holds only if Random gives the same sequence
  // both times, and no seed is set here.
  auto run = [&] {
    NewEngine();
    world = &EnsurePhysics(*engine);
    Box("Ground", {0, -0.5f, 0}, {30, 1, 30});
    std::vector<GameObject*> pieces;
    std::vector<Recorder*> recs;
    for (int i = 0; i < 12; ++i) {
      // Values in a braced list are evaluated from left to right, so x is drawn before z in both
      // runs.
      GameObject* g =
          Box("Piece" + std::to_string(i), {Random::Range(-2.0f, 2.0f), 1.0f + i * 0.6f, Random::Range(-2.0f, 2.0f)},
              {0.8f, 0.4f, 1.2f});
      auto* rb = g->AddComponent<Rigidbody>();
      rb->AddExplosionForce(8, {0, 0, 0}, 10, 1, ForceMode::VelocityChange);
      recs.push_back(g->AddComponent<Recorder>());
      pieces.push_back(g);
    }
    Seconds(2.0f);
    std::vector<float> out;
    for (GameObject* g : pieces) {
      Vector3 p = g->transform().position();
      Quaternion q = g->transform().rotation();
      out.insert(out.end(), {p.x, p.y, p.z, q.x, q.y, q.z, q.w});
    }
    std::vector<std::string> events;
    // Events are joined recorder by recorder, so the order is compared within a piece but not
    // between pieces.
    for (Recorder* r : recs) events.insert(events.end(), r->events.begin(), r->events.end());
    return std::make_pair(out, events);
  };
  auto a = run();
  auto b = run();
  // Compared exactly, without a tolerance: one differing bit in a pose fails the test.
  EXPECT_EQ(a.first, b.first);
  EXPECT_EQ(a.second, b.second);
  // Guards against two runs that agree only because nothing touched anything.
  EXPECT_FALSE(a.second.empty());
}

// Moving sphere triggers are found where they are now, by queries and by each other.
TEST_F(PhysicsTest, MovingTriggersAreFoundWhereTheyAre) {
  auto shoot = [&](const char* name, Vector3 from, Vector3 v, const char* layer) {
    GameObject* g = Ball(name, from, 0.2f, true, layer);
    auto* rb = g->AddComponent<Rigidbody>();
    rb->SetUseGravity(false);
    rb->SetVelocity(v);
    return g->AddComponent<Recorder>();
  };
  // A and B close in at 1.6 per step but touch only within 0.4 of each other. After 12 steps they
  // stand at -0.4 and 0.4, after 13 they have swapped places, so they overlap at the end of
  // neither step. Only the path between can show the meeting.
  auto* a = shoot("A", {-10, 0, 0}, {40, 0, 0}, "Default");
  auto* b = shoot("B", {10, 0, 0}, {-40, 0, 0}, "Default");
  GameObject* c = &shoot("C", {0, 0, 20}, {0, 0, 10}, "BulletHero")->gameObject();
  Seconds(0.5f);
  EXPECT_EQ(a->Count("TriggerEnter:B"), 1);
  EXPECT_EQ(b->Count("TriggerEnter:A"), 1);
  Vector3 p = c->transform().position();
  EXPECT_GT(p.z, 24.0f);
  uint32_t bullets = LayerMask::GetMask({"BulletHero"});
  EXPECT_EQ(Names(Physics::OverlapSphere(p, 0.3f, bullets)), (std::vector<std::string>{"C"}));
  // The place where C started must be empty, or queries would be using an old pose.
  EXPECT_TRUE(Physics::OverlapSphere({0, 0, 20}, 0.3f, bullets).empty());
  EXPECT_EQ(Names(Physics::RaycastAll(p + Vector3(0, 5, 0), {0, -1, 0}, 10, bullets)), (std::vector<std::string>{"C"}));
  EXPECT_TRUE(
      Physics::RaycastAll(p + Vector3(0, 5, 0), {0, -1, 0}, 10, bullets, QueryTriggerInteraction::Ignore).empty());
}

TEST_F(PhysicsTest, SphereCastSkipsWhatItStartsIn) {
  Box("Start", {0, 0, 0}, {2, 2, 2});
  Box("Far", {0, 0, 6}, {2, 2, 2});
  RaycastHit hit;
  // The sphere begins inside Start, which is passed over. Far's near face is at z = 5, so the
  // centre travels 4.5.
  ASSERT_TRUE(Physics::SphereCast({0, 0, 0}, 0.5f, {0, 0, 1}, hit, 20));
  EXPECT_EQ(hit.collider->gameObject().name, "Far");
  EXPECT_NEAR(hit.distance, 4.5f, 0.02f);
}

// A ray from inside a collider (a tank aiming from its own hull) does not hit it.
TEST_F(PhysicsTest, RaysIgnoreTheColliderTheyStartIn) {
  Box("Hull", {0, 1, 0}, {2, 2, 3}, "Hero");
  Ball("Dome", {0, 1, 6}, 1.0f, false);
  Box("Target", {0, 1, 12}, {1, 1, 1}, "Enemies");
  GameObject* capsule = engine->CreateObject("Pillar");
  capsule->transform().SetPosition({0, 1, -6});
  capsule->AddComponent<CapsuleCollider>();
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast({0, 1, 0}, {0, 0, 1}, hit, 20));
  EXPECT_EQ(hit.collider->gameObject().name, "Dome");
  ASSERT_TRUE(Physics::Raycast({0, 1, 6}, {0, 0, 1}, hit, 20));
  EXPECT_EQ(hit.collider->gameObject().name, "Target");
  // Nothing else lies along this ray, so leaving out the capsule it starts in means no hit at all.
  // Box, sphere and capsule are each covered by one ray.
  EXPECT_FALSE(Physics::Raycast({0, 1, -6}, {1, 0, 0}, hit, 20));
  EXPECT_EQ(Names(Physics::RaycastAll({0, 1, 0}, {0, 0, 1}, 20)), (std::vector<std::string>{"Dome", "Target"}));
}

// A kinematic tank moved by MovePosition pushes a loose piece out of its way.
TEST_F(PhysicsTest, KinematicBodyPushesDynamicBody) {
  Box("Ground", {0, -0.5f, 0}, {40, 1, 40});
  GameObject* tank = Box("Tank", {0, 0.5f, 0}, {1, 1, 1});
  auto* rb = tank->AddComponent<Rigidbody>();
  rb->SetIsKinematic(true);
  GameObject* piece = Box("Piece", {2, 0.25f, 0}, {0.5f, 0.5f, 0.5f});
  piece->AddComponent<Rigidbody>()->SetMass(0.5f);
  auto* rec = piece->AddComponent<Recorder>();
  for (int i = 0; i < 100; ++i) {
    // The move is relative to the body's current position, so each one needs its own step; two
    // calls without a step between would not add up.
    rb->MovePosition(rb->position() + Vector3(0.05f, 0, 0));
    engine->Tick(engine->fixedDeltaTime());
  }
  EXPECT_NEAR(tank->transform().position().x, 5.0f, 1e-3f);
  // The tank's front ends at 5.5, so a piece that was pushed rather than passed through lies
  // beyond it. The steady pushing may count as one contact only.
  EXPECT_GT(piece->transform().position().x, 5.3f);
  EXPECT_EQ(rec->Count("CollisionEnter:Tank"), 1);
}

}  // namespace
}  // namespace ts
