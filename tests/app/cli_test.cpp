// The command line as scripts use it: the headless runner, determinism, content check.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <string>

#include "app/demo_scene.h"
#include "platform/files.h"
#include "platform/scene_manager.h"
#include "content/engine_settings.h"
#include "platform/world_hash.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/exec.h"

namespace ts::testing {
namespace {

using RunResult = ExecResult;

RunResult RunCli(const std::string& args, const std::string& env = "") {
  return Exec(env + " " + TREADSTORM_BINARY + " " + args);
}

TEST(Cli, HeadlessRunPrintsASummaryAndIsDeterministic) {
  TempDir dir;
  std::string args = "--headless --frames 300 --seed 7 --data-dir " + dir.path().string();
  RunResult a = RunCli(args), b = RunCli(args), c = RunCli("--headless --frames 300 --seed 8 --data-dir " + dir.path().string());
  ASSERT_EQ(a.code, 0) << a.out;
  EXPECT_EQ(a.out.rfind("headless scene=Demo seed=7 frames=300 seconds=5.00 objects=", 0), 0u) << a.out;
  size_t h = a.out.find(" hash=");
  ASSERT_NE(h, std::string::npos);
  EXPECT_EQ(a.out.size(), h + 6 + 16 + 1) << "16 hex digits and a newline";
  EXPECT_EQ(a.out, b.out);
  EXPECT_NE(a.out.substr(a.out.find("hash=")), c.out.substr(c.out.find("hash=")));
}

TEST(Cli, BadFlagsAreRefusedWithAMessage) {
  struct Case {
    const char* args;
    const char* message;
  };
  for (Case c : {Case{"--headless --frames -3", "--frames must be >= 0"},
                 Case{"--headless --frames 10 --seconds 2", "excludes"}, Case{"--bogus", "--bogus"},
                 Case{"bench nosuch", "unknown benchmark 'nosuch'"}}) {
    RunResult r = RunCli(c.args);
    EXPECT_NE(r.code, 0) << c.args;
    EXPECT_NE(r.out.find(c.message), std::string::npos) << c.args << "\n" << r.out;
  }
}

TEST(Cli, PlayWithoutDisplayFallsBackToHeadless) {
  TempDir dir;
  RunResult r = RunCli("--frames 30 --data-dir " + dir.path().string(), "env -u DISPLAY -u WAYLAND_DISPLAY");
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("no display available"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("headless scene=Demo"), std::string::npos) << r.out;
}

TEST(Cli, ContentCheckPassesOnShippedContentAndNamesTheFirstProblem) {
  RunResult ok = RunCli("content check");
  EXPECT_EQ(ok.code, 0) << ok.out;
  EXPECT_NE(ok.out.find("content check passed"), std::string::npos);

  TempDir dir;
  std::filesystem::copy(std::string(TREADSTORM_SOURCE_DIR) + "/data", dir.path(),
                        std::filesystem::copy_options::recursive);
  std::ofstream(dir.path() / "demo.json") << R"({"arenaHalfSize": 20, "movers": "many", "moverSpeed": 4,
    "turnEvery": 1, "spawnEvery": 1, "projectileSpeed": 1, "projectileLifetime": 1})";
  RunResult bad = RunCli("content check", "TREADSTORM_CONTENT_DIR=" + dir.path().string());
  EXPECT_EQ(bad.code, 1);
  EXPECT_NE(bad.out.find("demo.json: at /movers: expected an integer, found string"), std::string::npos) << bad.out;
}

// The same seed and inputs give the same world, frame after frame.
TEST(Determinism, ScriptedDemoRunHashesAlike) {
  auto run = [](uint64_t seed) {
    std::vector<uint64_t> hashes;
    Engine e(EngineConfig{.seed = seed});
    RegisterDemoScene(e, DemoSettings{});
    e.scenes().LoadScene("Demo");
    for (int i = 0; i < 6; ++i) {
      e.RunFrames(50, i % 2 ? 1.0f / 30.0f : 1.0f / 60.0f);  // uneven frame rates on purpose
      if (i == 3) e.SetTimeScale(0.5f);
      hashes.push_back(WorldHash(e));
    }
    return hashes;
  };
  auto a = run(42), b = run(42), c = run(43);
  EXPECT_EQ(a, b);
  EXPECT_NE(a.back(), c.back());
}

// A fixed fingerprint of a seeded demonstration run: it changes only when behaviour
// changes, and then on purpose (update the value in the same commit, saying why).
TEST(Determinism, SeededDemoRunMatchesItsGoldenHash) {
  Engine e(EngineConfig{.seed = 42});
  ConfigureEngine(e);
  RegisterDemoScene(e, DemoSettings{});
  e.scenes().LoadScene("Demo");
  std::vector<uint64_t> hashes;
  for (int i = 0; i < 6; ++i) {
    e.RunFrames(50, i % 2 ? 1.0f / 30.0f : 1.0f / 60.0f);
    if (i == 3) e.SetTimeScale(0.5f);
    hashes.push_back(WorldHash(e));
  }
  for (size_t i = 1; i < hashes.size(); ++i) EXPECT_NE(hashes[i], hashes[i - 1]) << "the world must move";
  EXPECT_EQ(HashHex(hashes.back()), "ee0ed745321e4c66");
}

}  // namespace
}  // namespace ts::testing
