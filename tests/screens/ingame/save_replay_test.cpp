// End to end: the pause menu's "save replay" in a `play` run writes the battle so far to
// the data folder's replays/, and `treadstorm replay` plays that file back to its end.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/engine_fixture.h"
#include "tests/support/exec.h"

namespace ts::testing {
namespace {

std::vector<std::filesystem::path> Replays(const std::filesystem::path& data) {
  std::vector<std::filesystem::path> out;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(data / "replays", ec)) out.push_back(e.path());
  std::sort(out.begin(), out.end());
  return out;
}

TEST(SaveReplay, ThePauseMenuSavesAReplayThatPlaysBackToItsEnd) {
  TempDir dir;
  const std::filesystem::path data = dir.path() / "data";
  const std::string script = (dir.path() / "pause.txt").string();
  // Drive a little, pause, save twice (two files), resume and go on.
  std::ofstream(script) << "20 key down w\n90 key up w\n100 press ButtonPause\n110 press ButtonSaveReplay\n"
                           "111 press ButtonSaveReplay\n120 press ButtonResume\n200 quit\n";
  ExecResult run = Exec(std::string("SDL_AUDIODRIVER=dummy ") + TREADSTORM_BINARY + " --data-dir " + data.string() +
                        " --seed 5 play --level 2 --pilot bot --headless --script " + script + " 2>&1");
  ASSERT_EQ(run.code, 0) << run.out;
  std::vector<std::filesystem::path> files = Replays(data);
  ASSERT_EQ(files.size(), 2u) << run.out;
  for (const auto& f : files) {
    EXPECT_EQ(f.extension(), ".txt");
    EXPECT_EQ(f.filename().string().rfind("level2-", 0), 0u) << f;
  }
  EXPECT_FALSE(std::filesystem::exists(data / "replays" / ".tmp")) << "no temporary file left";

  // Each save ends on the frame it was pressed in and replays there exactly.
  std::vector<std::string> ends;
  for (const auto& f : files) {
    ExecResult replay = Exec(std::string(TREADSTORM_BINARY) + " replay " + f.string() + " --headless 2>&1");
    EXPECT_EQ(replay.code, 0) << replay.out;
    EXPECT_NE(replay.out.find("RESULT replay outcome=match "), std::string::npos) << replay.out;
    EXPECT_NE(replay.out.find(" level=2 "), std::string::npos) << replay.out;
    size_t at = replay.out.find("frames=");
    if (at != std::string::npos) ends.push_back(replay.out.substr(at, replay.out.find(' ', at) - at));
  }
  std::sort(ends.begin(), ends.end());
  EXPECT_EQ(ends, (std::vector<std::string>{"frames=110", "frames=111"}));

  // A file cut short is refused, not played.
  std::string text;
  {
    std::ifstream in(files[1]);
    text.assign(std::istreambuf_iterator<char>(in), {});
  }
  std::ofstream(files[1], std::ios::trunc) << text.substr(0, text.size() / 2);
  ExecResult cut = Exec(std::string(TREADSTORM_BINARY) + " replay " + files[1].string() + " --headless 2>&1");
  EXPECT_NE(cut.code, 0) << cut.out;
}

// A session of the game that began on level 3 and plays level 1 from the pre-battle
// panel: the saved replay is named by level 1, the level on screen. Sessions without
// --seed each get their own seed.
TEST(SaveReplay, TheGameNamesTheReplayByTheLevelShownAndEachSessionHasItsOwnSeed) {
  TempDir dir;
  const std::filesystem::path data = dir.path() / "data";
  ExecResult w = Exec("echo '{\"inventory\": null, \"garage\": null, \"progress\": {\"countCompleteLevels\": 2, "
                      "\"currentLevel\": 3}}' | " + std::string(TREADSTORM_BINARY) + " save write --data-dir " +
                      data.string() + " 2>&1");
  ASSERT_EQ(w.code, 0) << w.out;
  const std::string script = (dir.path() / "level1.txt").string();
  std::ofstream(script) << "310 press ButtonBattle\n340 press Level1\n350 press ButtonPlay\n500 press ButtonPause\n"
                           "510 press ButtonSaveReplay\n520 quit\n";
  std::vector<std::string> seeds;
  for (int session = 0; session < 2; ++session) {
    ExecResult run = Exec(std::string("SDL_AUDIODRIVER=dummy ") + TREADSTORM_BINARY + " --data-dir " + data.string() +
                          " --headless --pilot idle --script " + script + " 2>&1");
    ASSERT_EQ(run.code, 0) << run.out;
  }
  std::vector<std::filesystem::path> files = Replays(data);
  ASSERT_EQ(files.size(), 2u);
  for (const auto& f : files) {
    EXPECT_EQ(f.filename().string().rfind("level1-", 0), 0u) << f;
    std::ifstream in(f);
    for (std::string line; std::getline(in, line);)
      if (line.rfind("# seed ", 0) == 0) seeds.push_back(line);
  }
  ASSERT_EQ(seeds.size(), 2u);
  EXPECT_NE(seeds[0], seeds[1]) << "two sessions, two seeds";
  // --seed still repeats one.
  ExecResult fixed = Exec(std::string("SDL_AUDIODRIVER=dummy ") + TREADSTORM_BINARY + " --data-dir " + data.string() +
                          " --seed 7 --headless --pilot idle --script " + script + " 2>&1");
  ASSERT_EQ(fixed.code, 0) << fixed.out;
  int sevens = 0;
  for (const auto& f : Replays(data)) {
    std::ifstream in(f);
    for (std::string line; std::getline(in, line);) sevens += line == "# seed 7" ? 1 : 0;
  }
  EXPECT_EQ(sevens, 1);
}

}  // namespace
}  // namespace ts::testing
