// Atomic writes, the preferences store and the data folder.
#include <cstdlib>

#include "platform/files.h"
#include "platform/prefs.h"
#include "tests/support/engine_fixture.h"

namespace ts::testing {
namespace {

class FilesTest : public ::testing::Test {
 protected:
  // The fault hook outlives a single test, so it is cleared here as well: an ASSERT that returns
  // early would otherwise leave later tests with failing writes.
  void TearDown() override { SetWriteFaultHook(nullptr); }
  TempDir dir;
  LogCapture log;
};

TEST_F(FilesTest, InterruptedWriteLeavesThePreviousFileIntact) {
  auto path = dir.path() / "prefs.json";
  {
    Prefs p(path);
    p.SetInt("music_enabled", 1);
    p.SetString("name", "old");
  }
  // The write is made to fail at each of its steps in turn. Whichever step fails, the old file has
  // to be readable afterwards with both of its values.
  for (WriteStep failAt : {WriteStep::Open, WriteStep::Write, WriteStep::Flush, WriteStep::Rename}) {
    // Returning true makes that step fail; the other steps go through, so the write gets as far as
    // failAt.
    SetWriteFaultHook([failAt](WriteStep s, const fs::path&) { return s == failAt; });
    {
      Prefs p(path);
      p.SetString("name", "new");  // this save fails
    }
    SetWriteFaultHook(nullptr);
    // A new Prefs object reads from disk, so "new", which the failed one held in memory, cannot
    // hide a damaged file.
    Prefs reread(path);
    EXPECT_EQ(reread.GetString("name"), "old") << static_cast<int>(failAt);
    EXPECT_EQ(reread.GetInt("music_enabled"), 1);
    int tmpFiles = 0;
    for (auto& e : fs::directory_iterator(dir.path())) tmpFiles += e.path().filename().string().find(".tmp") != std::string::npos;
    EXPECT_EQ(tmpFiles, 0) << "temporary files are cleaned up";
  }
  EXPECT_TRUE(log.Contains(LogLevel::Error, "cannot save preferences"));
}

TEST_F(FilesTest, PreferencesKeepTypesAndSurviveRestart) {
  // The folder "sub" does not exist yet, so the store has to create it before it can save.
  auto path = dir.path() / "sub" / "prefs.json";
  {
    Prefs p(path);
    p.SetInt("i", -7);
    p.SetFloat("f", 0.25f);
    p.SetString("s", "tänk");
    p.SetInt("gone", 1);
    p.DeleteKey("gone");
  }
  // A second object on the same path stands for the restart: it starts with only what the first
  // one, now out of scope, left on disk.
  Prefs p(path);
  EXPECT_EQ(p.GetInt("i"), -7);
  EXPECT_FLOAT_EQ(p.GetFloat("f"), 0.25f);
  EXPECT_EQ(p.GetString("s"), "tänk");
  EXPECT_FALSE(p.HasKey("gone"));
  EXPECT_EQ(p.GetInt("missing", 3), 3);
  EXPECT_EQ(p.GetInt("s", 9), 9);  // wrong type reads as the default
}

TEST_F(FilesTest, DamagedPreferencesAreSetAsideNotLost) {
  auto path = dir.path() / "prefs.json";
  ASSERT_TRUE(WriteFileAtomic(path, "{not json"));
  Prefs p(path);
  EXPECT_FALSE(p.HasKey("x"));
  EXPECT_TRUE(fs::exists(dir.path() / "prefs.json.bad"));
  EXPECT_TRUE(log.Contains(LogLevel::Error, "is damaged"));
  p.SetInt("x", 1);
  // The new save goes to prefs.json and must leave the set-aside copy byte for byte as it was, so
  // that the damaged text can still be recovered.
  EXPECT_EQ(*ReadFile(dir.path() / "prefs.json.bad"), "{not json");
}

TEST_F(FilesTest, DataFolderResolution) {
  const char* oldEnv = std::getenv(kDataDirEnv);
  const char* oldXdg = std::getenv("XDG_DATA_HOME");
  // The values are copied before the first setenv, because changing the environment may invalidate
  // the pointers getenv returned.
  std::string savedEnv = oldEnv ? oldEnv : "", savedXdg = oldXdg ? oldXdg : "";
  setenv(kDataDirEnv, "/from/env", 1);
  setenv("XDG_DATA_HOME", "/xdg", 1);
  // The order of precedence is tested by taking away the strongest source each time: the flag,
  // then the engine's own variable, then XDG_DATA_HOME, then a fallback.
  EXPECT_EQ(ResolveDataDir(std::string("/from/flag")), fs::path("/from/flag"));
  EXPECT_EQ(ResolveDataDir(std::nullopt), fs::path("/from/env"));
  unsetenv(kDataDirEnv);
  EXPECT_EQ(ResolveDataDir(std::nullopt), fs::path("/xdg/treadstorm"));
  unsetenv("XDG_DATA_HOME");
  // The fallback's full path depends on the machine, so only its last folder is checked.
  EXPECT_EQ(ResolveDataDir(std::nullopt).filename(), "treadstorm");
  // A variable that was not set before needs no work here, since both have been unset above.
  if (oldEnv) setenv(kDataDirEnv, savedEnv.c_str(), 1);
  if (oldXdg) setenv("XDG_DATA_HOME", savedXdg.c_str(), 1);
}

TEST(EnginePrefs, EnginePreferencesLiveInTheDataFolder) {
  TempDir dir;
  {
    Engine e(EngineConfig{.dataDir = dir.path()});
    e.prefs().SetInt("sound_enabled", 0);
  }
  Engine e(EngineConfig{.dataDir = dir.path()});
  EXPECT_TRUE(e.prefs().HasKey("sound_enabled"));
  // The default passed is 1 and the stored value is 0, so a result of 0 can only come from the
  // file.
  EXPECT_EQ(e.prefs().GetInt("sound_enabled", 1), 0);
}

}  // namespace
}  // namespace ts::testing
