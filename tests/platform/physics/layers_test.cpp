/*
 * Checks how layers, the collision matrix and tags are read from a physics settings file and reach
 * the engine. The game's own file is loaded first, then small broken ones written to a temporary
 * directory. Called directly, the loaders must throw ContentError; ConfigureEngine must instead
 * return false, log the reason and leave the engine's tags as they were.
 */
#include "platform/physics/layers.h"

#include <gtest/gtest.h>

#include <fstream>

#include "content/engine_settings.h"
#include "platform/physics/physics_world.h"
#include "tests/support/engine_fixture.h"

namespace ts {
namespace {

TEST(PhysicsLayers, AuthoredFileHasTheGameLayersAndMatrix) {
  PhysicsSettings s = LoadPhysicsSettings(ContentDir() / "physics.json", "physics.json");
  for (const char* name :
       {"Default", "Hero", "Invisible", "FakeHero", "Enemies", "EnemyBullets", "BulletHero", "Water"})
    EXPECT_GE(s.Find(name), 0) << name;
  auto touches = [&](const char* a, const char* b) {
    // Each layer has a row of bits: a's index picks the row, b's index the bit. Both names must
    // exist, since Find gives -1 for an unknown one.
    return ((s.collides[static_cast<size_t>(s.Find(a))] >> s.Find(b)) & 1u) != 0;
  };
  // Asked both ways round, because the two answers come from different rows.
  EXPECT_FALSE(touches("Water", "Default"));
  EXPECT_FALSE(touches("Default", "Water"));
  EXPECT_TRUE(touches("BulletHero", "Enemies"));
  EXPECT_FALSE(touches("BulletHero", "Hero"));
  EXPECT_TRUE(touches("EnemyBullets", "Hero"));
}

TEST(PhysicsLayers, BrokenFilesNameTheProblem) {
  testing::TempDir dir;
  struct Case {
    const char* json;
    const char* path;
  };
  for (Case c :
       {Case{R"({"layers": {"0": "Default", "40": "X"}})", "/layers/40"},
        Case{R"({"layers": ["Default", "Hero", "Hero"]})", "/layers/2"}, Case{R"({"layers": ["Ground"]})", "/layers"},
        Case{R"({"layers": ["Default"], "doNotCollide": {"Default": ["Nowhere"]}})", "/doNotCollide/Default/0"},
        Case{R"({"layers": ["Default"], "doNotColide": {}})", ""}}) {
    auto file = dir.path() / "physics.json";
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // load.
    std::ofstream(file) << c.json;
    try {
      LoadPhysicsSettings(file, "physics.json");
      ADD_FAILURE() << "accepted " << c.json;
    } catch (const ContentError& e) {
      EXPECT_EQ(e.file(), "physics.json");
      // The misspelled key gives no path to compare, so there only the throw and the file name
      // count.
      if (*c.path) {
        EXPECT_EQ(e.path(), c.path) << c.json;
      }
    }
  }
}

TEST(PhysicsLayers, TheEngineKnowsOnlyWhatTheGameHandsIt) {
  testing::TempDir dir;
  // Held by pointer so that reset() can end this engine before the second one is built.
  auto engine_ = std::make_unique<Engine>(EngineConfig{.seed = 1});
  Engine& engine = *engine_;
  EXPECT_EQ(EnsurePhysics(engine).settings().Find("Hero"), -1) << "the engine must not read the game's files";
  EXPECT_FALSE(engine.IsKnownTag("Enemy"));
  ASSERT_TRUE(ConfigureEngine(engine));
  EXPECT_EQ(engine.GetSystem<PhysicsWorld>(), &EnsurePhysics(engine)) << "the world is configured, not replaced";
  EXPECT_GE(LayerMask::NameToLayer("Hero"), 0);
  EXPECT_FALSE(engine.GetSystem<PhysicsWorld>()->LayersCollide(LayerMask::NameToLayer("BulletHero"),
                                                               LayerMask::NameToLayer("Hero")));
  for (const char* tag : {"Untagged", "Hero", "Enemy", "ReflectBarrier", "Missile", "MainCamera", "Player"})
    EXPECT_TRUE(engine.IsKnownTag(tag)) << tag;

  // A broken file keeps what the engine had and says why.
  std::ofstream(dir.path() / "physics.json") << R"({"layers": ["Default"], "tags": ["Hero"]})";
  // Must exist before ConfigureEngine runs, to catch the error it logs.
  LogCapture log;
  engine_.reset();
  Engine other(EngineConfig{.seed = 1});
  EXPECT_FALSE(ConfigureEngine(other, dir.path()));
  EXPECT_TRUE(log.Contains(LogLevel::Error, "\"Untagged\" as the first tag"));
  // Player is known without any file loaded, while Hero, listed in the rejected file, must not get
  // in.
  EXPECT_TRUE(other.IsKnownTag("Player"));
  EXPECT_FALSE(other.IsKnownTag("Hero"));
}

TEST(PhysicsLayers, TagListsMustBeUniqueNamesStartingWithUntagged) {
  testing::TempDir dir;
  // In order: no tags, a string instead of a list, a duplicate, an empty name.
  for (const char* json : {R"({"layers": ["Default"]})", R"({"layers": ["Default"], "tags": "Hero"})",
                           R"({"layers": ["Default"], "tags": ["Untagged", "Hero", "Hero"]})",
                           R"({"layers": ["Default"], "tags": ["Untagged", ""]})"}) {
    auto file = dir.path() / "physics.json";
    std::ofstream(file) << json;
    EXPECT_THROW(LoadTags(file, "physics.json"), ContentError) << json;
  }
}

}  // namespace
}  // namespace ts
