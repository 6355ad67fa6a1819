#include "platform/physics/layers.h"

#include <gtest/gtest.h>

#include <fstream>

#include "content/json_reader.h"
#include "tests/support/engine_fixture.h"

namespace ts {
namespace {

TEST(PhysicsLayers, AuthoredFileHasTheGameLayersAndMatrix) {
  PhysicsSettings s = LoadPhysicsSettings(ContentDir() / "physics.json", "physics.json");
  for (const char* name :
       {"Default", "Hero", "Invisible", "FakeHero", "Enemies", "EnemyBullets", "BulletHero", "Water"})
    EXPECT_GE(s.Find(name), 0) << name;
  auto touches = [&](const char* a, const char* b) {
    return ((s.collides[static_cast<size_t>(s.Find(a))] >> s.Find(b)) & 1u) != 0;
  };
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
    std::ofstream(file) << c.json;
    try {
      LoadPhysicsSettings(file, "physics.json");
      ADD_FAILURE() << "accepted " << c.json;
    } catch (const ContentError& e) {
      EXPECT_EQ(e.file(), "physics.json");
      if (*c.path) {
        EXPECT_EQ(e.path(), c.path) << c.json;
      }
    }
  }
}

}  // namespace
}  // namespace ts
