// The command line as scripts use it: the headless runner, determinism, content check.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "app/demo_scene.h"
#include "platform/files.h"
#include "platform/scene_manager.h"
#include "content/engine_settings.h"
#include "platform/world_hash.h"
#include "tests/support/app_run.h"

namespace ts::testing {
namespace {

// The Cli tests run the program with a command line and check its exit code and printed text: the
// summary, the refusals with their exact wording, the fallback without a display, and the content
// check. The Determinism tests build an Engine in the test process instead, step the demo scene
// through a fixed pattern of frame times and compare world hashes. Every run starts from fresh
// state, either a new data folder or a new Engine, so that equal seeds can be expected to give
// equal results.
TEST(Cli, HeadlessRunPrintsASummaryAndIsDeterministic) {
  // The game from its splash with the loop bot: into the first battle within 20 s, each
  // run on a fresh data folder.
  TempDir dirA, dirB, dirC;
  const std::string args = "--headless --frames 1200 --pilot bot --data-dir ";
  ExecResult a = RunTreadstorm(args + dirA.path().string() + " --seed 7");
  ExecResult b = RunTreadstorm(args + dirB.path().string() + " --seed 7");
  ExecResult c = RunTreadstorm(args + dirC.path().string() + " --seed 8");
  ASSERT_EQ(a.code, 0) << a.out;
  EXPECT_EQ(a.out.rfind("RESULT game frames=1200 levels_won=0 levels_lost=0 gold=", 0), 0u) << a.out;
  size_t h = a.out.find(" hash=");
  ASSERT_NE(h, std::string::npos);
  // The text \" hash=\" is 6 characters and the digits are 16, so something must stand beyond h +
  // 22. If nothing did, the search on the next line would return npos.
  ASSERT_GT(a.out.size(), h + 6 + 16) << a.out;
  EXPECT_EQ(a.out.find_first_not_of("0123456789abcdef", h + 6), h + 6 + 16) << "16 hex digits, then the keys appended after it";
  // The whole output is compared, not just the hash, so nothing printed may depend on the clock or
  // on the data folder's path.
  EXPECT_EQ(a.out, b.out);
  EXPECT_NE(a.out.substr(a.out.find("hash=")), c.out.substr(c.out.find("hash=")));
}

TEST(Cli, BadFlagsAreRefusedWithAMessage) {
  struct Case {
    const char* args;
    const char* message;
  };
  // The cases cover a value out of range, two options that exclude each other, an unknown option
  // and an unknown benchmark name.
  for (Case c : {Case{"--headless --frames -3", "--frames: expected a whole number from 0 to 100000000, found \"-3\""},
                 Case{"--headless --frames 10 --seconds 2", "excludes"}, Case{"--bogus", "--bogus"},
                 Case{"bench nosuch", "unknown benchmark 'nosuch'"}}) {
    ExecResult r = RunTreadstorm(c.args);
    EXPECT_NE(r.code, 0) << c.args;
    EXPECT_NE(r.out.find(c.message), std::string::npos) << c.args << "\n" << r.out;
  }
}

// Every number on the command line is read one way: the whole argument, in its range,
// refused with the option, the range and the value (escaped) and an exit code below 128.
TEST(Cli, EveryNumberIsCheckedAgainstItsRange) {
  struct Case {
    const char* args;
    const char* message;
  };
  // The three prefixes stop right before the quoted value, so prefix and case message together
  // form one unbroken piece of the expected text.
  const char* frames = "--frames: expected a whole number from 0 to 100000000, found ";
  const char* seed = "--seed: expected a whole number from 0 to 4294967295, found ";
  const char* seconds = "--seconds: expected a number from 0 to 1000000, found ";
  // The arguments pass through a shell: '' arrives as an empty value, and the printf case produces
  // the raw bytes FF and 01, which must come back escaped. 4294967296 is one above the largest
  // seed.
  for (Case c : {Case{"--headless --frames abc", "\"abc\""}, Case{"--headless --frames 99999999999", "\"99999999999\""},
                 Case{"--headless --frames 1.5", "\"1.5\""}, Case{"--headless --seconds abc", "\"abc\""},
                 Case{"--headless --seconds inf", "\"inf\""}, Case{"--headless --seconds nan", "\"nan\""},
                 Case{"--headless --seconds 1e3", "\"1e3\""}, Case{"--headless --seconds -1", "\"-1\""},
                 Case{"--headless --frames 1 --seed -1", "\"-1\""}, Case{"--headless --frames 1 --seed ''", "\"\""},
                 Case{"--headless --frames 1 --seed 4294967296", "\"4294967296\""},
                 Case{"--headless --frames 1 --seed ' 7'", "\" 7\""}, Case{"bench core --seed abc", "\"abc\""},
                 Case{"bench save --seed 99999999999", "\"99999999999\""}, Case{"bench core --frames abc", "\"abc\""},
                 Case{"bench save --iterations 0", "\"0\""}, Case{"demo --tanks abc", "\"abc\""},
                 Case{"--headless --frames \"$(printf '\\377\\001')\"", "\"\\xFF\\x01\""}}) {
    ExecResult r = RunTreadstorm(c.args);
    EXPECT_GT(r.code, 0) << c.args;
    // A shell reports a program killed by a signal as 128 plus the signal number, for example 134
    // for an abort, so a code from 1 to 127 means an orderly refusal.
    EXPECT_LT(r.code, 128) << c.args;
    std::string arg = c.args;
    // The order of these tests matters. \"--headless --frames 1 --seed -1\" holds both options and
    // the seed is the bad one, so --seed is looked for before --frames. Options without a prefix
    // here, such as --tanks, are checked by their value alone.
    const char* prefix = arg.find("--seed") != std::string::npos   ? seed
                         : arg.find("--seconds") != std::string::npos ? seconds
                         : arg.find("--frames") != std::string::npos  ? frames
                                                                      : "";
    EXPECT_NE(r.out.find(std::string(prefix) + c.message), std::string::npos) << c.args << "\n" << r.out;
  }
  // The bounds themselves are accepted.
  TempDir dir;
  // This takes the lowest frame count and the highest seed; a run of no frames still prints its
  // summary.
  ExecResult ok = RunTreadstorm("--headless --frames 0 --seed 4294967295 --data-dir " + dir.path().string());
  EXPECT_EQ(ok.code, 0) << ok.out;
  EXPECT_NE(ok.out.find("RESULT game frames=0 "), std::string::npos) << ok.out;
}

TEST(Cli, PlayWithoutDisplayFallsBackToHeadless) {
  TempDir dir;
  // Both display variables are removed for the run, so the fallback is also reached when the tests
  // themselves run on a desktop.
  ExecResult r = RunTreadstorm("--frames 30 --data-dir " + dir.path().string(), "env -u DISPLAY -u WAYLAND_DISPLAY");
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("no display available"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("RESULT game frames=30 "), std::string::npos) << r.out;
}

TEST(Cli, ContentCheckPassesOnShippedContentAndNamesTheFirstProblem) {
  ExecResult ok = RunTreadstorm("content check");
  EXPECT_EQ(ok.code, 0) << ok.out;
  EXPECT_NE(ok.out.find("content check passed"), std::string::npos);

  TempDir dir;
  std::filesystem::copy(std::string(TREADSTORM_SOURCE_DIR) + "/data", dir.path(),
                        std::filesystem::copy_options::recursive);
  // Of these values only movers has the wrong type, so the message has to name that key.
  std::ofstream(dir.path() / "demo.json") << R"({"arenaHalfSize": 20, "movers": "many", "moverSpeed": 4,
    "turnEvery": 1, "spawnEvery": 1, "projectileSpeed": 1, "projectileLifetime": 1})";
  ExecResult bad = RunTreadstorm("content check", "TREADSTORM_CONTENT_DIR=" + dir.path().string());
  EXPECT_EQ(bad.code, 1);
  EXPECT_NE(bad.out.find("demo.json: at /movers: expected an integer, found string"), std::string::npos) << bad.out;
}

// The same seed and inputs give the same world, frame after frame.
TEST(Determinism, ScriptedDemoRunHashesAlike) {
  // Each call builds its own Engine, so the three runs share no state and only the seed can tell
  // them apart.
  auto run = [](uint64_t seed) {
    std::vector<uint64_t> hashes;
    Engine e(EngineConfig{.seed = seed});
    RegisterDemoScene(e, DemoSettings{});
    e.scenes().LoadScene("Demo");
    for (int i = 0; i < 6; ++i) {
      e.RunFrames(50, i % 2 ? 1.0f / 30.0f : 1.0f / 60.0f);  // uneven frame rates on purpose
      // The scale changes after the fourth block of 50 frames, so the last two blocks of the 300
      // frames run at half speed.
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
  // The expected hash belongs to exactly this set-up: the ConfigureEngine call, seed 42, the
  // alternating frame times and the change of time scale. Altering one of them calls for a new
  // value.
  ConfigureEngine(e);
  RegisterDemoScene(e, DemoSettings{});
  e.scenes().LoadScene("Demo");
  std::vector<uint64_t> hashes;
  for (int i = 0; i < 6; ++i) {
    e.RunFrames(50, i % 2 ? 1.0f / 30.0f : 1.0f / 60.0f);
    if (i == 3) e.SetTimeScale(0.5f);
    hashes.push_back(WorldHash(e));
  }
  // A frozen world would also repeat its hash from run to run, so each block has to change it.
  for (size_t i = 1; i < hashes.size(); ++i) EXPECT_NE(hashes[i], hashes[i - 1]) << "the world must move";
  EXPECT_EQ(HashHex(hashes.back()), "ee0ed745321e4c66");
}

}  // namespace
}  // namespace ts::testing
