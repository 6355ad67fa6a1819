#pragma once
// The fixture every engine-level test uses: a headless engine on a fresh temporary data
// folder with a fixed seed, stepped by literal seconds or frames, with the log captured.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "content/engine_settings.h"
#include "platform/engine.h"
#include "platform/log.h"

namespace ts::testing {

/// A fresh folder under the system temporary folder, removed on destruction.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

class EngineFixture : public ::testing::Test {
 protected:
  static constexpr uint64_t kSeed = 12345;
  static constexpr float kFrame = 1.0f / 60.0f;

  void SetUp() override { NewEngine(); }
  void TearDown() override { engine.reset(); }

  /// Replaces the engine (same data folder), e.g. to check what survives a restart.
  /// The engine gets the game's authored layers and tags, as the app gives them at start.
  /// The wall clock stands at `wallClock` (shared by every engine of the test) until a
  /// test moves it.
  void NewEngine(uint64_t seed = kSeed) {
    engine.reset();
    engine = std::make_unique<Engine>(EngineConfig{.seed = seed, .dataDir = temp.path()});
    ConfigureEngine(*engine);
    engine->SetWallClock(wallClock);
  }
  void Frames(int n, float frameSeconds = kFrame) { engine->RunFrames(n, frameSeconds); }
  void Seconds(float s, float frameSeconds = kFrame) { engine->RunSeconds(s, frameSeconds); }
  const std::filesystem::path& dataDir() const { return temp.path(); }

  TempDir temp;
  LogCapture log;
  // 2024-03-10 12:00:00 UTC, local zone UTC+1.
  std::shared_ptr<ManualWallClock> wallClock = std::make_shared<ManualWallClock>(1'710'072'000'000, 3600);
  std::unique_ptr<Engine> engine;
};

}  // namespace ts::testing
